#include "TForm37.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <exception>

#include "cfdi/Timbre.h"
#include "company/CompanySchema.h"
#include "company/Data.h"
#include "core/Constants.h"
#include "core/Prompter.h"
#include "ui/QtPrompter.h"
#include "ui/Windows.h"

namespace travesa::rendering {

namespace {

constexpr const char* kPdfCorrecto = "El PDF se ha generado de manera correcta.";
constexpr const char* kFaltanArchivos = "Favor de indicar CFD a convertir, asi como Template y Formato a usar.";
constexpr const char* kErrorFormato =
    "Error de formato, verifique que el formato de los archivos \"Formato, Template y CFD\" esten correctos.";

std::string captionFacturas() { return std::string(NombreProducto) + " Facturas"; }

QLineEdit* fileEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setEnabled(false);
    return e;
}

QPushButton* askButton(QWidget* parent, const char* name) {
    auto* b = new QPushButton("?", parent);
    b->setObjectName(name);
    b->setFixedWidth(28);
    return b;
}

QWidget* row(QWidget* parent, QLineEdit* edit, QPushButton* button) {
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(edit);
    h->addWidget(button);
    return w;
}

}  // namespace

TForm37::TForm37(const Clock& clock) : QWidget(nullptr, Qt::Window), clock_(clock) {
    setObjectName("TForm37");
    setWindowTitle("Du Vozuv ADU");

    ActionMainMenuBar1 = new QMenuBar(this);
    ActionMainMenuBar1->setObjectName("ActionMainMenuBar1");
    Action2 = ActionMainMenuBar1->addAction("Crear PDF");
    Action2->setObjectName("Action2");
    Action3 = ActionMainMenuBar1->addAction("&Cancelar");
    Action3->setObjectName("Action3");
    connect(Action2, &QAction::triggered, this, &TForm37::Action2Execute);
    connect(Action3, &QAction::triggered, this, &TForm37::Action3Execute);

    GroupBox1 = new QGroupBox("Comprobante Fiscal Digital (CFD) a Crear en PDF", this);
    GroupBox1->setObjectName("GroupBox1");
    DateTimePicker1 = new QDateEdit(GroupBox1);
    DateTimePicker1->setObjectName("DateTimePicker1");
    DateTimePicker1->setDisplayFormat("MM/yyyy");
    DateTimePicker1->setCalendarPopup(true);
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setObjectName("ComboBox1");
    Edit3 = fileEdit(GroupBox1, "Edit3");
    Button1 = askButton(GroupBox1, "Button1");
    Edit1 = fileEdit(GroupBox1, "Edit1");
    Button2 = askButton(GroupBox1, "Button2");
    Edit2 = fileEdit(GroupBox1, "Edit2");
    Button3 = askButton(GroupBox1, "Button3");
    auto* form = new QFormLayout(GroupBox1);
    form->addRow("Fecha:", DateTimePicker1);
    form->addRow("CFD:", ComboBox1);
    form->addRow("CFD a crear en PDF:", row(GroupBox1, Edit3, Button1));
    form->addRow("Template a usar", row(GroupBox1, Edit1, Button2));
    form->addRow("Formato a usar", row(GroupBox1, Edit2, Button3));
    connect(Button1, &QPushButton::clicked, this, &TForm37::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm37::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm37::Button3Click);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(ActionMainMenuBar1);
    layout->addWidget(GroupBox1);
    resize(520, sizeHint().height());

    FormCreate();
    // A month chosen on the calendar, or typed, lists its invoices.
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, &TForm37::DateTimePicker1Change);
    ui::centerOnScreen(this, true);
}

ViewerCompany TForm37::company() const {
    if (!Data || !Data->hasDatabase()) throw std::runtime_error("No hay una empresa abierta.");
    ViewerCompany c;
    c.db = &Data->KORVIDB();
    c.key = Data->claveEmpresa;
    c.rfc = Data->emisor.rfc.empty() ? rfcFromKey(Data->claveEmpresa) : Data->emisor.rfc;
    return c;
}

void TForm37::setPickerToday() {
    const DateTime today = clock_.localNow();
    const QSignalBlocker block(DateTimePicker1);
    DateTimePicker1->setDate(QDate(today.year, today.month, today.day));
}

