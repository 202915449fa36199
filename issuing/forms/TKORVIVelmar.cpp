/*
 * Builds a tabbed setup wizard for reading an ERP through ODBC or from an SAE folder, and saves
 * what is entered. The constructor makes one tab per kPages entry and fills the connection page.
 * It makes one editor and one "Ejecutar" button per kPlaces entry, adds a hidden Facturación page
 * and a Finalizar save button, and places a result grid under the tabs. FormCreate loads saved
 * settings and enables step 1. Button1Click tests the connection and enables step 2. Each test
 * button runs testQuery, which shows the rows in StringGrid1 and lets progress_ choose the next
 * step. conexion_ and sqlServerConexion_ carry the connection text between the test, the queries
 * and BitBtn9Click's save.
 */
#include "TKORVIVelmar.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QShowEvent>
#include <QVBoxLayout>

#include "TAutenticacionF.h"
#include "company/Data.h"
#include "core/Constants.h"
#include "core/IniFile.h"
#include "core/Prompter.h"
#include "ui/FormRegistry.h"

namespace travesa::issuing {

namespace {

// fromStdString reads the bytes as UTF-8, which the accented page, group and caption texts below
// rely on.
QString q(const std::string& s) { return QString::fromStdString(s); }

// One query editor on the wizard: the tab it goes on, the group box that gathers it, an optional
// caption, the object names of the editor and its test button, and the placeholder the hint beside
// it asks for.
struct MemoPlace {
    const char* page;
    const char* group;
    const char* label;  // may be empty
    const char* memo;
    const char* button;
    const char* placeholder;
};

// Entries with the same page and group share one group box, built when the pair first appears.
// Each memo name becomes a key of memos. FormCreate and BitBtn9Click look editors up with
// memos[k.memo], so every name erpMemoKeys lists must appear here.
const MemoPlace kPlaces[] = {
    {"Venta", "Consulta Importar Venta", "", "Memo1", "BitBtn1", "$IDVENTA$"},
    {"Venta", "Consulta Importar Parcialidades", "", "Memo2", "Button2", "$IDCOMPROBANTEPARCIALIDAD$"},
    {"Detalle", "Consulta Importar Detalle", "SQL:", "Memo3", "BitBtn3", "$IDVENTA$"},
    {"Detalle", "Consulta Importar Detalle", "SQL Impuestos:", "Memo7", "Button3", "$IDVENTA$"},
    {"Detalle Información Adicional", "Consulta Importar Información aduanal", "", "Memo4", "BitBtn4",
     "$IDARTICULO$"},
    {"Detalle Información Adicional", "Consulta Importar Número de Cuenta Predial", "", "Memo5", "BitBtn5",
     "$IDARTICULO$"},
    {"Cliente", "Consulta Importar Cliente", "", "Memo6", "BitBtn6", "$IDCLIENTE$"},
    {"Cliente", "Consulta Importar Dirección Fiscal", "", "Memo12", "BitBtn2", "$IDCLIENTE$"},
    {"Información Adicional", "Registro campos adicionales", "SQL Campos Adicionales:", "Memo11", "BitBtn12",
     "$IDVENTA$"},
    {"Información Adicional", "Registro campos adicionales", "SQL Etiquetas:", "Memo8", "Button4", "$IDVENTA$"},
    {"Información Adicional", "Registro campos adicionales", "SQL Leyendas:", "Memo13", "Button5", "$IDVENTA$"},
    {"Información Adicional 2", "Registro campos adicionales 2", "SQL Firmas:", "Memo14", "BitBtn7", "$IDVENTA$"},
    {"Información Adicional 2", "Registro campos adicionales 2", "SQL Imagenes:", "Memo15", "Button6", "$IDVENTA$"},
    {"Información Adicional 2", "Registro campos adicionales 2", "SQL Información extra:", "Memo16", "Button7",
     "$IDVENTA$"},
    {"Información Adicional 3", "Registro campos adicionales 3", "SQL Desglose:", "Memo17", "BitBtn8", "$IDVENTA$"},
};

// Tab order: enableStep maps tab i back to kPages[i], and the hidden Facturación tab is addressed
// as index 5. Inserting or reordering entries shifts both.
const char* const kPages[] = {"Conexión",
                              "Venta",
                              "Detalle",
                              "Detalle Información Adicional",
                              "Cliente",
                              "Facturación",
                              "Información Adicional",
                              "Información Adicional 2",
                              "Información Adicional 3",
                              "Finalizar"};

// Both show a message titled TituloSistema through the default prompter; only the icon differs.
void warn(const std::string& text) { defaultPrompter().message(TituloSistema, text, MsgIcon::Warning); }
void inform(const std::string& text) { defaultPrompter().message(TituloSistema, text, MsgIcon::Information); }

}  // namespace

// Every page is built before signals are connected. FormCreate runs last because it fills editors
// created here.
TKORVIVelmar::TKORVIVelmar() {
    setObjectName("TKORVIVelmar");
    setWindowTitle("Velmar ODBC");
    resize(760, 620);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    // Name lookups used only while building, so later sections can add to a page by its name.
    std::map<std::string, QWidget*> pages;
    std::map<std::string, QVBoxLayout*> pageLayouts;
    // Tabs are added in table order, so tab index i corresponds to kPages[i].
    for (const char* name : kPages) {
        auto* page = new QWidget;
        page->setObjectName(q(std::string("TabSheet_") + name));
        pageLayouts[name] = new QVBoxLayout(page);
        pages[name] = page;
        PageControl1->addTab(page, q(name));
    }

    // Conexión
    {
        QVBoxLayout* l = pageLayouts["Conexión"];
        auto* help = new QLabel(
            "Crear una conexión ODBC, esta conexion debera estar hecha a una base de datos MS ACCESS o SQL "
            "SERVER, recuerde tener a la mano la información de las tablas ya que sera de utilidad cuando cree "
            "las sentencias para la importación de información de su sistema a Travesa");
        help->setWordWrap(true);
        l->addWidget(help);
        ComboBox1 = new QComboBox;
        ComboBox1->setObjectName("ComboBox1");
        ComboBox1->addItems({kKindAccess, kKindSqlServer, kKindSae});
        // No kind is preselected; the visibility of the data source field follows the first choice
        // through ComboBox1Change.
        ComboBox1->setCurrentIndex(-1);
        Label2 = new QLabel("Nombre del Origen de Datos");
        Edit2 = new QLineEdit;
        Edit2->setObjectName("Edit2");
        Button1 = new QPushButton("Probar Conexión");
        Button1->setObjectName("Button1");
        auto* row = new QFormLayout;
        row->addRow("Tipo de origen", ComboBox1);
        row->addRow(Label2, Edit2);
        l->addLayout(row);
        l->addWidget(Button1);
        GroupBox15 = new QGroupBox("SAE3.0");
        GroupBox15->setObjectName("GroupBox15");
        edit1 = new QLineEdit;
        edit1->setObjectName("edit1");
        // A folder chosen with "..." or typed, or an ODBC connection string.
        edit1->setPlaceholderText(QString::fromUtf8("Carpeta que contiene sae.db"));
        BitBtn15 = new QPushButton("...");
        BitBtn15->setObjectName("BitBtn15");
        JvSpinEdit1 = new QSpinBox;
        JvSpinEdit1->setObjectName("JvSpinEdit1");
        // The company number can be 1 to 30.
        JvSpinEdit1->setRange(1, 30);
        JvSpinEdit1->setValue(1);
        BitBtn14 = new QPushButton("Guardar Configuración");
        BitBtn14->setObjectName("BitBtn14");
        auto* sae = new QGridLayout(GroupBox15);
        sae->addWidget(edit1, 0, 0);
        sae->addWidget(BitBtn15, 0, 1);
        sae->addWidget(new QLabel("Numero de empresa:"), 1, 0);
        sae->addWidget(JvSpinEdit1, 1, 1);
        auto* ayuda = new QLabel(QString::fromUtf8(
            "La carpeta debe contener el archivo sae.db con las tablas de SAE (FACTnn, FA0TYn o FAYTn, "
            "INVEnn). En su lugar puede escribir una cadena de conexión ODBC, por ejemplo "
            "DRIVER=SQLite3;Database=/ruta/a/sae.db"));
        ayuda->setObjectName("LabelAyudaSae");
        ayuda->setWordWrap(true);
        sae->addWidget(ayuda, 2, 0, 1, 2);
        sae->addWidget(BitBtn14, 3, 0, 1, 2);
        // Only Button1Click shows this group, when the chosen kind is SAE.
        GroupBox15->hide();
        l->addWidget(GroupBox15);
        l->addStretch();
    }
    // Query pages.
    std::map<std::string, QGroupBox*> groups;
    for (const MemoPlace& p : kPlaces) {
        // A reference into the map: a new key yields a null pointer, so the group box and its
        // layout are built only the first time a page and group pair is seen.
        QGroupBox*& g = groups[std::string(p.page) + "|" + p.group];
        if (!g) {
            g = new QGroupBox(q(p.group));
            new QVBoxLayout(g);
            pageLayouts[p.page]->addWidget(g);
        }
        // This is the QVBoxLayout made when the group was created.
        auto* gl = static_cast<QVBoxLayout*>(g->layout());
        // Only entries with a caption get a label. For example, Memo3 and Memo7 share the Detalle
        // group under their own captions, while Memo1 has none.
        if (*p.label) gl->addWidget(new QLabel(q(p.label)));
        auto* memo = new QPlainTextEdit;
        memo->setObjectName(p.memo);
        // memos and buttons are keyed by object name, the same strings kPlaces gives.
        memos[p.memo] = memo;
        auto* button = new QPushButton("Ejecutar");
        button->setObjectName(p.button);
        buttons[p.button] = button;
        // All test buttons share one slot; EjecutarClick tells them apart by the sender's object
        // name.
        connect(button, &QPushButton::clicked, this, &TKORVIVelmar::EjecutarClick);
        auto* row = new QHBoxLayout;
        row->addWidget(memo, 1);
        auto* side = new QVBoxLayout;
        side->addWidget(new QLabel(q(std::string("Coloque ") + p.placeholder)));
        side->addWidget(button);
        side->addStretch();
        row->addLayout(side);
        gl->addLayout(row);
    }
    {
        auto* help = new QLabel(
            "Verifique que esten colocadas las variables $IDVENTA$, $IDCLIENTE$, $IDMES$, $IDANO$ estas "
            "variables serán sustituidas por Travesa al momento de ejecutar las consultas por la información "
            "respectiva.");
        help->setWordWrap(true);
        // Inserted at index 0 so the help text sits above the Venta group boxes the loop already
        // added.
        pageLayouts["Venta"]->insertWidget(0, help);
    }
    // Facturación (never shown)
    {
        QVBoxLayout* l = pageLayouts["Facturación"];
        for (const char* m : {"Memo9", "Memo10"}) {
            auto* memo = new QPlainTextEdit;
            memo->setObjectName(m);
            memos[m] = memo;
            l->addWidget(memo);
            auto* seguir = new QPushButton("Seguir");
            // Memo9's button is BitBtn10 and Memo10's is BitBtn11; both run SeguirClick.
            seguir->setObjectName(std::string(m) == "Memo9" ? "BitBtn10" : "BitBtn11");
            connect(seguir, &QPushButton::clicked, this, &TKORVIVelmar::SeguirClick);
            l->addWidget(seguir);
        }
        // Index 5 is "Facturación" in kPages.
        PageControl1->setTabVisible(5, false);
    }
    // Finalizar
    {
        auto* g = new QGroupBox("Configuración Velmar ODBC");
        auto* gl = new QVBoxLayout(g);
        BitBtn9 = new QPushButton("Guardar Configuración");
        BitBtn9->setObjectName("BitBtn9");
        gl->addWidget(BitBtn9);
        pageLayouts["Finalizar"]->addWidget(g);
        pageLayouts["Finalizar"]->addStretch();
    }
    StringGrid1 = new QTableWidget;
    StringGrid1->setObjectName("StringGrid1");
    // Headers stay hidden because showResultadoConsulta writes the column names into row 0.
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* main = new QVBoxLayout(this);
    // The tabs get three parts of the height and the result grid one part.
    main->addWidget(PageControl1, 3);
    main->addWidget(StringGrid1, 1);

    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TKORVIVelmar::ComboBox1Change);
    connect(Button1, &QPushButton::clicked, this, &TKORVIVelmar::Button1Click);
    connect(BitBtn9, &QPushButton::clicked, this, &TKORVIVelmar::BitBtn9Click);
    connect(BitBtn14, &QPushButton::clicked, this, &TKORVIVelmar::BitBtn14Click);
    connect(BitBtn15, &QPushButton::clicked, this, &TKORVIVelmar::BitBtn15Click);
    // The default runs the dialog modally. The header lets tests replace it so no window blocks.
    runAutenticacion = [](TAutenticacionF& dialog) { return dialog.exec() == QDialog::Accepted; };
    FormCreate();
}

