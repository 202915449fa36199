/*
 * Edits the head office ("Matriz") and the branches ("Sucursal") of the open company through an
 * Offices object built over Data and the prompter. The radio buttons choose the kind,
 * cargasucursal lists that kind's aliases in ComboBox1, and muestradatos loads one alias into the
 * edits. fields() and setFields convert between the widgets and OfficeFields. deshabilitar locks
 * the fields, and "Editar" unlocks them. "Guardar" saves and turns the labels of refused fields
 * red, while "Eliminar" removes the selected office. Each time the window is shown, it reloads and
 * locks again.
 */
#include "TForm4.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "FormRegistry.h"
#include "KeyFilterValidator.h"
#include "company/Data.h"
#include "core/Constants.h"

namespace travesa::shell {

namespace {

// Builds a QDate from year, month and day only.
QDate toQDate(const DateTime& d) { return QDate(d.year, d.month, d.day); }
DateTime fromQDate(const QDate& d) { return DateTime{d.year(), d.month(), d.day()}; }
std::string text(const QLineEdit* e) { return e->text().toStdString(); }

}  // namespace

TForm4::TForm4() {
    setObjectName("TForm4");
    setWindowTitle("Matriz - Sucursal");
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    // Dereferences Data, so an open company must be set before the form is built.
    offices_ = std::make_unique<Offices>(*Data, defaultPrompter());

    // A null filter adds no validator, and a width of 0 keeps QLineEdit's default maximum length.
    auto edit = [this](const char* name, keyfilter::Filter filter, int width) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        if (filter) e->setValidator(new KeyFilterValidator(filter, e));
        if (width > 0) e->setMaxLength(width);
        return e;
    };
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName("ComboBox1");
    Edit5 = edit("Edit5", keyfilter::alias, 150);
    Edit18 = edit("Edit18", keyfilter::calle, 200);
    Edit19 = edit("Edit19", keyfilter::numero, 50);
    Edit20 = edit("Edit20", keyfilter::numero, 50);
    Edit21 = edit("Edit21", keyfilter::calle, 200);
    Edit22 = edit("Edit22", keyfilter::digitos, 6);
    Edit1 = edit("Edit1", keyfilter::lugar, 75);
    Edit2 = edit("Edit2", keyfilter::lugar, 75);
    Edit3 = edit("Edit3", keyfilter::lugar, 75);
    Edit4 = edit("Edit4", keyfilter::lugar, 75);
    Edit4->setText("MEXICO");
    Edit15 = edit("Edit15", keyfilter::digitos, 50);
    Edit16 = edit("Edit16", keyfilter::email, 50);
    // The seal, certificate and serial edits are read-only. Only the file choosers and the
    // certificate reader fill them, apart from loaded data.
    Edit12 = edit("Edit12", nullptr, 0);
    Edit12->setReadOnly(true);
    Edit13 = edit("Edit13", nullptr, 0);
    Edit13->setReadOnly(true);
    Edit14 = edit("Edit14", nullptr, 75);
    Edit14->setEchoMode(QLineEdit::Password);
    // Edit11 receives the certificate number read in Button2Click.
    Edit11 = edit("Edit11", nullptr, 20);
    Edit11->setReadOnly(true);
    DateTimePicker1 = new QDateEdit(this);
    DateTimePicker1->setObjectName("DateTimePicker1");
    // The expiry date has no spin buttons and cannot be typed into; it changes only through loaded
    // data, the certificate reader, or a reset to today.
    DateTimePicker1->setDisplayFormat("yyyy'-'MM'-'dd");
    DateTimePicker1->setReadOnly(true);
    DateTimePicker1->setButtonSymbols(QAbstractSpinBox::NoButtons);
    RadioButton1 = new QRadioButton("Matriz", this);
    RadioButton1->setObjectName("RadioButton1");
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton("Sucursal", this);
    RadioButton2->setObjectName("RadioButton2");
    Button1 = new QPushButton("?", this);
    Button1->setObjectName("Button1");
    Button2 = new QPushButton("?", this);
    Button2->setObjectName("Button2");

    ActionToolBar1 = new QToolBar(this);
    ActionToolBar1->setObjectName("ActionToolBar1");
    ActionToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Action1 = ActionToolBar1->addAction("Guardar");
    Action1->setObjectName("Action1");
    Action3 = ActionToolBar1->addAction("&Editar");
    Action3->setObjectName("Action3");
    Action2 = ActionToolBar1->addAction("&Eliminar");
    Action2->setObjectName("Action2");

