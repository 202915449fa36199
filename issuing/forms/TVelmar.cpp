/*
 * Loads one sale into a VelmarSale, shows it on read-only controls and issues it through
 * issueInvoice. FormShow builds sale_ on each program-driven show, reads its settings, fills the
 * office and series lists and the personalization folders, then clears the fields. Every handler
 * that needs sale_ returns early while it is null, so the form does nothing before its first
 * showing with Data set. showSeries raises filling_ while it refills the two combo boxes, and the
 * change handlers return while it is set. BitBtn4Click checks and confirms, disables the button
 * during the issue, and on a stamped result clears the form and refreshes the stamp balance before
 * closingSteps may open the mail form.
 */
#include "TVelmar.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QShowEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "company/Data.h"
#include "core/Constants.h"
#include "core/Encoding.h"
#include "core/Prompter.h"
#include "issuing/Output.h"
#include "issuing/VelmarIssue.h"
#include "ui/FormRegistry.h"
#include "core/ProgramFolder.h"

namespace fs = std::filesystem;

namespace travesa::issuing {

namespace {

// QString::fromStdString reads the bytes as UTF-8, so every text shown on the form is taken as
// UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Every display field built with this is read-only and is filled only from the loaded sale.
QLineEdit* readOnlyEdit(const char* name) {
    auto* e = new QLineEdit;
    e->setObjectName(name);
    e->setReadOnly(true);
    return e;
}

}  // namespace

// stampingService starts as the program's service, and a test can replace it before the form is
// shown. The form owns the renderer and the printer for its whole life.
TVelmar::TVelmar()
    : stampingService(&navoltService()),
      renderer(std::make_unique<VistrelPdfRenderer>()),
      printer(std::make_unique<CfdTicketPrinter>()) {
    setObjectName("TVelmar");
    setWindowTitle("Velmar");

    GroupBox1 = new QGroupBox("Venta");
    GroupBox1->setObjectName("GroupBox1");
    Edit1 = new QLineEdit;
    Edit1->setObjectName("Edit1");
    SpeedButton1 = new QToolButton;
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setText("Cargar");
    {
        auto* l = new QHBoxLayout(GroupBox1);
        l->addWidget(Edit1);
        l->addWidget(SpeedButton1);
    }
    GroupBox2 = new QGroupBox("Cliente");
    GroupBox2->setObjectName("GroupBox2");
    Edit2 = readOnlyEdit("Edit2");
    Edit3 = readOnlyEdit("Edit3");
    {
        auto* l = new QFormLayout(GroupBox2);
        l->addRow("RFC", Edit2);
        l->addRow("Nombre", Edit3);
    }
    // Column 0 holds the address labels and column 1 their values. setEtiquetasDomicilio sets the
    // row count, and NoEditTriggers keeps the table display-only.
    ValueListEditor1 = new QTableWidget(0, 2);
    ValueListEditor1->setObjectName("ValueListEditor1");
    ValueListEditor1->setColumnWidth(0, 150);
    ValueListEditor1->setColumnWidth(1, 347);
    ValueListEditor1->verticalHeader()->hide();
    ValueListEditor1->horizontalHeader()->hide();
    ValueListEditor1->setEditTriggers(QAbstractItemView::NoEditTriggers);

    GroupBox4 = new QGroupBox("Detalles de la venta");
    GroupBox4->setObjectName("GroupBox4");
    Edit23 = readOnlyEdit("Edit23");
    Edit24 = readOnlyEdit("Edit24");
    Edit25 = readOnlyEdit("Edit25");
    Edit26 = readOnlyEdit("Edit26");
    Edit14 = readOnlyEdit("Edit14");
    Edit15 = readOnlyEdit("Edit15");
    Edit16 = readOnlyEdit("Edit16");
    {
        auto* l = new QFormLayout(GroupBox4);
        l->addRow("Forma de Pago:", Edit23);
        l->addRow("Condiciones de Pago:", Edit24);
        l->addRow("Método de Pago:", Edit25);
        l->addRow("NumCtaPago:", Edit26);
        l->addRow("Moneda", Edit14);
        l->addRow("Tipo de Cambio", Edit15);
        l->addRow("Motivo del Descuento", Edit16);
    }
    CheckBox1 = new QCheckBox("Comprobante Parcialidad");
    CheckBox1->setObjectName("CheckBox1");

    GroupBox5 = new QGroupBox("Detalle de venta");
    GroupBox5->setObjectName("GroupBox5");
    ListBox1 = new QListWidget;
    ListBox1->setObjectName("ListBox1");
    Edit17 = readOnlyEdit("Edit17");
    Edit18 = readOnlyEdit("Edit18");
    Edit19 = readOnlyEdit("Edit19");
    Edit20 = readOnlyEdit("Edit20");
    Edit21 = readOnlyEdit("Edit21");
    Edit22 = readOnlyEdit("Edit22");
    // These fields all get one minimum width so the detail column stays readable beside the
    // product list.
    for (QLineEdit* e : {Edit17, Edit18, Edit19, Edit20, Edit21, Edit22}) e->setMinimumWidth(180);
    ListBox1->setMinimumWidth(160);
    CheckBox2 = new QCheckBox("Información Adicional");
    CheckBox2->setObjectName("CheckBox2");
    {
        auto* l = new QGridLayout(GroupBox5);
        l->addWidget(new QLabel("Productos o Servicios"), 0, 0);
        // The list spans rows 1 to 7 of column 0, and the detail form spans the same rows of
        // column 1, so the two sit side by side under the caption.
        l->addWidget(ListBox1, 1, 0, 7, 1);
        auto* f = new QFormLayout;
        f->addRow("Unidad", Edit17);
        f->addRow("Descripción", Edit18);
        f->addRow("Cantidad", Edit19);
        f->addRow("Valor Unitario", Edit20);
        f->addRow("Importe", Edit21);
        f->addRow("Número de Identificación", Edit22);
        f->addRow(CheckBox2);
        l->addLayout(f, 1, 1, 7, 1);
    }
    GroupBox6 = new QGroupBox("Timbrado");
    GroupBox6->setObjectName("GroupBox6");
    Edit4 = readOnlyEdit("Edit4");
    Edit5 = readOnlyEdit("Edit5");
    ComboBox2 = new QComboBox;
    ComboBox2->setObjectName("ComboBox2");
    ComboBox3 = new QComboBox;
    ComboBox3->setObjectName("ComboBox3");
    {
        auto* l = new QFormLayout(GroupBox6);
        l->addRow("Matriz / Sucursal", ComboBox3);
        l->addRow("Serie", ComboBox2);
        l->addRow("Tipo", Edit5);
        l->addRow("Timbres Disponibles", Edit4);
    }
    GroupBox7 = new QGroupBox("Totales");
    GroupBox7->setObjectName("GroupBox7");
    Edit27 = readOnlyEdit("Edit27");
    Edit28 = readOnlyEdit("Edit28");
    Edit29 = readOnlyEdit("Edit29");
    ListBox2 = new QListWidget;
    ListBox2->setObjectName("ListBox2");
    ListBox2->setMaximumHeight(90);
    {
        auto* l = new QFormLayout(GroupBox7);
        l->addRow("Subtotal", Edit27);
        l->addRow("Descuento", Edit28);
        l->addRow(ListBox2);
        l->addRow("Total", Edit29);
    }
    GroupBox3 = new QGroupBox("Personalización");
    GroupBox3->setObjectName("GroupBox3");
    ComboBox1 = new QComboBox;
    ComboBox1->setObjectName("ComboBox1");
    (new QVBoxLayout(GroupBox3))->addWidget(ComboBox1);
    BitBtn4 = new QPushButton("Facturar");
    BitBtn4->setObjectName("BitBtn4");
    BitBtn5 = new QPushButton("Borrar Datos");
    BitBtn5->setObjectName("BitBtn5");

    auto* left = new QVBoxLayout;
    left->addWidget(GroupBox1);
    left->addWidget(GroupBox2);
    left->addWidget(ValueListEditor1);
    left->addWidget(GroupBox4);
    left->addWidget(CheckBox1);
    auto* right = new QVBoxLayout;
    right->addWidget(GroupBox6);
    right->addWidget(GroupBox5);
    right->addWidget(GroupBox7);
    right->addWidget(GroupBox3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn5);
    buttons->addWidget(BitBtn4);
    right->addLayout(buttons);
    // Both columns get stretch factor 1, so they share the width equally.
    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(right, 1);

    connect(SpeedButton1, &QToolButton::clicked, this, &TVelmar::SpeedButton1Click);
    // Pressing Enter in the id field loads the sale the same way the button does.
    connect(Edit1, &QLineEdit::returnPressed, this, &TVelmar::SpeedButton1Click);
    // currentRowChanged also fires with -1 when the list is cleared, and ListBox1Click ignores
    // that row.
    connect(ListBox1, &QListWidget::currentRowChanged, this, &TVelmar::ListBox1Click);
    connect(CheckBox1, &QCheckBox::toggled, this, &TVelmar::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::toggled, this, &TVelmar::CheckBox2Click);
    // activated is emitted only for a choice the user makes, not for setCurrentIndex.
    connect(ComboBox2, &QComboBox::activated, this, &TVelmar::ComboBox2Change);
    connect(ComboBox3, &QComboBox::activated, this, &TVelmar::ComboBox3Change);
    connect(BitBtn5, &QPushButton::clicked, this, &TVelmar::BitBtn5Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TVelmar::BitBtn4Click);

    // FormCreate
    CheckBox1->hide();
    // Both check boxes stay hidden until showSale or ListBox1Click finds data for them.
    CheckBox2->hide();
}

TVelmar::~TVelmar() = default;

void TVelmar::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Only a show the program asks for rebuilds the sale. A spontaneous show, such as a restore
    // from minimized after the PDF preview, keeps the current state.
    if (!e->spontaneous()) FormShow();
}

