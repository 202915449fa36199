/*
 * Dialog that asks for the company's fiscal regime from the regimenesFiscales list, with no entry
 * selected at first. When the program shows it, FormShow marks it as shown and calls
 * ensureRegimenFile for the company key in Data. Continuar saves the chosen regime, copies it into
 * Data->regimenFiscal and closes the dialog. Every close, whether a regime was chosen or not,
 * reaches FormClose, which opens the main forms only if the dialog was shown and only once.
 */
#include "TRegimenFiscalFrm.h"

#include "FormRegistry.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QGuiApplication>
#include <QScreen>

#include <exception>

#include "MainForms.h"
#include "ui/QtPrompter.h"
#include "company/Data.h"
#include "shell/Regimen.h"

namespace travesa::shell {

TRegimenFiscalFrm::TRegimenFiscalFrm() {
    setObjectName("TRegimenFiscalFrm");
    setWindowTitle(QString::fromUtf8("Régimen Fiscal"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    Label1 = new QLabel(QString::fromUtf8("Régimen Fiscal"), this);
    Label1->setObjectName("Label1");
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName("ComboBox1");
    for (const std::string& r : regimenesFiscales()) ComboBox1->addItem(QString::fromStdString(r));
    // With index -1 currentText is empty until the person chooses, and Button1Click ignores empty
    // text.
    ComboBox1->setCurrentIndex(-1);
    Label2 = new QLabel("Seleccione su Régimen Fiscal, puede modificarlo posteriormente en el", this);
    Label2->setObjectName("Label2");
    Label3 = new QLabel(QString::fromUtf8("menú \"Configuración -> Avanzadas\""), this);
    Label3->setObjectName("Label3");
    Button1 = new QPushButton("Continuar", this);
    Button1->setObjectName("Button1");

    // Laid out rather than placed, so the whole text shows at whatever font
    // the platform gives; never smaller than the dialog's own 376 x 141.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 8);
    layout->setSpacing(4);
    layout->addWidget(Label1);
    layout->addWidget(ComboBox1);
    layout->addSpacing(4);
    layout->addWidget(Label2);
    layout->addWidget(Label3);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    layout->addLayout(buttons);
    const QSize hint = layout->sizeHint();
    // For example, a layout hint of 300 x 160 gives a fixed size of 376 x 160.
    setFixedSize(qMax(376, hint.width()), qMax(141, hint.height()));

    connect(Button1, &QPushButton::clicked, this, &TRegimenFiscalFrm::Button1Click);

    centerOnScreen(this);
}

void TRegimenFiscalFrm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows, which come from the window system, are skipped, so FormShow runs only for
    // shows the program asks for.
    if (!event->spontaneous()) FormShow();
}

void TRegimenFiscalFrm::FormShow() {
    // Set first, so that even if ensureRegimenFile fails, closing the dialog still opens the main
    // forms.
    shown_ = true;
    try {
        ensureRegimenFile(Data->claveEmpresa);
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
    }
}

void TRegimenFiscalFrm::Button1Click() {
    const std::string regimen = ComboBox1->currentText().toStdString();
    // With nothing chosen the click is ignored and the dialog stays open without a message.
    if (regimen.empty()) return;
    try {
        saveRegimen(regimen);
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());  // the dialog stays open
        return;
    }
    // Data is updated only once the save has succeeded.
    Data->regimenFiscal = regimen;
    close();
}

void TRegimenFiscalFrm::saveRegimen(const std::string& regimen) {
    shell::saveRegimen(Data->claveEmpresa, regimen);
}

void TRegimenFiscalFrm::closeEvent(QCloseEvent* event) {
    // The close event is not ignored, so FormClose follows every close.
    QWidget::closeEvent(event);
    FormClose();
}

void TRegimenFiscalFrm::FormClose() {
    // Closed with or without a choice, the main forms open once.
    if (!shown_) return;
    // Cleared before the main forms open, so a second close does not open them again.
    shown_ = false;
    openMainForm();
}

void TRegimenFiscalFrm::openMainForm() { openMainForms(); }

}  // namespace travesa::shell
