#include "TFacturacionKORVI.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

#include <exception>

#include "TDescAdiF.h"
#include "TParcialidadesFrm.h"
#include "company/Data.h"
#include "company/Sucursales.h"
#include "core/Constants.h"
#include "core/Encoding.h"
#include "core/Format.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "issuing/Output.h"
#include "issuing/SaeIssue.h"
#include "ui/FormRegistry.h"
#include "ui/QtPrompter.h"
#include "ui/Windows.h"

namespace travesa::issuing {

std::function<int(QDialog*)> TFacturacionKORVI::ejecutaDialogo = [](QDialog* d) { return d->exec(); };

namespace {

const char* const kMetodos[] = {"EFECTIVO",         "CHEQUE",          "TRANSFERENCIA",
                                "DEPOSITO EN CUENTA", "PAGO CON TARJETA", "NO IDENTIFICADO"};

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

QString pesos(double v) { return q("$ " + formatAmountThousands(v)); }

QGroupBox* grupo(QWidget* parent, const char* name, const QString& caption, int x, int y, int w,
                 int h) {
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(name);
    g->setGeometry(x, y, w, h);
    return g;
}

QLabel* etiqueta(QWidget* parent, const QString& text, int x, int y, int w, const char* name = nullptr) {
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(name);
    l->setGeometry(x, y, w, 18);
    return l;
}

template <class W>
W* control(QWidget* parent, const char* name, int x, int y, int w, int h = 22) {
    auto* c = new W(parent);
    c->setObjectName(name);
    c->setGeometry(x, y, w, h);
    return c;
}

QPushButton* boton(QWidget* parent, const char* name, const QString& caption, int x, int y, int w) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(x, y, w, 26);
    return b;
}

}  // namespace

