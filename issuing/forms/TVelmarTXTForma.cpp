/*
 * Edits the source folder and switches for automatic TXT invoicing and feeds them to the owned
 * VelmarTxt engine txt_. FormShow and FormClose both hand Data to the engine and run Inicializa,
 * which copies the folder and automatic switch into the engine. If the engine rejects them,
 * Inicializa unchecks and disables the switches and clears the folder. FormShow loads the
 * company's saved configuration, and FormClose turns the engine on or off and saves.
 * listArchivosTXT and iniciaCiclo drive the engine from outside, and muestraEstado copies the
 * engine's switch, pending list and current text back onto the controls.
 */
#include "TVelmarTXTForma.h"

#include <QCloseEvent>
#include <QLabel>
#include <QShowEvent>
#include <QSignalBlocker>

#include <filesystem>

#include "company/Data.h"
#include "core/Encoding.h"
#include "core/ProgramFolder.h"
#include "issuing/Output.h"
#include "issuing/Stamping.h"
#include "ui/QtPrompter.h"
#include "ui/Windows.h"

namespace fs = std::filesystem;

namespace travesa::issuing {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Each control is placed at a fixed position with a default height of 22, matching the window's
// fixed size.
template <class T>
T* control(QWidget* parent, const char* name, int x, int y, int w, int h = 22) {
    auto* c = new T(parent);
    c->setObjectName(name);
    c->setGeometry(x, y, w, h);
    return c;
}

// Each check box spans the window width at x 12. The caption is read as UTF-8 because it holds
// accented letters.
QCheckBox* casilla(QWidget* parent, const char* name, const char* caption, int y) {
    auto* c = control<QCheckBox>(parent, name, 12, y, 460);
    c->setText(QString::fromUtf8(caption));
    return c;
}

}  // namespace

// The renderer and the engine share the same clock. printer stays null unless the caller sets one.
TVelmarTXTForma::TVelmarTXTForma(Prompter& prompter, const Clock& clock)
    : renderer(std::make_unique<ViewerPdfRenderer>(clock)),
      prompter_(prompter),
      clock_(clock),
      txt_(prompter, clock) {
    setObjectName("TVelmarTXTForma");
    setWindowTitle(QString::fromUtf8("Configuración Velmar TXT"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setFixedSize(490, 470);

    auto* l1 = new QLabel("Carpeta Origen", this);
    l1->setGeometry(12, 10, 200, 18);
    Edit1 = control<QLineEdit>(this, "Edit1", 12, 30, 420);
    Edit1->setReadOnly(true);
    SpeedButton1 = control<QPushButton>(this, "SpeedButton1", 440, 29, 36, 24);
    SpeedButton1->setText("...");
    CheckBox1 = casilla(this, "CheckBox1", "Activar facturación automática", 62);
    CheckBox2 = casilla(this, "CheckBox2", "Activar alerta de generación de factura nueva", 86);
    CheckBox3 = casilla(this, "CheckBox3", "Activar alerta de impresión de factura nueva", 110);
    CheckBox4 = casilla(this, "CheckBox4", "Activar exportación automática de información a archivo TXT", 140);
    auto* l2 = new QLabel("Delimitador", this);
    l2->setGeometry(30, 166, 80, 18);
    Edit2 = control<QLineEdit>(this, "Edit2", 110, 164, 30);
    // One character is the whole delimiter.
    Edit2->setMaxLength(1);
    CheckBox5 = casilla(this, "CheckBox5", "Activar detalle de información", 190);
    CheckBox6 = casilla(this, "CheckBox6", "Guardar Configuración", 214);
    // CheckBox6 is hidden, but FormShow still loads it from the saved configuration.
    CheckBox6->hide();
    Memo1 = control<QPlainTextEdit>(this, "Memo1", 12, 222, 466, 110);
    Memo1->setReadOnly(true);
    Memo2 = control<QPlainTextEdit>(this, "Memo2", 12, 340, 466, 118);
    Memo2->setReadOnly(true);

    // The switches stay disabled until a folder is known. Edit2 follows CheckBox4 through
    // CheckBox4Click.
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBox1, CheckBox2, CheckBox3, Edit2}) w->setEnabled(false);
    connect(SpeedButton1, &QPushButton::clicked, this, &TVelmarTXTForma::SpeedButton1Click);
    // clicked fires only on user clicks, so the setChecked calls in FormShow and muestraEstado
    // never reach these handlers.
    connect(CheckBox1, &QCheckBox::clicked, this, &TVelmarTXTForma::CheckBox1Click);
    connect(CheckBox4, &QCheckBox::clicked, this, &TVelmarTXTForma::CheckBox4Click);
    connect(CheckBox5, &QCheckBox::clicked, this, &TVelmarTXTForma::CheckBox5Click);

    // The local database's work folders.
    std::error_code ec;
    // Failures are swallowed through the error_code.
    for (const char* f : {"netdir", "privatedir"}) fs::create_directories(programFolder() / f, ec);
}

TVelmarTXTForma::~TVelmarTXTForma() = default;

void TVelmarTXTForma::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show, such as a restore by the window system, does not reload the
    // configuration.
    if (!event->spontaneous()) FormShow();
}

void TVelmarTXTForma::closeEvent(QCloseEvent* event) {
    // The configuration is applied and saved before the base class handles the close.
    FormClose();
    QWidget::closeEvent(event);
}