// Empty when Data is missing, which makes FormCreate skip loading.
std::string TKORVIVelmar::clave() const { return Data ? Data->claveEmpresa : std::string(); }

// The kind comes from the combo's visible text, so it follows the strings added to ComboBox1.
ErpKind TKORVIVelmar::kind() const { return erpKindFromText(ComboBox1->currentText().toStdString()); }

// Settings load only when the company key is known and its ODBC ini file exists. Each editor
// erpMemoKeys names is filled from its section and key. Any exception becomes a warning, and step
// 1 is enabled either way.
void TKORVIVelmar::FormCreate() {
    try {
        if (!clave().empty() && std::filesystem::exists(odbcIniPath(clave()))) {
            conexion_ = readConexionODBC(clave());
            IniFile ini(odbcIniPath(clave()));
            for (const ErpMemoKey& k : erpMemoKeys())
                memos[k.memo]->setPlainText(q(ini.readString(k.section, k.key)));
            // The current text is the default, so a missing key leaves the field unchanged.
            Edit2->setText(q(ini.readString("OODBC", "origendatos", Edit2->text().toStdString())));
        }
    } catch (const std::exception& e) {
        warn(e.what());
    }
    enableStep(1);
}

void TKORVIVelmar::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Only Access and SQL Server use a data source name; SAE uses the folder group instead.
    const bool odbc = kind() == ErpKind::Access || kind() == ErpKind::SqlServer;
    Edit2->setVisible(odbc);
    Label2->setVisible(odbc);
}