TFacturacionKORVI::TFacturacionKORVI(TData& data, Prompter& prompter, const Clock& clock)
    : renderer(std::make_unique<ViewerPdfRenderer>(clock)),
      printer(std::make_unique<CfdTicketPrinter>(prompter)),
      data_(data),
      prompter_(prompter),
      clock_(clock),
      sae_(std::make_unique<FacturacionSae>(data, prompter, clock)) {
    setObjectName("TFacturacionKORVI");
    setWindowTitle(QString::fromUtf8("Facturación Velmar"));
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(523, 710);
    QFont f("MS Sans Serif", 8);
    f.setBold(true);
    setFont(f);

    auto* g1 = grupo(this, "GroupBox1", "Cliente", 8, 4, 507, 132);
    etiqueta(g1, "RFC:", 10, 22, 40);
    ComboBox1 = control<QComboBox>(g1, "ComboBox1", 50, 20, 160);
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->lineEdit()->installEventFilter(this);
    ComboBox1->installEventFilter(this);
    BitBtn2 = boton(g1, "BitBtn2", "Buscar", 216, 18, 70);
    BitBtn2->hide();
    CheckBox6 = control<QCheckBox>(g1, "CheckBox6", 360, 20, 140);
    CheckBox6->setText("Enviar por email");
    etiqueta(g1, QString::fromUtf8("Razón social:"), 10, 48, 90);
    Edit1 = control<QLineEdit>(g1, "Edit1", 100, 46, 396);
    etiqueta(g1, "Domicilio fiscal", 10, 72, 120);
    StaticText1 = control<QLabel>(g1, "StaticText1", 10, 88, 489, 40);
    StaticText1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StaticText1->setStyleSheet("background: white;");
    StaticText1->setWordWrap(true);

    auto* g2 = grupo(this, "GroupBox2", "Datos de Venta", 8, 140, 507, 168);
    etiqueta(g2, "ID_Venta", 10, 22, 60);
    Edit2 = control<QLineEdit>(g2, "Edit2", 70, 20, 130);
    BitBtn1 = boton(g2, "BitBtn1", "Cargar", 206, 18, 70);
    etiqueta(g2, "Categoria del Comprobante", 284, 22, 200);
    ComboBox7 = control<QComboBox>(g2, "ComboBox7", 284, 40, 214);
    ComboBox7->addItems({"", "Factura Normal", QString::fromUtf8("Nota de Crédito")});
    ComboBox7->setCurrentIndex(-1);
    CheckBox1 = control<QCheckBox>(g2, "CheckBox1", 10, 50, 140);
    CheckBox1->setText(QString::fromUtf8("Factura a Crédito"));
    etiqueta(g2, QString::fromUtf8("Fecha Límite "), 150, 52, 80);
    Edit3 = control<QLineEdit>(g2, "Edit3", 150, 68, 100);
    Edit3->setReadOnly(true);
    CheckBox2 = control<QCheckBox>(g2, "CheckBox2", 10, 96, 120);
    CheckBox2->setText(QString::fromUtf8("Mostrar Pagaré"));
    etiqueta(g2, "% mensual de", 130, 98, 90);
    Edit4 = control<QLineEdit>(g2, "Edit4", 220, 96, 50);
    etiqueta(g2, "Intereses Moratorios", 276, 98, 140);
    Button1 = boton(g2, "Button1", QString::fromUtf8("Información Adicional"), 284, 66, 214);
    etiqueta(g2, QString::fromUtf8("Método de Pago"), 10, 124, 120);
    ComboBox4 = control<QComboBox>(g2, "ComboBox4", 10, 140, 200);
    for (const char* m : kMetodos) ComboBox4->addItem(m);
    etiqueta(g2, QString::fromUtf8("Número de Cuenta"), 220, 124, 140);
    Edit5 = control<QLineEdit>(g2, "Edit5", 220, 140, 140);

    auto* g6 = grupo(this, "GroupBox6", "Forma de Pago", 8, 312, 507, 44);
    RadioButton1 = control<QRadioButton>(g6, "RadioButton1", 10, 18, 160);
    RadioButton1->setText(QString::fromUtf8("Una sola exhibición"));
    RadioButton2 = control<QRadioButton>(g6, "RadioButton2", 180, 18, 140);
    RadioButton2->setText("Parcialidades");
    RadioButton3 = control<QRadioButton>(g6, "RadioButton3", 330, 18, 160);
    RadioButton3->setText("Pago parcialidad");
    RadioButton1->setChecked(true);

    auto* g3 = grupo(this, "GroupBox3", "Detalle de venta", 8, 360, 507, 170);
    StringGrid1 = control<QTableWidget>(g3, "StringGrid1", 8, 18, 491, 144);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(20);
    StringGrid1->horizontalHeader()->setStyleSheet(
        "QHeaderView::section { background: black; color: white; }");
    StringGrid1->setShowGrid(true);

    auto* g4 = grupo(this, "GroupBox4", "Totales", 8, 534, 507, 96);
    auto total = [&](const char* name, const char* caption, int x, int y) {
        etiqueta(g4, QString::fromUtf8(caption), x, y, 90);
        QLabel* l = etiqueta(g4, "$ 0.00", x + 90, y, 140, name);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont lf = l->font();
        lf.setPointSize(10);
        lf.setBold(true);
        l->setFont(lf);
        return l;
    };
    Label9 = total("Label9", "Sub-Total:", 10, 18);
    Label13 = total("Label13", "Descuento: -", 10, 36);
    Label11 = total("Label11", "IEPS: +", 10, 54);
    Label10 = total("Label10", "IVA: +", 10, 72);
    Label12 = total("Label12", "TOTAL:", 260, 72);
    Label21 = total("Label21", "ISSH: +", 260, 18);
    Label22 = total("Label22", "Ret. IVA: -", 260, 36);
    Label23 = total("Label23", "ISF: -", 260, 54);

    auto* g5 = grupo(this, "GroupBox5", "Timbrado", 8, 634, 330, 70);
    etiqueta(g5, "Series y Folios", 10, 18, 150);
    ComboBox3 = control<QComboBox>(g5, "ComboBox3", 10, 36, 150);
    etiqueta(g5, "Matriz - Sucursal", 170, 18, 150);
    ComboBox5 = control<QComboBox>(g5, "ComboBox5", 170, 36, 150);
    BitBtn4 = boton(this, "BitBtn4", "Facturar", 346, 646, 80);
    BitBtn5 = boton(this, "BitBtn5", "Borrar Datos", 432, 646, 84);
    Memo1 = control<QPlainTextEdit>(this, "Memo1", 0, 720, 10, 10);
    Memo1->hide();

    connect(BitBtn1, &QPushButton::clicked, this, &TFacturacionKORVI::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFacturacionKORVI::BitBtn2Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFacturacionKORVI::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TFacturacionKORVI::BitBtn5Click);
    connect(ComboBox7, &QComboBox::activated, this, &TFacturacionKORVI::ComboBox7Change);
    connect(ComboBox5, &QComboBox::activated, this, &TFacturacionKORVI::ComboBox5Change);
    connect(CheckBox1, &QCheckBox::clicked, this, &TFacturacionKORVI::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::clicked, this, &TFacturacionKORVI::CheckBox2Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &TFacturacionKORVI::RadioButton2Click);
    connect(RadioButton3, &QRadioButton::clicked, this, &TFacturacionKORVI::RadioButton3Click);
    connect(Button1, &QPushButton::clicked, this, &TFacturacionKORVI::Button1Click);

    ui::centerOnScreen(this);
}

