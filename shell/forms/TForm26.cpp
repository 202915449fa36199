#include "TForm26.h"

#include "FormRegistry.h"

#include <QFormLayout>
#include <QVBoxLayout>

#include <exception>

#include "core/Constants.h"
#include "shell/Printers.h"
#include "ui/KeyFilters.h"
#include "ui/QtPrompter.h"
#include "core/StringCopyWarnings.h"

namespace travesa::shell {

TForm26::TForm26() {
    setObjectName("TForm26");
    setWindowTitle("MiniPrinters");
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);

    acttb1 = new QToolBar(this);
    acttb1->setObjectName("acttb1");
    Action1 = acttb1->addAction("&Guardar");
    Action1->setObjectName("Action1");
    Action2 = acttb1->addAction("&Cancelar");
    Action2->setObjectName("Action2");
    connect(Action1, &QAction::triggered, this, &TForm26::Action1Execute);
    connect(Action2, &QAction::triggered, this, &TForm26::Action2Execute);

    GroupBox1 = new QGroupBox(QString::fromUtf8("Configuración MiniPrinter"), this);
    GroupBox1->setObjectName("GroupBox1");
    RadioButton1 = new QRadioButton(QString::fromUtf8("Impresión Directa ESC/POS"), GroupBox1);
    RadioButton1->setObjectName("RadioButton1");
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QString::fromUtf8("Impresión con Driver"), GroupBox1);
    RadioButton2->setObjectName("RadioButton2");
    Edit1 = new QLineEdit("LPT1", GroupBox1);
    Edit1->setObjectName("Edit1");
    Edit1->setMaxLength(kPrinterPortWidth);
    CheckBox1 = new QCheckBox("Imprimir Siempre Factura Ticket", GroupBox1);
    CheckBox1->setObjectName("CheckBox1");
    Edit2 = new QLineEdit("12", GroupBox1);
    Edit2->setObjectName("Edit2");
    Edit2->setValidator(new ui::TextFilter(isInterlineadoText, Edit2));
    Label1 = new QLabel(QString::fromUtf8("Si su miniprinter esta configurada para trabajar con\n"
                                          "el driver de Windows seleccione la opción Impresión \n"
                                          "con Driver, si su impresora esta configurada\n"
                                          "directamente, seleccione la impresión ESC/POS"),
                        GroupBox1);
    Label1->setObjectName("Label1");
    auto* form = new QFormLayout(GroupBox1);
    form->addRow(RadioButton1);
    form->addRow(RadioButton2);
    form->addRow("Puerto", Edit1);
    form->addRow(CheckBox1);
    form->addRow("Interlineado", Edit2);
    form->addRow(Label1);

    BitBtn1 = new QPushButton("Acpetar", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = new QPushButton("Cancelar", this);
    BitBtn2->setObjectName("BitBtn2");
    connect(BitBtn1, &QPushButton::clicked, this, &TForm26::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm26::BitBtn2Click);
    QHBoxLayout* buttons = ui::setDialogButtons(this, BitBtn1, BitBtn2);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(acttb1);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    FormCreate();
    centerOnScreen(this);
}

void TForm26::FormCreate() {
    if (!printersFileExists()) return;
    const PrinterSettings s = readPrinters();
    CheckBox1->setChecked(s.always);
    (s.escPos() ? RadioButton1 : RadioButton2)->setChecked(true);
    Edit1->setText(QString::fromStdString(s.port));
    Edit2->setText(QString::number(s.interlineado));
}

void TForm26::Action1Execute() {
    try {
        savePrinters(RadioButton1->isChecked(), Edit1->text().toStdString(), Edit2->text().toStdString(),
                     CheckBox1->isChecked());
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());  // the window stays open
        return;
    }
    TRAVESA_STRING_COPY_WARNINGS_OFF
    defaultPrompter().message(std::string(TituloSistema) + " Printers", "Configuración Guardada",
                              MsgIcon::Warning);
    TRAVESA_STRING_COPY_WARNINGS_ON
    close();
}

void TForm26::Action2Execute() { close(); }

void TForm26::BitBtn1Click() {
    try {
        savePrinterChoice(RadioButton1->isChecked(), Edit1->text().toStdString(), CheckBox1->isChecked());
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
        return;
    }
    defaultPrompter().message("Printers", "Configuración Guardada", MsgIcon::Warning);
}

void TForm26::BitBtn2Click() { close(); }

}  // namespace travesa::shell
