/*
 * Lets the open company's fiscal regime be chosen from regimenesFiscales() and saved with
 * changeRegimen. FormCreate preselects the stored regime, but only when the regime file exists.
 * Button1Click reports errors in the standard error dialog, and shows a confirmation only when
 * changeRegimen returns true.
 */
#include "TForm35.h"

#include "FormRegistry.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <exception>
#include <filesystem>

#include "company/Data.h"
#include "core/Constants.h"
#include "shell/Regimen.h"
#include "ui/QtPrompter.h"

namespace travesa::shell {

TForm35::TForm35() {
    setObjectName("TForm35");
    setWindowTitle("Configuraciones Avanzadas");
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);

    GroupBox1 = new QGroupBox(QString::fromUtf8("Régimen Fiscal"), this);
    GroupBox1->setObjectName("GroupBox1");
    ComboBox2 = new QComboBox(GroupBox1);
    ComboBox2->setObjectName("ComboBox2");
    for (const std::string& r : regimenesFiscales()) ComboBox2->addItem(QString::fromStdString(r));
    // Index -1 leaves the list with no choice, so without a stored regime the combo text is empty
    // until the person picks one.
    ComboBox2->setCurrentIndex(-1);
    Button1 = new QPushButton("Guardar", GroupBox1);
    Button1->setObjectName("Button1");
    connect(Button1, &QPushButton::clicked, this, &TForm35::Button1Click);
    auto* row = new QHBoxLayout(GroupBox1);
    row->addWidget(ComboBox2, 1);
    row->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    resize(420, sizeHint().height());
    // Fixing the size to the computed one keeps the window from being resized.
    setFixedSize(size());

    FormCreate();
    centerOnScreen(this);
}

void TForm35::FormCreate() {
    // When the regime file is absent, the list stays without a choice and Data is not read.
    if (!std::filesystem::exists(regimenFilePath())) return;
    // A stored text that is none of the regimes leaves the list without a choice.
    ComboBox2->setCurrentIndex(
        ComboBox2->findText(QString::fromStdString(readRegimen(Data->claveEmpresa)), Qt::MatchExactly));
}

// An exception shows the error and returns early, so the success message appears only after
// changeRegimen returns true.
void TForm35::Button1Click() {
    try {
        // With no regime chosen nothing happens, as in the regime dialog.
        if (!changeRegimen(*Data, ComboBox2->currentText().toStdString())) return;
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
        return;
    }
    defaultPrompter().message(TituloSistema, "Régimen Fiscal actualizado", MsgIcon::None);
}

}  // namespace travesa::shell
