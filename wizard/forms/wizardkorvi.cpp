/*
 * Builds the configuration wizard as a QWizard with five pages, keeping a pointer to each input
 * widget so values() can read the whole form into a CompanySetup at any time. QWizard calls
 * validateCurrentPage on Next or Finish; it dispatches by page id to handlers that pass the form's
 * values to the setup engine's checks, show the first fault through prompter_ and return false to
 * hold the page. currentIdChanged drives pageShown, which refreshes the page-1 summary and
 * re-enables the page-2 and page-3 controls. Finish runs setupCompany and sets configured_ only on
 * success, and Cancel is rerouted to reject().
 */
#include "wizardkorvi.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <QWizardPage>

#include <exception>

#include "core/Constants.h"
#include "wizard/Account.h"

namespace travesa::wizard {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
// C strings are read as UTF-8, so accented labels such as "Razón social" display correctly.
QString q(const char* s) { return QString::fromUtf8(s); }
// Back to a UTF-8 std::string for the engine calls.
std::string s(const QString& text) { return text.toStdString(); }

const QString P = QString::fromUtf8(NombreProducto);

// The hint texts keep their line breaks as written.
const char* kHintZona =
    "Indique si su empresa esta en Zona fronteriza\r\no en el resto del país, esto para asignar "
    "la tasa de IVA\r\nadecuado.";
const char* kHintBrowse = "Busque la localizacion de sus sellos para facturación electrónica.";

// A field filled by the form only: read-only, and drawn so (the window's
// colour in place of the typing field's white).
void showReadOnly(QLineEdit* edit) {
    edit->setReadOnly(true);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    edit->setPalette(palette);
}

// The page is returned without an owner; setPage hands it to the wizard, which then owns and
// deletes it.
QWizardPage* newPage(const char* name, const QString& title, const QString& subTitle) {
    auto* page = new QWizardPage;
    page->setObjectName(name);
    page->setTitle(title);
    page->setSubTitle(subTitle);
    return page;
}

}  // namespace

// prompter_ and clock_ are references, so both objects must outlive the form. FormCreate runs
// here, so every page and widget exists once construction ends.
TForm1::TForm1(Prompter& prompter, const Clock& clock, QWidget* parent)
    : QWizard(parent), prompter_(prompter), clock_(clock) {
    setObjectName("Form1");
    FormCreate();
}

QLineEdit* TForm1::addEdit(QFormLayout* form, const char* name, const QString& label,
                           int maxLength) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    // maxLength limits both typing and pasting; the RFC's 13, for example, is the longest form
    // normalizeRfc accepts.
    edit->setMaxLength(maxLength);
    form->addRow(label, edit);
    // Every keystroke in an identity or address field recomputes the page-1 summary.
    connect(edit, &QLineEdit::textChanged, this, &TForm1::ShowCompanyData);
    return edit;
}