TFacturacionKORVI::~TFacturacionKORVI() = default;

void TFacturacionKORVI::abre() {
    using Form = ui::GlobalForm<TFacturacionKORVI>;
    if (!Data) return;
    if (!Form::instance()) {
        TFacturacionKORVI* form = Form::create(*Data);
        if (!form->FormCreate()) {
            delete form;  // closes without being shown
            return;
        }
    }
    Form::open(*Data);
}

bool TFacturacionKORVI::FormCreate() {
    try {
        if (!sae_->abrir()) return false;
        data_.ODBC_DETALLE.clear();
        data_.ODBC_IMP.clear();
        const std::filesystem::path printers = programPath("printers.ini");
        if (std::filesystem::exists(printers)) {
            IniFile p(printers);
            imprimeSiempre = p.readBool("Printer", "always", false);
            modoTicket = p.readInteger("Miniprinter", "driver", 1);
            puertoTicket = p.readString("Miniprinter", "port", "LPT1");
        }
        clearFormulario();
        BitBtn2->show();
        BitBtn2->setEnabled(true);
        cargaSucursales();
        getSucu();
        Button1->setEnabled(false);
        CheckBox2->setChecked(false);
        CheckBox2->setEnabled(false);
        Edit4->setEnabled(false);
        Edit4->setText("0.0");
        RadioButton1->setChecked(true);
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
        return false;
    }
    creado_ = true;
    return true;
}

void TFacturacionKORVI::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TFacturacionKORVI::FormShow() {
    try {
        getSucu();
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
    }
}

void TFacturacionKORVI::closeEvent(QCloseEvent* event) {
    FormClose();
    QWidget::closeEvent(event);
}

void TFacturacionKORVI::FormClose() {
    data_.ODBC_DETALLE.clear();
    data_.ODBC_IMP.clear();
}

CategoriaSae TFacturacionKORVI::categoria() const {
    switch (ComboBox7->currentIndex()) {
    case 1:
        return CategoriaSae::FacturaNormal;
    case 2:
        return CategoriaSae::NotaCredito;
    default:
        return CategoriaSae::Ninguna;
    }
}

void TFacturacionKORVI::cargaSucursales() {
    const std::vector<std::string> aliases = sucursalAliases(data_);
    QSignalBlocker block(ComboBox5);
    ComboBox5->clear();
    for (const auto& a : aliases) ComboBox5->addItem(q(a));
    ComboBox5->setCurrentIndex(sucursalInicial(aliases));
}

void TFacturacionKORVI::listaSeries(int tipo) {
    QSignalBlocker block(ComboBox3);
    ComboBox3->clear();
    for (const auto& item : sae_->series(s(ComboBox5->currentText()), tipo)) ComboBox3->addItem(q(item));
    ComboBox3->setCurrentIndex(ComboBox3->count() ? 0 : -1);
}

void TFacturacionKORVI::getSucu() { listaSeries(1); }

void TFacturacionKORVI::clearReceptor() {
    sae_->clearReceptor();
    ComboBox1->setEditText("");
    Edit1->clear();
    StaticText1->clear();
}