void TKORVIVelmar::ComboBox1Change() {
    // Same rule as showEvent, applied whenever the person picks another kind.
    const bool odbc = kind() == ErpKind::Access || kind() == ErpKind::SqlServer;
    Edit2->setVisible(odbc);
    Label2->setVisible(odbc);
}

// Records the step and enables each tab whose name erpStepPages lists for it. "Información
// Adicional 3" stays enabled at every step, and tabs are never hidden here.
void TKORVIVelmar::enableStep(int step) {
    step_ = step;
    const std::vector<std::string> enabled = erpStepPages(step);
    for (int i = 0; i < PageControl1->count(); ++i) {
        // Tab i was created from kPages[i].
        const std::string name = kPages[i];
        const bool on = name == "Información Adicional 3" ||
                        std::find(enabled.begin(), enabled.end(), name) != enabled.end();
        PageControl1->setTabEnabled(i, on);
    }
}

// SAE only reveals its folder group, without a test or a step change, and no kind does nothing.
// Access builds its string from the data source name. SQL Server asks for credentials, and a
// cancel returns with nothing changed. A probe connection is then opened and closed; failure warns
// and keeps the current step.
void TKORVIVelmar::Button1Click() {
    const ErpKind k = kind();
    if (k == ErpKind::Sae) {
        GroupBox15->show();
        return;
    }
    if (k == ErpKind::None) return;
    try {
        std::string text;
        if (k == ErpKind::Access) {
            text = accessConnectionString(Edit2->text().toStdString());
        } else {
            TAutenticacionF* dialog = ui::GlobalForm<TAutenticacionF>::createKept();
            // The dialog starts with the data source name typed here.
            dialog->setOrigenDatos(Edit2->text().toStdString());
            if (!runAutenticacion(*dialog)) return;
            text = dialog->connectionString();
            // Stored before the probe opens, so it is kept even when the test below fails.
            sqlServerConexion_ = text;
        }
        // Also set before the probe, so later queries and BitBtn9Click use this text whatever the
        // probe's outcome.
        conexion_ = text;
        OdbcConnection probe;
        openErpConnection(probe, text);
        probe.close();
    } catch (const std::exception&) {
        warn(kMsgErrorConectar);
        return;
    }
    inform(kMsgConexionCorrecta);
    // Step 2 follows only a connection that opened.
    enableStep(2);
}