void TForm1::FormCreate() {
    setWindowTitle(q("Asistente de Configuración ") + P);
    setWizardStyle(QWizard::ModernStyle);
    setOption(QWizard::NoBackButtonOnStartPage);
    setButtonText(QWizard::BackButton, q("< &Atras"));
    setButtonText(QWizard::NextButton, q("&Siguiente >"));
    setButtonText(QWizard::FinishButton, q("&Terminar"));
    setButtonText(QWizard::CancelButton, q("Cancelar"));
    // setWindowFlags replaces the whole flag set, so only these hints apply; the fixed-size hint
    // works with setFixedSize at the end.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    // The data folders and the company list; a failure here is reported and
    // the pages still open (the setup reports it again when it runs).
    try {
        // Runs before any page is built, so the folders and the company list exist before a page
        // handler calls the engine.
        prepareProgramFolder();
    } catch (const std::exception& e) {
        prompter_.message(Dedovaz_Idovude, e.what(), MsgIcon::Error);
    }

    // Welcome.
    setPage(WelcomePage,
            newPage("JvWizardWelcomePage1", q("Bienvenido al Asistente de configuración de ") + P,
                    q("El asistente lo guiara paso a paso para realizar la configuración de ") + P +
                        q(", asi como le indicara los requisitos fiscales que requiere para "
                          "iniciar la emisión de facturación electrónica por medios propios. ")));

    // Step 1: identity, fiscal address and VAT zone.
    {
        QWizardPage* page = newPage("JvWizardInteriorPage1", q("Paso 1: Configuración MATRIZ"),
                                    q("Verifique que sus datos fiscales sean correctos"));
        auto* group = new QGroupBox(q("Datos Fiscales"));
        auto* left = new QFormLayout;
        auto* right = new QFormLayout;
        // Identity and street go in the left column and the rest of the address in the right; each
        // addEdit call also stores the field in its member.
        EditRazonSocial = addEdit(left, "EditRazonSocial", q("Razón social:"), 50);
        EditRFC = addEdit(left, "EditRFC", q("RFC:"), 13);
        left->addRow(new QLabel(q("Domicilio Fiscal")));
        EditCalle = addEdit(left, "EditCalle", q("calle"), 200);
        EditNoExterior = addEdit(left, "EditNoExterior", q("noExterior"), 50);
        EditNoInterior = addEdit(left, "EditNoInterior", q("noInterior"), 50);
        EditColonia = addEdit(right, "EditColonia", q("colonia"), 200);
        EditCodigoPostal = addEdit(right, "EditCodigoPostal", q("codigoPostal"), 6);
        EditLocalidad = addEdit(right, "EditLocalidad", q("localidad"), 75);
        EditMunicipio = addEdit(right, "EditMunicipio", q("municipio"), 75);
        EditEstado = addEdit(right, "EditEstado", q("estado"), 75);
        EditPais = addEdit(right, "EditPais", q("país"), 75);
        auto* columns = new QHBoxLayout(group);
        columns->addLayout(left);
        columns->addLayout(right);

        // The summary has a place of its own, four lines high whatever it
        // holds, so the fields above it stay put while the person types.
        LabelResumen = new QLabel;
        LabelResumen->setObjectName("LabelResumen");
        LabelResumen->setTextFormat(Qt::PlainText);
        LabelResumen->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The Ignored horizontal policy lets a long summary line be clipped instead of widening
        // the fixed-size window.
        LabelResumen->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // Four line spacings fit the four lines companySummary produces: razón social, RFC and two
        // address lines. With a 16-pixel line spacing, for example, the label is 4 × 16 + 2 = 66
        // pixels high.
        LabelResumen->setFixedHeight(LabelResumen->fontMetrics().lineSpacing() * 4 + 2);

        RadioButton1 = new QRadioButton(q("Resto del país"));
        RadioButton1->setObjectName("RadioButton1");
        // The two radios share a parent and are auto-exclusive, so values() reads only
        // RadioButton2 to choose the ZonaIva.
        RadioButton1->setChecked(true);
        RadioButton2 = new QRadioButton(q("Frontera"));
        RadioButton2->setObjectName("RadioButton2");
        for (auto* radio : {RadioButton1, RadioButton2}) radio->setToolTip(q(kHintZona));
        auto* zones = new QHBoxLayout;
        zones->addWidget(RadioButton1);
        zones->addWidget(RadioButton2);
        zones->addStretch();

        auto* layout = new QVBoxLayout(page);
        layout->addWidget(group);
        layout->addWidget(LabelResumen);
        layout->addLayout(zones);
        setPage(Page1, page);
    }

    // Step 2: seal files.
    {
        QWizardPage* page = newPage(
            "JvWizardInteriorPage2", q("PASO 2: Sellos de facturación"),
            q("Los sellos de facturación se solicitan usando la aplicación ofical del SAT SOLCEDI. "
              "Misma que puede descargar desde el portal oficial del SAT.\r\n"));
        auto* form = new QFormLayout(page);
        // Builds one read-only path field with its "..." chooser button. The field is filled only
        // by BitBtn2Click or BitBtn3Click, through the member references passed in.
        auto browseRow = [&](const char* editName, const char* buttonName, const char* label,
                             const char* hint, QLineEdit*& edit, QPushButton*& button) {
            edit = new QLineEdit;
            edit->setObjectName(editName);
            showReadOnly(edit);
            edit->setPlaceholderText(q("Elija el archivo con \"...\""));
            edit->setToolTip(q(hint));
            button = new QPushButton(q("..."));
            button->setObjectName(buttonName);
            button->setToolTip(q(kHintBrowse));
            auto* row = new QHBoxLayout;
            row->addWidget(edit);
            row->addWidget(button);
            form->addRow(q(label), row);
        };
        browseRow("Edit1", "BitBtn2", "Sello:",
                  "Muestra la dirección de la ruta donde se localiza el archivo de sello .KEY",
                  Edit1, BitBtn2);
        Edit2 = new QLineEdit;
        Edit2->setObjectName("Edit2");
        // The key password is hidden while typed and reaches checkSealPage and setupCompany
        // exactly as entered.
        Edit2->setEchoMode(QLineEdit::Password);
        Edit2->setToolTip(q("Indique la contraseña del archivo .KEY."));
        form->addRow(q("Contraseña:"), Edit2);
        browseRow("Edit3", "BitBtn3", "Certificado:",
                  "Muestra la dirección de la ruta donde se localiza el archivo de sello .CER",
                  Edit3, BitBtn3);
        Edit4 = new QLineEdit;
        Edit4->setObjectName("Edit4");
        // Filled from the certificate reading in BitBtn3Click; values() does not read it, so the
        // number is for display only.
        showReadOnly(Edit4);
        Edit4->setToolTip(q("Numero de serie del sello de facturación a usar."));
        form->addRow(q("Serie del certificado:"), Edit4);
        DateTimePicker1 = new QDateEdit;
        DateTimePicker1->setObjectName("DateTimePicker1");
        // Shows today's date until a seal certificate is chosen; like Edit4, it is display only
        // and not part of values().
        DateTimePicker1->setReadOnly(true);
        // The quoted dashes are literal, giving year, month and day separated by dashes.
        DateTimePicker1->setDisplayFormat("yyyy'-'MM'-'dd");
        DateTimePicker1->setDate(QDate::currentDate());
        DateTimePicker1->setToolTip(
            q("Fecha de caducidad del sello de facturación a usar,\r\nsi esta esta proxima a "
              "vencer o ya vencio le sugerimos tramite su renovación\r\nante el SAT."));
        form->addRow(q("Caducidad:"), DateTimePicker1);
        connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
        connect(BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
        setPage(Page2, page);
    }

    // Step 3: series and folio range.
    {
        QWizardPage* page = newPage("JvWizardInteriorPage3", q("PASO 3: Timbrado"), QString());
        auto* group = new QGroupBox;
        auto* form = new QFormLayout(group);
        Edit5 = new QLineEdit;
        Edit5->setObjectName("Edit5");
        Edit5->setMaxLength(10);
        // Allows 0 to 10 characters from A–Z and Ñ; pasted text outside that set is refused.
        Edit5->setValidator(
            new QRegularExpressionValidator(QRegularExpression(q("[A-ZÑ]{0,10}")), Edit5));
        Edit5->setToolTip(q("Indique la Serie que solicito si es su caso, deje vacio si no "
                            "solicito\r\nuna serie al SAT"));
        // Key presses in the series field reach eventFilter first, which upper-cases or drops
        // them.
        Edit5->installEventFilter(this);
        form->addRow(q("Serie:"), Edit5);
        auto folioEdit = [&](const char* name, const char* hint) {
            auto* edit = new QLineEdit;
            edit->setObjectName(name);
            edit->setValidator(
                new QRegularExpressionValidator(QRegularExpression("[0-9]{0,12}"), edit));
            edit->setToolTip(q(hint));
            return edit;
        };
        JvValidateEdit1 = folioEdit(
            "JvValidateEdit1",
            "Indique el Folio inicial para facturación electrónica indicado por el SAT");
        JvValidateEdit2 = folioEdit(
            "JvValidateEdit2",
            "Indique el Folio final para facturación electrónica indicado por el SAT");
        form->addRow(q("Timbrado Inicial:"), JvValidateEdit1);
        form->addRow(q("Timbrado Final:"), JvValidateEdit2);
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(group);
        setPage(Page3, page);
    }

    // Step 4: finish.
    {
        QWizardPage* page =
            newPage("JvWizardInteriorPage4", q("PASO 4: Finalizar"),
                    q("Ha finalizado la configuración basica de su sistema ") + P);
        // Marks the page as final, so Finish appears here and validateCurrentPage routes the press
        // to the Finish handler.
        page->setFinalPage(true);
        setPage(Page4, page);
    }

    // currentIdChanged fires after the switch, so pageShown works on the page now on screen.
    connect(this, &QWizard::currentIdChanged, this, &TForm1::pageShown);
    // Cancel closes the form; nothing beyond the folders and the company list
    // has been written.
    QAbstractButton* cancel = button(QWizard::CancelButton);
    // Removes every connection from Cancel to this form, QWizard's own link to reject included, so
    // a click runs only through JvWizard1CancelButtonClick.
    disconnect(cancel, nullptr, this, nullptr);
    connect(cancel, &QAbstractButton::clicked, this, &TForm1::JvWizard1CancelButtonClick);

    setFixedSize(673, 405);
    // Fills the summary once, because no textChanged has fired yet for the empty fields.
    ShowCompanyData();
}

// Reads every field's current text whichever page is showing; the certificate number and expiry
// date are left out. Empty folio fields become 0.
CompanySetup TForm1::values() const {
    CompanySetup d;
    d.rfc = s(EditRFC->text());
    d.razonSocial = s(EditRazonSocial->text());
    d.calle = s(EditCalle->text());
    d.noExterior = s(EditNoExterior->text());
    d.noInterior = s(EditNoInterior->text());
    d.colonia = s(EditColonia->text());
    d.codigoPostal = s(EditCodigoPostal->text());
    d.localidad = s(EditLocalidad->text());
    d.municipio = s(EditMunicipio->text());
    d.estado = s(EditEstado->text());
    d.pais = s(EditPais->text());
    d.zona = RadioButton2->isChecked() ? ZonaIva::Frontera : ZonaIva::RestoDelPais;
    d.archivoKey = s(Edit1->text());
    d.password = s(Edit2->text());
    d.archivoCer = s(Edit3->text());
    d.serie = s(Edit5->text());
    d.folioInicial = JvValidateEdit1->text().toLongLong();
    d.folioFinal = JvValidateEdit2->text().toLongLong();
    return d;
}

// QWizard calls this on Next and on Finish, and false keeps the current page. The welcome page and
// any other id pass.
bool TForm1::validateCurrentPage() {
    switch (currentId()) {
        case Page1: return JvWizardInteriorPage1NextButtonClick();
        case Page2: return JvWizardInteriorPage2NextButtonClick();
        case Page3: return JvWizardInteriorPage3NextButtonClick();
        case Page4: return JvWizardInteriorPage4FinishButtonClick();
        default: return true;
    }
}

void TForm1::pageShown(int id) {
    if (id == Page1) ShowCompanyData();
    if (id == Page2) JvWizardInteriorPage2Page();
    if (id == Page3) JvWizardInteriorPage3Page();
}

void TForm1::ShowCompanyData() {
    // Does nothing until LabelResumen has been created.
    if (!LabelResumen) return;
    QString summary = q(companySummary(values()));
    // companySummary puts CRLF between the address lines; the label wants plain line feeds, so
    // each pair becomes a single break and the text fits the four-line height.
    summary.replace(q("\r\n"), q("\n"));
    LabelResumen->setText(summary);
}

bool TForm1::JvWizardInteriorPage1NextButtonClick() {
    // Only the first fault is shown; once it is fixed, pressing Next again reveals the next one.
    if (auto fault = checkCompanyData(values())) {
        prompter_.message(Dedovaz_Idovude, *fault, MsgIcon::Warning);
        return false;
    }
    return true;
}

void TForm1::JvWizardInteriorPage2Page() {
    // The seal files, password and number chosen before stay when the
    // person comes back to this page.
    BitBtn2->setEnabled(true);
    BitBtn3->setEnabled(true);
}

// The chooser opens in the home folder each time; a cancel leaves the earlier path in place.
void TForm1::BitBtn2Click() {
    auto path = prompter_.chooseFile(Dedovaz_Idovude, "Llave sello (*.key)", false,
                                     s(QDir::homePath()));
    if (path) Edit1->setText(q(*path));
}

void TForm1::BitBtn3Click() {
    auto path = prompter_.chooseFile(Dedovaz_Idovude, "Certificado (*.cer)", false,
                                     s(QDir::homePath()));
    if (!path) return;
    Edit3->setText(q(*path));
    // readCertificate shows its own messages. An empty number clears Edit4, while the date keeps
    // its previous value when no validity end was read.
    CertificateReading reading = readCertificate(*path, prompter_, clock_);
    Edit4->setText(q(reading.number));
    if (reading.caducidad)
        DateTimePicker1->setDate(
            QDate(reading.caducidad->year, reading.caducidad->month, reading.caducidad->day));
}

// Passes the RFC as typed on page 1; checkSealPage shows its own fault, so this handler only
// forwards the verdict.
bool TForm1::JvWizardInteriorPage2NextButtonClick() {
    return checkSealPage(s(Edit1->text()), s(Edit2->text()), s(Edit3->text()), s(EditRFC->text()),
                         prompter_);
}

void TForm1::JvWizardInteriorPage3Page() {
    Edit5->setEnabled(true);
    JvValidateEdit1->setEnabled(true);
    JvValidateEdit2->setEnabled(true);
}

// Works on whole code points: toUcs4 merges a surrogate pair into one value, and key text that is
// not exactly one code point is dropped. For example, 'a' gives "A", 'ñ' gives "Ñ" and '1' gives
// an empty string.
QString TForm1::Edit5KeyPress(const QString& typed) {
    const auto codePoints = typed.toUcs4();
    if (codePoints.size() != 1) return QString();
    auto passed = seriesKey(static_cast<char32_t>(codePoints.front()));
    if (!passed) return QString();
    // &*passed points at the single char32_t held in the optional, read as a string of length 1.
    return QString::fromUcs4(&*passed, 1);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit5 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Editing and moving keys (backspace, arrows, tab) keep their work.
        if (key->key() == Qt::Key_Backspace || text.isEmpty() || text.front() < QChar(0x20))
            return false;
        const QString passed = Edit5KeyPress(text);
        // A dropped key is consumed: returning true keeps it from reaching Edit5.
        if (passed.isEmpty()) return true;
        // When the filter changed the character, for example 'a' to 'A', the new one is inserted
        // directly and the original key is consumed; an unchanged key goes on to Edit5 as normal.
        if (passed != text) {
            Edit5->insert(passed);
            return true;
        }
        return false;
    }
    // Events for any other object get QWizard's normal handling.
    return QWizard::eventFilter(watched, event);
}