void TFacturacionKORVI::loadSeries() {
    listaSeries(1);
    sae_->limpiaVenta();
    muestraDetalle();
    for (QLabel* l : {Label13, Label10, Label11, Label12, Label9}) l->setText("$ 0.00");
    cargaSucursales();
    listaSeries(1);
    Button1->setEnabled(false);
    CheckBox1->setChecked(false);
    Edit3->clear();
}

void TFacturacionKORVI::clearFormulario() {
    clearReceptor();
    loadSeries();
    Edit2->clear();
    ComboBox7Change();
    Edit5->clear();
    RadioButton1->setChecked(true);
}

void TFacturacionKORVI::ComboBox7Change() {
    try {
        if (categoria() == CategoriaSae::Ninguna) {
            loadSeries();
            Edit2->clear();
            Edit2->setEnabled(false);
            BitBtn1->setEnabled(false);
            ComboBox4->setCurrentIndex(0);
            ComboBox4->setEnabled(false);
            Edit5->setEnabled(false);
            return;
        }
        for (QWidget* w : std::initializer_list<QWidget*>{Edit2, BitBtn1, ComboBox4, Edit5})
            w->setEnabled(true);
        ComboBox4->setCurrentIndex(0);
        const QString office = ComboBox5->currentText();
        loadSeries();
        {
            QSignalBlocker block(ComboBox5);
            ComboBox5->setCurrentIndex(ComboBox5->findText(office));
        }
        getSucu();
        listaSeries(static_cast<int>(categoria()));
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
    }
}

void TFacturacionKORVI::ComboBox5Change() {
    try {
        listaSeries(ComboBox7->currentIndex() < 0 ? -1 : ComboBox7->currentIndex());
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
    }
}

void TFacturacionKORVI::muestraDetalle() {
    const MemDataset& t = data_.ODBC_DETALLE;
    StringGrid1->clear();
    StringGrid1->setColumnCount(static_cast<int>(t.fields().size()));
    StringGrid1->setRowCount(std::max<int>(1, static_cast<int>(t.rowCount())));
    QStringList headers;
    for (const auto& f : t.fields()) headers << q(f.name);
    StringGrid1->setHorizontalHeaderLabels(headers);
    std::vector<int> widest(t.fields().size());
    for (size_t c = 0; c < t.fields().size(); ++c)
        widest[c] = static_cast<int>(q(t.fields()[c].name).size());
    for (size_t r = 0; r < t.rowCount(); ++r)
        for (size_t c = 0; c < t.fields().size(); ++c) {
            auto* item = new QTableWidgetItem(q(t.row(r)[c]));
            item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
            StringGrid1->setItem(static_cast<int>(r), static_cast<int>(c), item);
            const int len = static_cast<int>(item->text().size());
            if (len > widest[c]) {
                widest[c] = len;
                StringGrid1->setColumnWidth(static_cast<int>(c), 10 * len);
            }
        }
    StringGrid1DrawCell();
}

void TFacturacionKORVI::StringGrid1DrawCell() {
    // Rows 20 pixels high, the header white on black, text centred, framed
    // cells: the grid's look is set once on its header and items.
    StringGrid1->verticalHeader()->setDefaultSectionSize(20);
    StringGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignHCenter);
}

void TFacturacionKORVI::muestraVenta() {
    muestraDetalle();
    if (data_.ODBC_DETALLE.rowCount() == 1) {
        Button1->setEnabled(true);
        Button1->show();
    }
    if (sae_->cargasHechas >= 2) {
        Edit3->setText(q(sae_->fechaVen));
        if (sae_->fechaDoc != sae_->fechaVen) {
            CheckBox1->setChecked(true);
            CheckBox1Click();
            Edit3->setEnabled(true);
        } else {
            CheckBox1->setChecked(false);
            Edit3->setEnabled(false);
        }
        QSignalBlocker block(ComboBox7);
        if (sae_->tipDoc == "D") ComboBox7->setCurrentIndex(2);
        else if (sae_->tipDoc == "F") ComboBox7->setCurrentIndex(1);
        Label13->setText(pesos(sae_->descuento));
        Label9->setText(pesos(sae_->subtotal));
        Label12->setText(pesos(sae_->total));
    }
    if (sae_->cargasHechas >= 3) {
        Label10->setText(pesos(sae_->totalIva));
        Label11->setText(pesos(sae_->totalIeps));
    }
}