void TKORVIVelmar::EjecutarClick() {
    // A call without a sender, or from a name findErpTestButton does not know, does nothing.
    const ErpTestButton* b = findErpTestButton(sender() ? sender()->objectName().toStdString() : std::string());
    if (!b) return;
    testQuery(*b);
    // BitBtn12 asks progress_ about the additional fields after its test, whether or not that test
    // succeeded; a zero answer leaves the step as it is.
    if (std::string(b->button) == "BitBtn12")
        if (int s = progress_.additionalFieldsFinished()) enableStep(s);
}

// Refuses SQL without the button's placeholder, asks for the value to put in its place, and picks
// the connection text. It opens the connection, runs the query and shows the rows. Progress is
// updated only when the query succeeds.
void TKORVIVelmar::testQuery(const ErpTestButton& b) {
    const std::string sql = memos[b.memo]->toPlainText().toStdString();
    if (sql.find(b.placeholder) == std::string::npos) {
        warn(std::string("Indique el campo ") + b.placeholder);
        return;
    }
    auto value = defaultPrompter().inputText(b.caption, b.prompt, "", false);
    // Both a cancelled prompt (no value) and an empty answer show the button's own empty message.
    if (!value || value->empty()) {
        warn(b.emptyMessage);
        return;
    }
    // For Access, the text Button1Click or FormCreate set is used.
    std::string text = conexion_;
    if (kind() == ErpKind::SqlServer) {
        // Without a connection test in this form, the stored connection serves.
        text = !sqlServerConexion_.empty() ? sqlServerConexion_ : readConexionODBC(clave());
    }
    OdbcConnection local;
    // With Data present, the shared ADO_KORVI connection is used; otherwise a local one is used.
    OdbcConnection& conn = Data ? Data->ADO_KORVI : local;
    try {
        // If opening fails, the function returns here and close below is not reached.
        openErpConnection(conn, text);
    } catch (const std::exception& e) {
        warn(e.what());
        return;
    }
    try {
        OdbcResult r = runErpTestQuery(conn, sql, b.placeholder, *value);
        showResultadoConsulta(r);
        // The last result is also kept in Data->ADOSET_KORVI.
        if (Data) Data->ADOSET_KORVI = r;
        // progress_ returns the step to enable next, or 0 to stay.
        if (int s = progress_.succeeded(b)) enableStep(s);
    } catch (const std::exception&) {
        warn(kMsgErrorConsulta);
    }
    // Closed after both a successful and a failed query.
    conn.close();
}