bool TForm1::JvWizardInteriorPage3NextButtonClick() {
    // Empty folio fields are read as 0.
    if (auto fault = checkSeries(s(Edit5->text()), JvValidateEdit1->text().toLongLong(),
                                 JvValidateEdit2->text().toLongLong())) {
        prompter_.message(Dedovaz_Idovude, *fault, MsgIcon::Warning);
        return false;
    }
    return true;
}

bool TForm1::JvWizardInteriorPage4FinishButtonClick() {
    // An RFC that normalizeRfc rejects blocks Finish here with no message of its own.
    if (!normalizeRfc(s(EditRFC->text()))) return false;
    // After a failed setup the wizard stays open on this page for another
    // try; the engine has told what went wrong.
    if (!setupCompany(values(), clock_, prompter_)) return false;
    // Set only after setupCompany succeeds, so configured() stays false after a failed or
    // cancelled run.
    configured_ = true;
    prompter_.message(Dedovaz_Idovude, doneMessage(), MsgIcon::Information);
    // The account hint follows the done message and appears only when the program folder has no
    // stamping account.
    if (const auto account = missingAccountMessage())
        prompter_.message(Dedovaz_Idovude, *account, MsgIcon::Information);
    return true;
}

// reject() closes the wizard with a Rejected result and leaves configured_ false.
void TForm1::JvWizard1CancelButtonClick() { reject(); }

}  // namespace travesa::wizard
