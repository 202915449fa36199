#include "TRegimenFiscalFrm.h"

#include "FormRegistry.h"

#include <QCloseEvent>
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
    setFixedSize(376, 141);

    Label1 = new QLabel(QString::fromUtf8("Régimen Fiscal"), this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(16, 12, 344, 20);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->setGeometry(16, 34, 344, 26);
    for (const std::string& r : regimenesFiscales()) ComboBox1->addItem(QString::fromStdString(r));
    ComboBox1->setCurrentIndex(-1);
    Label2 = new QLabel("Seleccione su Régimen Fiscal, puede modificarlo posteriormente en el", this);
    Label2->setObjectName("Label2");
    Label2->setGeometry(16, 66, 344, 18);
    Label3 = new QLabel(QString::fromUtf8("menú \"Configuración -> Avanzadas\""), this);
    Label3->setObjectName("Label3");
    Label3->setGeometry(16, 84, 344, 18);
    Button1 = new QPushButton("Continuar", this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(270, 106, 90, 28);
    connect(Button1, &QPushButton::clicked, this, &TRegimenFiscalFrm::Button1Click);

    centerOnScreen(this);
}

void TRegimenFiscalFrm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TRegimenFiscalFrm::FormShow() {
    shown_ = true;
    try {
        ensureRegimenFile(Data->claveEmpresa);
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
    }
}

void TRegimenFiscalFrm::Button1Click() {
    const std::string regimen = ComboBox1->currentText().toStdString();
    if (regimen.empty()) return;
    try {
        saveRegimen(regimen);
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());  // the dialog stays open
        return;
    }
    Data->regimenFiscal = regimen;
    close();
}

void TRegimenFiscalFrm::saveRegimen(const std::string& regimen) {
    shell::saveRegimen(Data->claveEmpresa, regimen);
}

void TRegimenFiscalFrm::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    FormClose();
}

void TRegimenFiscalFrm::FormClose() {
    // Closed with or without a choice, the main forms open once.
    if (!shown_) return;
    shown_ = false;
    openMainForm();
}

void TRegimenFiscalFrm::openMainForm() { openMainForms(); }

}  // namespace travesa::shell