    auto label = [this](const char* caption, const char* name) {
        auto* l = new QLabel(caption, this);
        l->setObjectName(name);
        return l;
    };
    auto* office = new QGroupBox("Matriz - Sucursal", this);
    auto* og = new QGridLayout(office);
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(RadioButton1);
    kinds->addWidget(RadioButton2);
    kinds->addStretch();
    og->addLayout(kinds, 0, 0, 1, 4);
    auto* aliasBox = new QHBoxLayout;
    aliasBox->addWidget(ComboBox1, 1);
    // ComboBox1 and Edit5 share the alias row. deshabilitar shows only the combo, while
    // BitBtn4Click shows only the edit, and only for a branch.
    aliasBox->addWidget(Edit5, 1);
    QLabel* aliasLabel = label("Alias Sucursal - Matriz", "LabelAlias");
    og->addWidget(aliasLabel, 1, 0);
    og->addLayout(aliasBox, 1, 1, 1, 3);
    og->addWidget(label("Calle", "LabelCalle"), 2, 0);
    og->addWidget(Edit18, 2, 1, 1, 3);
    og->addWidget(label("No. Ext", "LabelNoExt"), 3, 0);
    og->addWidget(Edit19, 3, 1);
    og->addWidget(label("No. Int", "LabelNoInt"), 3, 2);
    og->addWidget(Edit20, 3, 3);
    og->addWidget(label("Colonia", "LabelColonia"), 4, 0);
    og->addWidget(Edit21, 4, 1);
    og->addWidget(label("CP.", "LabelCP"), 4, 2);
    og->addWidget(Edit22, 4, 3);
    og->addWidget(label("Localidad", "LabelLocalidad"), 5, 0);
    og->addWidget(Edit1, 5, 1);
    QLabel* muni = label("Municipio", "LabelMunicipio");
    og->addWidget(muni, 5, 2);
    og->addWidget(Edit2, 5, 3);
    QLabel* edo = label("Estado", "LabelEstado");
    og->addWidget(edo, 6, 0);
    og->addWidget(Edit3, 6, 1);
    QLabel* pais = label("País", "LabelPais");
    og->addWidget(pais, 6, 2);
    og->addWidget(Edit4, 6, 3);
    og->addWidget(label("Teléfono", "LabelTelefono"), 7, 0);
    og->addWidget(Edit15, 7, 1);
    og->addWidget(label("Email", "LabelEmail"), 7, 2);
    og->addWidget(Edit16, 7, 3);

    auto* seals = new QGroupBox("Sellos de Facturación", this);
    auto* sg = new QGridLayout(seals);
    QLabel* sello = label("Sello", "LabelSello");
    sg->addWidget(sello, 0, 0);
    sg->addWidget(Edit12, 0, 1);
    sg->addWidget(Button1, 0, 2);
    QLabel* certi = label("Certificado", "LabelCertificado");
    sg->addWidget(certi, 1, 0);
    sg->addWidget(Edit13, 1, 1);
    sg->addWidget(Button2, 1, 2);
    QLabel* password = label("Password", "LabelPassword");
    sg->addWidget(password, 2, 0);
    sg->addWidget(Edit14, 2, 1, 1, 2);
    QLabel* serie = label("Serie Certificado", "LabelSerieCertificado");
    sg->addWidget(serie, 3, 0);
    sg->addWidget(Edit11, 3, 1, 1, 2);
    sg->addWidget(label("Caducidad", "LabelCaducidad"), 4, 0);
    sg->addWidget(DateTimePicker1, 4, 1, 1, 2);

    // Only these six labels can be turned red. labels_.at throws std::out_of_range for any other
    // OfficeLabel.
    labels_ = {{OfficeLabel::Alias, aliasLabel}, {OfficeLabel::Pais, pais},
               {OfficeLabel::SerieCer, serie},   {OfficeLabel::Sello, sello},
               {OfficeLabel::Certi, certi},      {OfficeLabel::Password, password}};
    // The Municipio and Estado labels are reset before a save, even though labels_ never marks
    // them red.
    plainLabels_ = {aliasLabel, muni, edo, pais, serie, sello, certi, password};

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ActionToolBar1);
    layout->addWidget(office);
    layout->addWidget(seals);

    // The toolbar names do not match the slots: "Guardar" runs BitBtn1Click, "Editar" runs
    // BitBtn4Click, and "Eliminar" runs BitBtn3Click.
    connect(Action1, &QAction::triggered, this, &TForm4::BitBtn1Click);
    connect(Action3, &QAction::triggered, this, &TForm4::BitBtn4Click);
    connect(Action2, &QAction::triggered, this, &TForm4::BitBtn3Click);
    connect(RadioButton1, &QRadioButton::clicked, this, &TForm4::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &TForm4::RadioButton2Click);
    // activated fires only on a user's choice, so the programmatic selection in cargasucursal does
    // not reload data by itself.
    connect(ComboBox1, &QComboBox::activated, this, &TForm4::ComboBox1Change);
    connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm4::Button2Click);

    FormCreate();
    deshabilitar();
    adjustSize();
    centerOnScreen(this);
}