// Serves both "Seguir" buttons: it checks that conexion_ still opens, then lets progress_ decide
// whether a new step follows.
void TKORVIVelmar::SeguirClick() {
    try {
        OdbcConnection probe;
        openErpConnection(probe, conexion_);
        probe.close();
    } catch (const std::exception& e) {
        warn(e.what());
        return;
    }
    if (int s = progress_.seguir()) enableStep(s);
}

// Row 0 holds the column names in white on black, and each value sits in the row below under its
// column. A column widens to 10 pixels per character of its longest value only when a value is
// longer than the name. For example, "ID" with an 8-character value gets 80 pixels.
void TKORVIVelmar::showResultadoConsulta(const OdbcResult& r) {
    // clear removes items but keeps the counts, which are set again next.
    StringGrid1->clear();
    StringGrid1->setColumnCount(static_cast<int>(r.columns.size()));
    StringGrid1->setRowCount(static_cast<int>(r.rows.size()) + 1);
    for (size_t c = 0; c < r.columns.size(); ++c) {
        auto* h = new QTableWidgetItem(q(r.columns[c]));
        h->setBackground(Qt::black);
        h->setForeground(Qt::white);
        h->setTextAlignment(Qt::AlignCenter);
        StringGrid1->setItem(0, static_cast<int>(c), h);
        size_t widest = r.columns[c].size();
        for (size_t row = 0; row < r.rows.size(); ++row) {
            const std::string v = r.value(row, r.columns[c]);
            auto* item = new QTableWidgetItem(q(v));
            item->setTextAlignment(Qt::AlignCenter);
            StringGrid1->setItem(static_cast<int>(row) + 1, static_cast<int>(c), item);
            if (v.size() > widest) widest = v.size();
        }
        if (widest > r.columns[c].size()) StringGrid1->setColumnWidth(static_cast<int>(c), static_cast<int>(widest) * 10);
    }
    // Every row, including the name row, gets a height of 20.
    for (int row = 0; row < StringGrid1->rowCount(); ++row) StringGrid1->setRowHeight(row, 20);
}