void TVelmar::FormShow() {
    // Without company data sale_ is not rebuilt, so the handlers that test it keep returning
    // early.
    if (!Data) return;
    std::error_code ec;
    // The error_code overload turns a failure to create the folder into a silent no-op.
    fs::create_directories(programFolder() / "xmlImpresion" / Data->claveEmpresa, ec);
    setEtiquetasDomicilio();
    // A fresh VelmarSale replaces any earlier one, so each showing starts without a loaded sale.
    sale_ = std::make_unique<VelmarSale>(*Data, defaultPrompter());
    sale_->service = stampingService;
    // A settings failure only warns; the lists are still loaded with whatever state readSettings
    // left.
    try {
        sale_->readSettings();
    } catch (const std::exception& e) {
        defaultPrompter().message("", e.what(), MsgIcon::Warning);
    }
    loadSeriesTimbres();
    loadPersonalizaciones();
    clearFormulario();
}

void TVelmar::setEtiquetasDomicilio() {
    const auto& labels = etiquetasDomicilio();
    // There is one row per label. The value column starts blank and showSale fills it.
    ValueListEditor1->setRowCount(static_cast<int>(labels.size()));
    for (size_t i = 0; i < labels.size(); ++i) {
        ValueListEditor1->setItem(static_cast<int>(i), 0, new QTableWidgetItem(q(labels[i])));
        ValueListEditor1->setItem(static_cast<int>(i), 1, new QTableWidgetItem(QString()));
    }
}