void TForm4::FormCreate() {
    // The picker refuses any date before 1 January 1992.
    DateTimePicker1->setMinimumDate(QDate(1992, 1, 1));
    DateTimePicker1->setDate(toQDate(defaultClock().localNow()));
    // The emisor's address goes in first. Since muestradatos starts from the fields on screen,
    // Matriz values that load() does not set keep that address.
    setAddressFromEmisor();
    cargasucursal(OfficeKind::Matriz);
    muestradatos(kMatriz);
}

void TForm4::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each show runs FormShow, which reloads the data and locks the fields, so unsaved edits are
    // lost when the window is hidden and shown again.
    FormShow();
}

void TForm4::FormShow() {
    cargasucursal(kind());
    // The head office is always loaded by the fixed name kMatriz, and a branch by the combo's
    // trimmed text, which is empty when there are no branches.
    if (kind() == OfficeKind::Matriz)
        muestradatos(kMatriz);
    else
        muestradatos(ComboBox1->currentText().trimmed());
    deshabilitar();
}

OfficeKind TForm4::kind() const {
    return RadioButton2->isChecked() ? OfficeKind::Sucursal : OfficeKind::Matriz;
}

void TForm4::cargasucursal(OfficeKind k) {
    ComboBox1->clear();
    for (const std::string& alias : offices_->list(k)) ComboBox1->addItem(QString::fromStdString(alias));
    // Selects the first alias, or -1 when the list is empty so that currentText() is empty.
    ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
}

// Passes the fields currently on screen to load(), so anything load() leaves alone keeps its shown
// value. setFields never writes Edit5.
void TForm4::muestradatos(const QString& name) {
    OfficeFields f = fields();
    offices_->load(name.toStdString(), f);
    setFields(f);
}

// ComboBox1 and the radio buttons stay enabled, so the person can still pick another office while
// locked.
void TForm4::deshabilitar() {
    Edit5->hide();
    ComboBox1->show();
    for (QWidget* w : editables()) w->setEnabled(false);
    Action1->setEnabled(false);
}

// ComboBox1, the read-only edits and the date picker are left out. The two "?" buttons are what
// change the seal and certificate paths.
QList<QWidget*> TForm4::editables() const {
    return {Edit5,  Edit18, Edit19, Edit20, Edit21, Edit22,  Edit1,   Edit2,
            Edit3,  Edit4,  Edit15, Edit16, Edit14, Button1, Button2};
}

void TForm4::setAddressFromEmisor() {
    OfficeFields f = fields();
    offices_->fillEmisorAddress(f);
    setFields(f);
}

// The emisor address is filled before the head office is loaded, as in FormCreate.
void TForm4::RadioButton1Click() {
    cargasucursal(OfficeKind::Matriz);
    setAddressFromEmisor();
    muestradatos(kMatriz);
    deshabilitar();
}

// Nothing is prefilled for a branch, so fields that load() does not set keep what the previous
// view showed.
void TForm4::RadioButton2Click() {
    cargasucursal(OfficeKind::Sucursal);
    muestradatos(ComboBox1->currentText().trimmed());
    deshabilitar();
}

void TForm4::ComboBox1Change() { muestradatos(ComboBox1->currentText()); }

void TForm4::Button1Click() {
    const auto path = defaultPrompter().chooseFile(
        std::string("Llave de Sello de Facturación ") + TituloSistema,
        "Llave Sello de Facturación (*.key)");
    // A cancelled choice leaves the current path unchanged.
    if (path) Edit12->setText(QString::fromStdString(*path));
}

void TForm4::Button2Click() {
    const auto path = defaultPrompter().chooseFile(
        std::string("Certificado de Sello de Facturación ") + TituloSistema,
        "Certificado de Sello de Facturación (*.cer)");
    if (!path) return;
    Edit13->setText(QString::fromStdString(*path));
    // If the certificate cannot be read, the path is kept, the serial number is cleared, and the
    // expiry date keeps its previous value.
    if (const auto cert = offices_->readCertificate(*path)) {
        Edit11->setText(QString::fromStdString(cert->number));
        DateTimePicker1->setDate(toQDate(cert->caducidad));
    } else {
        Edit11->clear();
    }
}