void TVelmarTXTForma::Inicializa() {
    txt_.rutaOrigen = Edit1->text().toStdString();
    txt_.facturacionAutomatica = CheckBox1->isChecked();
    // When the engine accepts the folder and switch, the controls keep their state.
    if (txt_.Inicializa()) return;
    // Signals are blocked so the reset of the switches reaches no connected slot.
    QSignalBlocker b1(CheckBox1), b2(CheckBox2);
    CheckBox1->setChecked(false);
    CheckBox1->setEnabled(false);
    CheckBox2->setChecked(false);
    CheckBox2->setEnabled(false);
    CheckBox3->setEnabled(false);
    Edit1->clear();
}

void TVelmarTXTForma::FormShow() {
    try {
        txt_.data = Data;
        Inicializa();
        for (const char* f : {"procesados", "repetidos", "ignorados", "excepciones", "txtexped"})
            fs::create_directories(programFolder() / f);
        if (Data) {
            // When there is no saved configuration, the controls keep their current values.
            if (auto c = leeConfiguracionTxt(Data->claveEmpresa)) {
                Edit1->setText(q(c->rutaOrigen));
                CheckBox2->setChecked(c->alertaGeneracion);
                CheckBox3->setChecked(c->alertaImpresion);
                CheckBox6->setChecked(c->guardarRuta);
                CheckBox4->setChecked(c->exportacion);
                // left(1) keeps the loaded delimiter to the one character Edit2 allows.
                Edit2->setText(q(c->delimitador).left(1));
                CheckBox5->setChecked(c->detalle);
            }
        }
        // This applies the loaded export flag to Edit2's enabled state and to the detail box.
        CheckBox4Click();
        if (!Edit1->text().isEmpty())
            for (QCheckBox* c : {CheckBox1, CheckBox2, CheckBox3}) c->setEnabled(true);
        // CheckBox1 ends up showing the engine's automatic switch, not a saved value.
        muestraEstado();
        ui::centerOnScreen(this);
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
    }
}

void TVelmarTXTForma::FormClose() {
    try {
        txt_.data = Data;
        Inicializa();
        // The engine's on/off state follows CheckBox1 when the window closes.
        if (CheckBox1->isChecked()) txt_.activa();
        else txt_.desactiva();
        txt_.alertaGeneracion = CheckBox2->isChecked();
        txt_.alertaImpresion = CheckBox3->isChecked();
        txt_.saveConfiguracionTXT();
    } catch (const std::exception& e) {
        // Any failure leaves automatic invoicing off.
        txt_.facturacionAutomatica = false;
        txt_.desactiva();
        ui::showStandardError(e.what());
    }
    muestraEstado();
}

void TVelmarTXTForma::SpeedButton1Click() {
    const auto folder = prompter_.chooseFolder("Carpeta Origen", Edit1->text().toStdString());
    // A cancelled or empty choice keeps the current folder.
    if (!folder || folder->empty()) return;
    Edit1->setText(q(*folder));
    txt_.rutaOrigen = *folder;
    for (QCheckBox* c : {CheckBox1, CheckBox2, CheckBox3}) c->setEnabled(true);
}

void TVelmarTXTForma::CheckBox1Click() { txt_.facturacionAutomatica = CheckBox1->isChecked(); }

void TVelmarTXTForma::CheckBox4Click() {
    Edit2->setEnabled(CheckBox4->isChecked());
    if (!CheckBox4->isChecked()) CheckBox5->setChecked(false);
}

void TVelmarTXTForma::CheckBox5Click() {
    // Detail cannot be checked while export is off.
    if (!CheckBox4->isChecked()) CheckBox5->setChecked(false);
}

void TVelmarTXTForma::listArchivosTXT() {
    txt_.listArchivosTXT();
    muestraEstado();
}

void TVelmarTXTForma::iniciaCiclo() {
    txt_.data = Data;
    if (!Data) return;
    // propio owns a temporary emitter for this one cycle only.
    std::unique_ptr<EmisorTxtSae> propio;
    if (emisor) {
        txt_.emisor = emisor;
    } else {
        propio = std::make_unique<EmisorTxtSae>(*Data, stampingService ? *stampingService : navoltService(),
                                                *renderer, printer.get(), clock_);
        // The alert switches are copied from the engine on every cycle, so changes made at close
        // apply to the next run.
        propio->alertaGeneracion = txt_.alertaGeneracion;
        propio->alertaImpresion = txt_.alertaImpresion;
        txt_.emisor = propio.get();
    }
    try {
        txt_.iniciaCiclo();
    } catch (const std::exception& e) {
        txt_.facturacionAutomatica = false;
        txt_.desactiva();
        ui::showStandardError(e.what());
    }
    // The pointer is reset so the engine keeps no emitter after propio is destroyed.
    txt_.emisor = nullptr;
    muestraEstado();
}

void TVelmarTXTForma::muestraEstado() {
    {
        // Signals are blocked while CheckBox1 is set to mirror the engine.
        QSignalBlocker b(CheckBox1);
        CheckBox1->setChecked(txt_.facturacionAutomatica);
    }
    QStringList names;
    for (const auto& n : txt_.pendientes) names << q(n);
    Memo1->setPlainText(names.join("\n"));
    const std::string& t = txt_.textoActual;
    // The text is shown as is when it is valid UTF-8, and otherwise it is converted from
    // Windows-1252.
    Memo2->setPlainText(q(isValidUtf8(t) ? t : Win1252ToUtf8(t)));
}

}  // namespace travesa::issuing