void TFacturacionKORVI::BitBtn1Click() {
    auto* dialog = ui::GlobalForm<TParcialidadesFrm>::createKept();
    DatosParcialidades d = dialog->datos();
    FacturacionSae::ResultadoCarga r;
    try {
        r = sae_->cargaVenta(categoria(), s(Edit2->text()), d);
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
        return;
    }
    if (r.estado == FacturacionSae::Carga::YaFacturada) {
        const std::string pregunta = "Esta factura ya fue generada electronicamente con el folio: " +
                                     r.serieFolio + " ,¿Desea consultar esta factura?";
        if (prompter_.ask(TituloSistema, pregunta) != MsgResult::Yes) return;
        showMinimized();
        try {
            const std::string pdf = sae_->pdfFacturaAnterior(r.serieFolio);
            if (!pdf.empty()) ui::showPdfPreview(pdf);
        } catch (const std::exception& e) {
            ui::showStandardError(e.what());
        }
        return;
    }
    dialog->setDatos(d);
    muestraVenta();
    // Neither lines nor a header: an empty form alone would not tell.
    if (r.estado != FacturacionSae::Carga::Error && sae_->documentoNoExiste()) {
        prompter_.message(TituloSistema, ventaSaeNoExisteText(sae_->tipoDocumento, sae_->idVenta),
                          MsgIcon::Warning);
        return;
    }
    if (r.estado == FacturacionSae::Carga::PadreParcialidad) {
        prompter_.message(TituloSistema, kMsgSeleccioneParcialidad, MsgIcon::Information);
        RadioButton1->setChecked(true);
        RadioButton3->setChecked(true);
        RadioButton3Click();
    }
}

void TFacturacionKORVI::BitBtn2Click() { buscaReceptor(); }

bool TFacturacionKORVI::buscaReceptor() {
    BitBtn2->show();
    BitBtn2->setEnabled(true);
    const bool found = sae_->buscaReceptor(s(ComboBox1->currentText()));
    Edit1->setText(q(sae_->razonSocial));
    if (!found) return false;
    if (!sae_->rfcCatalogo.empty()) ComboBox1->setEditText(q(sae_->rfcCatalogo));
    StaticText1->setText(q(sae_->domicilio));
    return true;
}

void TFacturacionKORVI::BitBtn4Click() {
    // One issue at a time in the whole program.
    if (issuingInProgress()) return;
    BitBtn4->setEnabled(false);
    lastIssue_ = IssueResult{};
    try {
        // An RFC that is not found issues nothing (never the previous receiver).
        if (buscaReceptor()) {
            VentaSae v = ventaCargada(*sae_, data_);
            v.serieItem = ComboBox3->currentIndex() >= 0 ? s(ComboBox3->currentText()) : std::string();
            v.sucursal = s(ComboBox5->currentText());
            v.numCtaPago = s(Edit5->text());
            v.metodoDePago = s(ComboBox4->currentText());
            v.terminos = s(Edit3->text());
            v.credito = CheckBox1->isChecked();
            v.formaPago = RadioButton2->isChecked()   ? FormaPago::Parcialidades
                          : RadioButton3->isChecked() ? FormaPago::PagoParcialidad
                                                      : FormaPago::UnaSolaExhibicion;
            v.parcialidades = ui::GlobalForm<TParcialidadesFrm>::createKept()->datos();
            v.pagare = DatosPagare{CheckBox2->isChecked(), s(Edit4->text())};
            v.enviarCorreo = CheckBox6->isChecked();
            v.correo = CorreoReceptor;
            v.nombreReceptor = s(Edit1->text());
            IssueServices services{stampingService ? *stampingService : navoltService(),
                                   kodrixBarcodeWriter(),
                                   *renderer,
                                   *printer,
                                   prompter_,
                                   clock_,
                                   [this](const std::filesystem::path& pdf) {
                                       showMinimized();
                                       ui::showPdfPreview(pdf.string());
                                   },
                                   [this, v](const std::filesystem::path& stored) {
                                       showMinimized();
                                       ui::showMailForm(v.correo, v.nombreReceptor, stored.string());
                                   }};
            lastIssue_ = issueSae(data_, v, services);
            // The stamp is spent: this sale is never issued twice from the form.
            if (lastIssue_.stamped) clearFormulario();
        }
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
    }
    // The sale's lines are gone after every click: it is loaded again to be issued.
    data_.ODBC_DETALLE.clear();
    data_.ODBC_IMP.clear();
    BitBtn4->setEnabled(true);
}