void TForm37::fillList(int month, int year) {
    const ViewerCompany c = company();
    ComboBox1->clear();
    for (const std::string& item : listaCfdMes(*c.db, c.key, month, year))
        ComboBox1->addItem(QString::fromStdString(item));
}

void TForm37::FormCreate() {
    const std::string p = NombreProducto;
    OpenDialog1Title = "Seleccione el CFD a convertir " + p;
    OpenDialog2Title = "Seleccione el Template a usar " + p;
    OpenDialog3Title = "Seleccione el formato de impresión a usar " + p;
    SaveDialog1Title = "Guardar PDF como " + p;
    setPickerToday();
    try {
        if (Data) fillList(Data->mes, Data->anio);
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
    }
}

void TForm37::DateTimePicker1Change() {
    try {
        const QDate d = DateTimePicker1->date();
        const ViewerCompany c = company();
        if (!existeRegistroMes(*c.db, c.key, d.month(), d.year())) {
            setPickerToday();
            return;
        }
        fillList(d.month(), d.year());
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
    }
}

void TForm37::DateTimePicker1CloseUp() { DateTimePicker1Change(); }

void TForm37::Button1Click() {
    if (auto f = defaultPrompter().chooseFile(OpenDialog1Title, "Comprobante Fiscal Digital (CFD) (*.xml)"))
        Edit3->setText(QString::fromStdString(*f));
}

void TForm37::Button2Click() {
    if (auto f = defaultPrompter().chooseFile(OpenDialog2Title, "Template (Plantilla de impresión) (*.xml)"))
        Edit1->setText(QString::fromStdString(*f));
}

void TForm37::Button3Click() {
    if (auto f = defaultPrompter().chooseFile(OpenDialog3Title, "Invoice Format (Formato de impresión) (*.xml)"))
        Edit2->setText(QString::fromStdString(*f));
}

void TForm37::CadenaOriginalTimbrado(const std::string& xmlText) {
    if (Data) Data->cadenaTimbre = buildCadenaTimbre(xmlText);
}

void TForm37::Action2Execute() {
    try {
        if (ComboBox1->count() > 0)
            crearPdfDeItem();
        else
            crearPdfConFormato();
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
    }
}

void TForm37::crearPdfDeItem() {
    const std::string item = ComboBox1->currentText().toStdString();
    if (item.empty()) return;
    const ViewerCompany c = company();
    std::filesystem::path xml;
    try {
        xml = archivoDeItem(c, item);
    } catch (const StoredInvoiceError& e) {
        defaultPrompter().message(captionFacturas(), e.what(), MsgIcon::Warning);
        return;
    }
    renderizaCfd(c, xml, XMLDocument1, buildCadenaTimbre, Data->cadenaTimbre);
    defaultPrompter().message(captionFacturas(), kPdfCorrecto, MsgIcon::Information);
}

void TForm37::crearPdfConFormato() {
    const std::string cfd = Edit3->text().toStdString(), templates = Edit1->text().toStdString(),
                      format = Edit2->text().toStdString();
    auto name = [](const std::string& path) { return std::filesystem::path(path).filename().string(); };
    if (name(cfd).size() < 5 || name(templates).size() < 5 || name(format).size() < 5) {
        defaultPrompter().message(captionFacturas(), kFaltanArchivos, MsgIcon::Warning);
        return;
    }
    const auto pdf = defaultPrompter().chooseFile(SaveDialog1Title, "Impresion PDF de CFD (*.pdf)", true);
    try {
        if (!pdf || pdf->empty()) throw std::runtime_error("cancelado");
        std::filesystem::path target = *pdf;
        if (!target.has_extension()) target += ".pdf";
        renderizaCfd(company(), cfd, XMLDocument1, buildCadenaTimbre, Data->cadenaTimbre,
                     FormatoPdf{target, templates, format});
    } catch (const std::exception&) {
        defaultPrompter().message(captionFacturas(), kErrorFormato, MsgIcon::Warning);
        return;
    }
    defaultPrompter().message(captionFacturas(), kPdfCorrecto, MsgIcon::Information);
}

void TForm37::Action3Execute() { close(); }

}  // namespace travesa::rendering