void TVelmar::showSeries() {
    // filling_ stays true for the whole refill so ComboBox2Change and ComboBox3Change ignore it.
    filling_ = true;
    ComboBox3->clear();
    for (const auto& o : sale_->oficinas) ComboBox3->addItem(q(o));
    ComboBox3->setCurrentIndex(sale_->oficina);
    ComboBox2->clear();
    for (const auto& s : sale_->series) ComboBox2->addItem(q(s));
    ComboBox2->setCurrentIndex(sale_->serie);
    Edit5->setText(q(sale_->tipoSerie));
    Edit4->setText(q(sale_->timbresDisponibles));
    filling_ = false;
}

void TVelmar::loadSeriesTimbres() {
    if (!sale_) return;
    // The engine reloads the offices, series and balance, and showSeries mirrors them on the combo
    // boxes.
    sale_->loadSeriesTimbres();
    showSeries();
}

void TVelmar::showTimbresDisponibles() {
    if (!sale_) return;
    // This is called after a stamped issue, so the available-stamps field shows the reduced
    // balance.
    sale_->showTimbresDisponibles();
    showSeries();
}

void TVelmar::loadPersonalizaciones() {
    ComboBox1->clear();
    std::vector<std::string> names;
    std::error_code ec;
    // With the error_code overload a missing Personalizaciones folder gives no entries instead of
    // throwing. Only subfolder names are kept.
    for (const auto& entry : fs::directory_iterator(programFolder() / "Personalizaciones", ec))
        if (entry.is_directory(ec)) names.push_back(entry.path().filename().string());
    // Sorting makes the order of the list independent of the order in which the filesystem returns
    // entries.
    std::sort(names.begin(), names.end());
    for (const auto& n : names) ComboBox1->addItem(q(n));
    // Index -1 leaves no personalization chosen, so currentText is empty until the user picks one.
    ComboBox1->setCurrentIndex(-1);
    if (sale_) sale_->adicional.clear();
}