void TFacturacionKORVI::BitBtn5Click() { clearFormulario(); }

void TFacturacionKORVI::CheckBox1Click() {
    if (CheckBox1->isChecked() && Edit3->text().isEmpty()) CheckBox1->setChecked(false);
    if (CheckBox1->isChecked()) {
        Edit3->setEnabled(true);
        CheckBox2->setEnabled(true);
        Edit4->setText("0.0");
        return;
    }
    Edit3->setEnabled(false);
    CheckBox2->setChecked(false);
    CheckBox2->setEnabled(false);
    Edit4->setEnabled(false);
    Edit4->setText("0.0");
}

void TFacturacionKORVI::CheckBox2Click() {
    Edit4->setEnabled(CheckBox2->isChecked());
    Edit4->setText("0.0");
}

void TFacturacionKORVI::RadioButton2Click() {
    auto* dialog = ui::GlobalForm<TParcialidadesFrm>::createKept();
    dialog->muestraGrupo(TParcialidadesFrm::Parcialidades);
    ejecutaDialogo(dialog);
    if (formaPagoEfectiva(FormaPago::Parcialidades, dialog->datos()) == FormaPago::UnaSolaExhibicion)
        RadioButton1->setChecked(true);
}

void TFacturacionKORVI::RadioButton3Click() {
    auto* dialog = ui::GlobalForm<TParcialidadesFrm>::createKept();
    dialog->muestraGrupo(TParcialidadesFrm::PagoParcialidad);
    ejecutaDialogo(dialog);
    if (formaPagoEfectiva(FormaPago::PagoParcialidad, dialog->datos()) == FormaPago::UnaSolaExhibicion)
        RadioButton1->setChecked(true);
    if (!RadioButton1->isChecked()) return;
    dialog->reinicia();
    try {
        clearFormulario();
        loadSeries();
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
    }
}

void TFacturacionKORVI::Button1Click() {
    TDescAdiF::setConDescripcion(false);
    if (prompter_.ask(QString::fromUtf8("Facturación").toStdString(), kMsgDescripcionAdicional) !=
        MsgResult::Yes)
        return;
    TDescAdiF::setConDescripcion(true);
    ejecutaDialogo(ui::GlobalForm<TDescAdiF>::createKept());
}

void TFacturacionKORVI::ComboBox1Enter() { ComboBox1->setEditText(""); }

bool TFacturacionKORVI::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ComboBox1->lineEdit() || watched == ComboBox1) {
        // Entering the box from another control empties it; the window
        // coming back (after a message) or a closed drop-down does not.
        if (event->type() == QEvent::FocusIn && watched == ComboBox1) {
            const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
            if (r != Qt::PopupFocusReason && r != Qt::ActiveWindowFocusReason) ComboBox1Enter();
        }
        // Typed keys reach the combo box, which hands them to its line edit
        // directly; keys sent to the line edit itself come here as well.
        if (event->type() == QEvent::KeyPress)
            return ComboBox1KeyPress(static_cast<QKeyEvent*>(event));
    }
    return QWidget::eventFilter(watched, event);
}

bool TFacturacionKORVI::ComboBox1KeyPress(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter runs the look-up once the box holds a whole RFC.
        if (ComboBox1->currentText().size() > 11) BitBtn2Click();
        return true;
    }
    const QString t = event->text();
    if (t.size() != 1 || (event->modifiers() & Qt::ControlModifier) ||
        (t[0].unicode() < 0x20 && t[0] != QChar('\b')) || t[0].unicode() == 0x7f)
        return false;  // editing and navigation keys
    std::optional<char32_t> key = filtraTeclaRfc(t[0].unicode());
    if (!key) return true;
    if (*key != t[0].unicode()) {
        ComboBox1->lineEdit()->insert(QString::fromUcs4(&*key, 1));
        return true;
    }
    return false;
}

}  // namespace travesa::issuing
