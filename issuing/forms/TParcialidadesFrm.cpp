/*
 * Builds the modal instalment dialog from two group boxes at the same place; muestraGrupo shows
 * one and raises it. The payment group can show a list of stored parent invoices, which makes the
 * dialog taller. Double-clicking a parent fills the fields from propuestaParcialidad. The original
 * date is checked on key release in the UUID field, after a pick and on every close, and an
 * invalid date clears the instalment fields as the dialog closes. datos and setDatos exchange the
 * field texts with the invoicing form.
 */
#include "TParcialidadesFrm.h"

#include <QDoubleValidator>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLocale>

#include "company/Data.h"
#include "company/ViewConfig.h"
#include "core/Constants.h"
#include "core/Encoding.h"
#include "core/Format.h"
#include "core/Prompter.h"
#include "ui/Windows.h"

namespace travesa::issuing {

namespace {

// Line edits are 22 pixels high at the given position; the parent owns them.
QLineEdit* edit(QWidget* parent, const char* name, int x, int y, int w) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(x, y, w, 22);
    return e;
}

// The parent owns the label, so no pointer is kept.
void label(QWidget* parent, const QString& text, int x, int y, int w) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, 18);
}

// Fields are read trimmed, so surrounding spaces never reach DatosParcialidades.
std::string text(const QLineEdit* e) { return trim(e->text().toStdString()); }

// The company asks for six decimals in amounts.
bool conPrecision() { return Data && readViewConfig(Data->claveEmpresa).precision; }

}  // namespace

TParcialidadesFrm::TParcialidadesFrm() {
    setObjectName("TParcialidadesFrm");
    setWindowTitle("Parcialidades");
    // Above the invoicing form, which stays on top.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    // The fixed size is 254 by 254 until ajustaTamano makes room for the parent list.
    setFixedSize(254, 254);
    setModal(true);

    GroupBox1 = new QGroupBox("Parcialidades", this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(4, 4, 246, 246);
    label(GroupBox1, QString::fromUtf8("Número total de Parcialidades"), 12, 30, 220);
    JvEdit1 = edit(GroupBox1, "JvEdit1", 12, 52, 100);
    // Instalment counts are whole numbers from 0 to 9999.
    JvEdit1->setValidator(new QIntValidator(0, 9999, JvEdit1));

    GroupBox2 = new QGroupBox("Pago Parcialidad", this);
    GroupBox2->setObjectName("GroupBox2");
    // Same geometry as GroupBox1; only one of the two is visible at a time.
    GroupBox2->setGeometry(4, 4, 246, 246);
    label(GroupBox2, "Folio Fiscal Original", 12, 24, 220);
    Edit2 = edit(GroupBox2, "Edit2", 12, 44, 222);
    // 36 characters is the text length of a UUID.
    Edit2->setMaxLength(36);
    label(GroupBox2, "Parcialidad", 12, 74, 80);
    JvEdit2 = edit(GroupBox2, "JvEdit2", 90, 72, 50);
    JvEdit2->setValidator(new QIntValidator(0, 9999, JvEdit2));
    label(GroupBox2, "de", 148, 74, 20);
    JvEdit3 = edit(GroupBox2, "JvEdit3", 172, 72, 50);
    JvEdit3->setValidator(new QIntValidator(0, 9999, JvEdit3));
    label(GroupBox2, "Monto total Original", 12, 104, 220);
    JvEdit4 = edit(GroupBox2, "JvEdit4", 12, 124, 140);
    // Amounts range from 0 to 1e12 with 2 decimals; muestraMonto switches to 6 when the company
    // asks for them.
    montos_ = new QDoubleValidator(0, 1e12, 2, JvEdit4);
    montos_->setNotation(QDoubleValidator::StandardNotation);
    montos_->setLocale(QLocale::c());  // "." decimals whatever the desktop's language
    JvEdit4->setValidator(montos_);
    label(GroupBox2, "Fecha Original", 12, 154, 220);
    Edit1 = edit(GroupBox2, "Edit1", 12, 174, 160);
    Label7 = new QLabel(QString::fromUtf8("Fecha no válida"), GroupBox2);
    Label7->setObjectName("Label7");
    Label7->setGeometry(12, 202, 200, 18);
    Label7->setStyleSheet("color: red;");
    // Label7 stays hidden until Edit2KeyUp finds the date invalid.
    Label7->hide();
    // Below the fields, in the space the dialog gains while parents are stored.
    padres_ = new QLabel("Facturas con parcialidades", GroupBox2);
    padres_->setGeometry(12, 226, 222, 18);
    ListBox1 = new QListWidget(GroupBox2);
    ListBox1->setObjectName("ListBox1");
    // The list lies below the group's first height of 246 and is visible only once ajustaTamano
    // grows the group.
    ListBox1->setGeometry(12, 246, 222, 112);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TParcialidadesFrm::ListBox1DblClick);

    reinicia();
    Edit1->setText(kFechaParcialidadInicial);
    // The filter reacts to key releases in the UUID field; see eventFilter.
    Edit2->installEventFilter(this);
    muestraGrupo(Parcialidades);
    ui::centerOnScreen(this);
}

void TParcialidadesFrm::muestraGrupo(Grupo g) {
    GroupBox1->setVisible(g == Parcialidades);
    GroupBox2->setVisible(g == PagoParcialidad);
    (g == Parcialidades ? GroupBox1 : GroupBox2)->raise();
    ajustaTamano();
}