void TVelmar::clearFormulario() {
    // The engine state is cleared as well as the controls. Edit1 keeps the id so the same sale can
    // be reloaded.
    if (sale_) sale_->clear();
    for (QLineEdit* e : {Edit2, Edit3, Edit14, Edit15, Edit16, Edit17, Edit18, Edit19, Edit20, Edit21, Edit22,
                         Edit23, Edit24, Edit25, Edit26, Edit27, Edit28, Edit29})
        e->clear();
    // Only column 1 is blanked, and the address labels stay.
    for (int i = 0; i < ValueListEditor1->rowCount(); ++i)
        if (auto* item = ValueListEditor1->item(i, 1)) item->setText(QString());
    // Clearing ListBox1 emits currentRowChanged(-1), which ListBox1Click ignores.
    ListBox1->clear();
    ListBox2->clear();
    CheckBox1->hide();
    CheckBox2->hide();
}

void TVelmar::SpeedButton1Click() {
    if (!sale_) return;
    // The form is cleared first, so an empty id leaves a blank form rather than the previous sale.
    clearFormulario();
    const std::string id = Edit1->text().toStdString();
    if (id.empty()) return;
    // showSale runs after any load and shows whatever comprobante and receptor the engine now
    // holds.
    sale_->loadSale(id);
    showSale();
}

void TVelmar::showSale() {
    const TComprobante& c = sale_->comprobante;
    Edit14->setText(q(c.getMoneda()));
    Edit15->setText(q(c.getTipoCambio()));
    Edit16->setText(q(c.getMotivoDescuento()));
    Edit23->setText(q(c.getFormaDePago()));
    Edit24->setText(q(c.getCondicionesDePago()));
    Edit25->setText(q(c.getMetodoDePago()));
    Edit26->setText(q(c.getNumCtaPago()));
    Edit27->setText(q(c.getSubTotal()));
    Edit28->setText(q(c.getDescuento()));
    Edit29->setText(q(c.getTotal()));
    Edit2->setText(q(sale_->receptor.getRfc()));
    Edit3->setText(q(sale_->receptor.getNombre()));
    // Values pair with labels by index. With 8 rows and 9 values, for example, the 9th value is
    // not shown.
    const auto values = valoresDomicilio(sale_->domicilioReceptor);
    for (size_t i = 0; i < values.size() && static_cast<int>(i) < ValueListEditor1->rowCount(); ++i)
        ValueListEditor1->item(static_cast<int>(i), 1)->setText(q(values[i]));
    // List rows follow the order of getConceptos, so row i is concept i, as ListBox1Click and
    // CheckBox2Click assume.
    for (const TConcepto& concepto : c.getConceptos()) ListBox1->addItem(q(concepto.getDescripcion()));
    for (const auto& line : sale_->taxLines()) ListBox2->addItem(q(line));
    // The partial-payment box appears only when the engine says the sale carries that data.
    CheckBox1->setVisible(sale_->parcialidadVisible);
}

void TVelmar::ListBox1Click() {
    if (!sale_) return;
    const int i = ListBox1->currentRow();
    const auto& conceptos = sale_->comprobante.getConceptos();
    // A row of -1 (cleared list) or one past the concepts shows nothing.
    if (i < 0 || i >= static_cast<int>(conceptos.size())) return;
    const TConcepto& c = conceptos[i];
    Edit17->setText(q(c.getUnidad()));
    Edit18->setText(q(c.getDescripcion()));
    Edit19->setText(q(c.getCantidad()));
    Edit20->setText(q(c.getValorUnitario()));
    Edit21->setText(q(c.getImporte()));
    Edit22->setText(q(c.getNoIdentificacion()));
    // The additional-information box appears only for a concept with predial or customs data.
    CheckBox2->setVisible(!c.getPredialNumero().empty() || !c.getAduanaNombre().empty() ||
                          !c.getAduanaFecha().empty() || !c.getAduanaNumero().empty());
}

void TVelmar::CheckBox2Click() {
    // The box acts as a button. Checking it shows the messages, and the later uncheck emits
    // toggled(false), which stops at this test.
    if (!CheckBox2->isChecked() || !sale_) return;
    const int i = ListBox1->currentRow();
    const auto& conceptos = sale_->comprobante.getConceptos();
    if (i >= 0 && i < static_cast<int>(conceptos.size())) {
        const TConcepto& c = conceptos[i];
        if (!c.getPredialNumero().empty())
            defaultPrompter().message("", "Número de Cuenta Predial: " + c.getPredialNumero(), MsgIcon::Information);
        if (!c.getAduanaNombre().empty() || !c.getAduanaFecha().empty() || !c.getAduanaNumero().empty())
            defaultPrompter().message("",
                                      "Aduana: " + c.getAduanaNombre() + "\r\nFecha: " + c.getAduanaFecha() +
                                          "\r\nPedimento: " + c.getAduanaNumero(),
                                      MsgIcon::Information);
    }
    // Unchecking here lets the next click show the messages again.
    CheckBox2->setChecked(false);
}