// Saves the kind, both connection texts, the data source name and the text of every editor
// erpMemoKeys lists. Any exception becomes one generic warning.
void TKORVIVelmar::BitBtn9Click() {
    try {
        OdbcSettings s;
        s.kind = kind();
        s.sqlServerConnection = sqlServerConexion_;
        s.currentConnection = conexion_;
        s.origenDatos = Edit2->text().toStdString();
        for (const ErpMemoKey& k : erpMemoKeys()) s.memos[k.memo] = memos[k.memo]->toPlainText().toStdString();
        saveOdbcSettings(clave(), s);
    } catch (const std::exception&) {
        warn(kMsgOdbcNoGuardado);
        return;
    }
    inform(kMsgOdbcGuardado);
}

void TKORVIVelmar::BitBtn14Click() {
    try {
        // An empty folder is thrown so it reaches the same warning as a failed save.
        if (edit1->text().isEmpty()) throw std::runtime_error("Sin carpeta");
        // edit1 may hold a folder or an ODBC connection string; both are passed as typed.
        saveSaeSettings(clave(), edit1->text().toStdString(), JvSpinEdit1->value(), Edit2->text().toStdString());
    } catch (const std::exception&) {
        warn(kMsgSaeNoGuardado);
        return;
    }
    inform(kMsgSaeGuardado);
}

void TKORVIVelmar::BitBtn15Click() {
    // The dialog opens at the current text; a cancel leaves edit1 unchanged.
    if (auto folder = defaultPrompter().chooseFolder("SAE3.0", edit1->text().toStdString()))
        edit1->setText(q(*folder));
}

}  // namespace travesa::issuing