// The list takes room only when it has parents to offer: without a store the
// dialog keeps its size.
void TParcialidadesFrm::ajustaTamano() {
    // isHidden reads the group's own flag, so this works before the dialog is shown, when
    // isVisible would be false. The list adds 120 pixels: the group goes from 246 to 366 and the
    // dialog from 254 to 374.
    const bool lista = !GroupBox2->isHidden() && ListBox1->count() > 0;
    padres_->setVisible(lista);
    ListBox1->setVisible(lista);
    GroupBox2->resize(246, lista ? 366 : 246);
    // When the size is already right, the dialog is not centred again, so a shown dialog keeps its
    // position.
    if (size() == QSize(254, lista ? 374 : 254)) return;
    setFixedSize(254, lista ? 374 : 254);
    ui::centerOnScreen(this);
}

void TParcialidadesFrm::cargaPadres() {
    // Reloaded on every show. Without Data or a company folder the list stays empty and the dialog
    // small.
    ListBox1->clear();
    if (Data && !Data->carpetaEmpresa.empty())
        for (const std::string& uuid : padresConParcialidades(Data->claveEmpresa, Data->carpetaEmpresa)) {
            ListBox1->addItem(QString::fromStdString(uuid));
            ListBox1->item(ListBox1->count() - 1)->setToolTip(QString::fromStdString(uuid));  // wider than the list
        }
    ajustaTamano();
}

void TParcialidadesFrm::ListBox1DblClick() {
    // Does nothing without a current item, without Data, or when no proposal comes back. JvEdit1
    // is never touched.
    const QListWidgetItem* item = ListBox1->currentItem();
    if (!item || !Data) return;
    const auto p = propuestaParcialidad(Data->claveEmpresa, Data->carpetaEmpresa, item->text().toStdString());
    if (!p) return;
    Edit2->setText(QString::fromStdString(p->folioFiscalOrig));
    JvEdit3->setText(QString::fromStdString(p->de));
    muestraMonto(p->montoOriginal);
    Edit1->setText(QString::fromStdString(p->fechaOriginal));
    JvEdit2->setText(QString::fromStdString(p->parcialidad));
    Edit2KeyUp();  // the stored date is checked as a typed one
}

// An amount in the decimals the company asks for; text that is no number as it is.
void TParcialidadesFrm::muestraMonto(const std::string& monto) {
    const bool seis = conPrecision();
    // The validator's decimals change too, so typing accepts the precision shown. For example,
    // 12.5 becomes "12.50", or "12.500000" with six decimals.
    montos_->setDecimals(seis ? 6 : 2);
    if (std::optional<double> v = parseDecimal(montoSinFormato(monto)))
        JvEdit4->setText(QString::fromStdString(formatFloat(seis ? "0.000000" : "0.00", *v)));
    else
        JvEdit4->setText(QString::fromStdString(monto));
}

// No checks here; the texts are returned as typed, only trimmed.
DatosParcialidades TParcialidadesFrm::datos() const {
    DatosParcialidades d;
    d.totalParcialidades = text(JvEdit1);
    d.parcialidad = text(JvEdit2);
    d.de = text(JvEdit3);
    d.montoOriginal = text(JvEdit4);
    d.folioFiscalOrig = text(Edit2);
    d.fechaOriginal = text(Edit1);
    return d;
}

// Texts are set as given; the date is checked later, on key release, pick or close.
void TParcialidadesFrm::setDatos(const DatosParcialidades& d) {
    JvEdit1->setText(QString::fromStdString(d.totalParcialidades));
    JvEdit2->setText(QString::fromStdString(d.parcialidad));
    JvEdit3->setText(QString::fromStdString(d.de));
    JvEdit4->setText(QString::fromStdString(d.montoOriginal));
    Edit2->setText(QString::fromStdString(d.folioFiscalOrig));
    Edit1->setText(QString::fromStdString(d.fechaOriginal));
}

void TParcialidadesFrm::reinicia() {
    Edit2->clear();
    Edit1->clear();
    // The four number fields start at "0" rather than empty.
    for (QLineEdit* e : {JvEdit1, JvEdit2, JvEdit3, JvEdit4}) e->setText("0");
}

void TParcialidadesFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// Runs on every show: it reformats the amount to the current precision, restores the default date
// when it is empty, hides an old date warning and reloads the parents.
void TParcialidadesFrm::FormShow() {
    muestraMonto(JvEdit4->text().toStdString());
    if (Edit1->text().isEmpty()) Edit1->setText(kFechaParcialidadInicial);
    Label7->hide();
    cargaPadres();
}

void TParcialidadesFrm::Edit2KeyUp() {
    // Checks the date in Edit1, though it runs on keys in Edit2 and after a pick.
    Label7->setVisible(!fechaParcialidadValida(Edit1->text().toStdString()));
}

bool TParcialidadesFrm::eventFilter(QObject* watched, QEvent* event) {
    // The event is still passed on, so the UUID field receives the key as usual.
    if (watched == Edit2 && event->type() == QEvent::KeyRelease) Edit2KeyUp();
    return QDialog::eventFilter(watched, event);
}

// Accept, reject, Escape and the close button all end here, so FormClose runs before every close.
void TParcialidadesFrm::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TParcialidadesFrm::FormClose() {
    // The date is checked once more on closing: a date typed after the last
    // key in the UUID field must not reach the invoice unchecked.
    if (!GroupBox2->isHidden()) Edit2KeyUp();
    // A valid date leaves every field as it is.
    if (Label7->isHidden()) return;
    // An invalid date clears the UUID and both instalment numbers and resets the date; the total
    // and the instalment count stay. The dialog still closes after the message.
    Edit2->clear();
    JvEdit2->clear();
    JvEdit3->clear();
    Edit1->setText(kFechaParcialidadInicial);
    defaultPrompter().message(TituloSistema, "Fecha no válida", MsgIcon::None);
    Label7->hide();
}

}  // namespace travesa::issuing