void TVelmar::CheckBox1Click() {
    // This follows the same check-to-show and uncheck-after pattern as CheckBox2Click.
    if (!CheckBox1->isChecked() || !sale_) return;
    const TComprobante& c = sale_->comprobante;
    defaultPrompter().message("",
                              "Folio Fiscal Original: " + c.getFolioFiscalOrig() +
                                  "\r\nFecha Folio Fiscal Original: " + c.getFechaFolioFiscalOrig() +
                                  "\r\nMonto Folio Fiscal Original: " + c.getMontoFolioFiscalOrig(),
                              MsgIcon::Information);
    CheckBox1->setChecked(false);
}

void TVelmar::ComboBox3Change() {
    if (filling_ || !sale_) return;
    // Changing the office reloads its series and drops the loaded sale and its id.
    sale_->selectOficina(ComboBox3->currentIndex());
    showSeries();
    clearFormulario();
    Edit1->clear();
}

void TVelmar::ComboBox2Change() {
    if (filling_ || !sale_) return;
    // Changing the series only updates its type and stamp balance, and the loaded sale stays.
    sale_->selectSerie(ComboBox2->currentIndex());
    Edit5->setText(q(sale_->tipoSerie));
    Edit4->setText(q(sale_->timbresDisponibles));
}

void TVelmar::BitBtn5Click() {
    clearFormulario();
    Edit1->clear();
}

void TVelmar::BitBtn4Click() {
    Prompter& p = defaultPrompter();
    // Only a complete sale, on a chosen series, can be issued.
    if (!sale_ || !Data || ComboBox2->currentIndex() < 0 || ListBox1->count() == 0 || !sale_->complete()) {
        // closingSteps with false still resets the personalization but opens no mail form.
        closingSteps(false, {}, {}, {});
        return;
    }
    if (p.ask(std::string(TituloSistema) + " Facturación", "Está apunto de facturar,¿Desea generar la factura?",
              MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes) {
        closingSteps(false, {}, {}, {});
        return;
    }
    // An empty office list means the data query returned nothing. This is reported only after the
    // user confirms.
    if (ComboBox3->count() == 0) {
        p.message(std::string(TituloSistema) + "Error de extracción de datos ODBC",
                  "Datos incompletos o faltantes, revice sus consutlas SQL y lea el manual", MsgIcon::Warning);
        closingSteps(false, {}, {}, {});
        return;
    }
    // These are copied before issuing because a stamped result runs clearFormulario, which clears
    // sale_.
    const std::string email = sale_->emailReceptor;
    const std::string nombre = sale_->receptor.getNombre();
    // Disabling the button during the issue prevents a second click from starting another issue.
    BitBtn4->setEnabled(false);
    // A null stampingService falls back to the program's service.
    StampingService& stamping = stampingService ? *stampingService : navoltService();
    IssueServices services{stamping, kodrixBarcodeWriter(), *renderer, *printer, p, defaultClock(),
                           [this](const fs::path& pdf) {
                               showMinimized();
                               ui::showPdfPreview(pdf.string());
                           },
                           {}};
    // The chosen personalization goes to the request by name, or as an empty string when none is
    // selected.
    lastIssue_ = issueInvoice(*Data, velmarIssueRequest(*sale_, ComboBox1->currentText().toStdString()), services);
    BitBtn4->setEnabled(true);
    if (lastIssue_.stamped) {
        // The stamp is spent: this sale is never issued twice.
        clearFormulario();
        showTimbresDisponibles();
        Edit1->clear();
    }
    // When nothing was stamped, stampedPath can be empty, and closingSteps ignores it because
    // issued is false.
    closingSteps(lastIssue_.stamped, email, nombre, lastIssue_.stampedPath.string());
}

void TVelmar::closingSteps(bool issued, const std::string& email, const std::string& nombre,
                           const std::string& stampedFile) {
    // The personalization is reset after every attempt, whether it succeeded or failed.
    ComboBox1->setCurrentIndex(-1);
    // The mail form opens only for a stamped issue with a real address. For example, " N/A " trims
    // to "N/A" and is skipped.
    if (issued && !trim(email).empty() && trim(email) != "N/A") {
        showMinimized();
        ui::showMailForm(email, nombre, stampedFile);
    }
}

}  // namespace travesa::issuing