void TForm4::BitBtn4Click() {
    // Copies the selected alias into Edit5, because setFields never fills Edit5.
    KeyFilterValidator::setStored(Edit5, ComboBox1->currentText());
    for (QWidget* w : editables()) w->setEnabled(true);
    // The head office's alias edit stays disabled and hidden, so its name remains kMatriz. For a
    // branch, the editable alias replaces the combo and the country is reset to "MEXICO".
    if (kind() == OfficeKind::Matriz) {
        Edit5->setEnabled(false);
    } else {
        ComboBox1->hide();
        Edit5->show();
        Edit4->setText("MEXICO");
    }
    Action1->setEnabled(true);
}

void TForm4::BitBtn1Click() {
    // Clears the red marks first, so only the fields refused by this save are marked. The old
    // alias comes from the combo, and the new one travels in fields().
    markLabels({});
    const OfficeSave r = offices_->save(kind(), ComboBox1->currentText().toStdString(), fields());
    markLabels(r.red);
    if (r.result == SaveResult::Failed) return;  // fields stay editable for another try
    // After the reload, the saved alias is selected again. If findText does not find it, the combo
    // stays on its first item.
    const QString alias = kind() == OfficeKind::Matriz ? QString(kMatriz) : Edit5->text().trimmed();
    cargasucursal(kind());
    const int i = ComboBox1->findText(alias);
    if (i >= 0) ComboBox1->setCurrentIndex(i);
    muestradatos(ComboBox1->currentText());
    deshabilitar();
    // Only Saved hides the window. Any other non-Failed result leaves it open with the fields
    // locked.
    if (r.result == SaveResult::Saved) hide();
}

void TForm4::BitBtn3Click() {
    const SaveResult r = offices_->remove(ComboBox1->currentText().toStdString());
    if (r == SaveResult::Failed) return;  // nothing deleted; the window stays as it is
    // Only Saved clears the fields and resets the expiry to today. Every non-Failed result then
    // reloads the list, locks the fields and hides the window.
    if (r == SaveResult::Saved) {
        setFields(OfficeFields{});
        DateTimePicker1->setDate(toQDate(defaultClock().localNow()));
    }
    cargasucursal(kind());
    muestradatos(kind() == OfficeKind::Matriz ? QString(kMatriz) : ComboBox1->currentText().trimmed());
    deshabilitar();
    hide();
}

OfficeFields TForm4::fields() const {
    OfficeFields f;
    f.alias = text(Edit5);
    f.calle = text(Edit18);
    f.noExt = text(Edit19);
    f.noInt = text(Edit20);
    f.colonia = text(Edit21);
    f.cp = text(Edit22);
    f.localidad = text(Edit1);
    f.municipio = text(Edit2);
    f.estado = text(Edit3);
    f.pais = text(Edit4);
    f.telefono = text(Edit15);
    f.email = text(Edit16);
    f.sello = text(Edit12);
    f.certi = text(Edit13);
    f.password = text(Edit14);
    f.serieCer = text(Edit11);
    // The expiry always comes from the picker, so it is never empty in the returned fields.
    f.caducidad = fromQDate(DateTimePicker1->date());
    return f;
}

void TForm4::setFields(const OfficeFields& f) {
    auto set = [](QLineEdit* e, const std::string& v) {
        KeyFilterValidator::setStored(e, QString::fromStdString(v));
    };
    set(Edit18, f.calle);
    set(Edit19, f.noExt);
    set(Edit20, f.noInt);
    set(Edit21, f.colonia);
    set(Edit22, f.cp);
    set(Edit1, f.localidad);
    set(Edit2, f.municipio);
    set(Edit3, f.estado);
    set(Edit4, f.pais);
    set(Edit15, f.telefono);
    set(Edit16, f.email);
    set(Edit12, f.sello);
    set(Edit13, f.certi);
    set(Edit14, f.password);
    set(Edit11, f.serieCer);
    // When the loaded data has no expiry, the picker keeps the date it was showing.
    if (f.caducidad) DateTimePicker1->setDate(toQDate(*f.caducidad));
}

// Every plain label is reset to its default color, then only the labels of the given set turn red.
void TForm4::markLabels(const std::set<OfficeLabel>& red) {
    for (QLabel* l : plainLabels_) l->setStyleSheet({});
    for (OfficeLabel which : red) labels_.at(which)->setStyleSheet("color: red");
}

}  // namespace travesa::shell
