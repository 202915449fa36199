/*
 * Lets the person edit the sale and purchase rates of the US dollar and the euro, and saves them.
 * The constructor builds four fields, each starting at "0.0", then FormCreate loads any stored
 * rates into them. The form's eventFilter watches every field: when the person moves into a field
 * it is emptied, and when they leave it the text is replaced by whatever rateFieldOnExit returns.
 * Guardar and Aceptar both send the four texts to saveDivisas and report the outcome, while both
 * cancel controls close the form without writing anything.
 */
#include "TForm5.h"

#include "FormRegistry.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <exception>

#include "core/Constants.h"
#include "shell/Divisas.h"
#include "ui/KeyFilters.h"
#include "ui/QtPrompter.h"

namespace travesa::shell {

namespace {

// A focus change that comes from the person moving between fields, not from
// another window or a message box coming and going.
bool movedByPerson(const QFocusEvent* event) {
    // Focus moved by the program with setFocus() carries OtherFocusReason, so it counts here just
    // like tabbing or clicking.
    return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
}

}  // namespace

TForm5::TForm5() {
    setObjectName("TForm5");
    setWindowTitle("Tipo de Cambio");
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    Action1 = ToolBar1->addAction("&Guardar");
    Action1->setObjectName("Action1");
    Action2 = ToolBar1->addAction("&Cancelar");
    Action2->setObjectName("Action2");
    connect(Action1, &QAction::triggered, this, &TForm5::Action1Execute);
    connect(Action2, &QAction::triggered, this, &TForm5::Action2Execute);

    // A single filter object, owned by the form, serves as the validator of all four edits, and
    // isRateText decides which text it accepts.
    auto* filter = new ui::TextFilter(isRateText, this);
    // The form installs itself as each edit's event filter, so that focus changes in the edit
    // reach TForm5::eventFilter.
    auto field = [this, filter](const char* name) {
        auto* edit = new QLineEdit("0.0", this);
        edit->setObjectName(name);
        edit->setValidator(filter);
        edit->installEventFilter(this);
        return edit;
    };
    Edit1 = field("Edit1");
    Edit2 = field("Edit2");
    Edit3 = field("Edit3");
    Edit4 = field("Edit4");
    // The sale field goes in grid row 0 and the purchase field in row 1; adding an edit to the
    // grid moves it into the box.
    auto group = [this](const char* title, QLineEdit* venta, QLineEdit* compra) {
        auto* box = new QGroupBox(title, this);
        auto* grid = new QGridLayout(box);
        grid->addWidget(new QLabel("Precio de Venta", box), 0, 0);
        grid->addWidget(venta, 0, 1);
        grid->addWidget(new QLabel("Precio de Compra", box), 1, 0);
        grid->addWidget(compra, 1, 1);
        return box;
    };

    BitBtn1 = new QPushButton("Aceptar", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = new QPushButton("Cancelar", this);
    BitBtn2->setObjectName("BitBtn2");
    connect(BitBtn1, &QPushButton::clicked, this, &TForm5::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm5::BitBtn2Click);
    QHBoxLayout* buttons = ui::setDialogButtons(this, BitBtn1, BitBtn2);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(ToolBar1);
    layout->addWidget(group("Dolar Estadounidense USD", Edit1, Edit2));
    layout->addWidget(group("Euro EUR", Edit3, Edit4));
    layout->addLayout(buttons);
    // Opening with the focus in a field would empty it at once.
    BitBtn1->setFocus();
    // Tab moves from USD sale to USD purchase, then EUR sale, EUR purchase, and on to the two
    // buttons.
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, Edit4);
    setTabOrder(Edit4, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    // This runs only once the edits exist, and it overwrites their "0.0" defaults when stored
    // rates are found.
    FormCreate();
    centerOnScreen(this);
}

void TForm5::FormCreate() {
    // Without a divisas file all four fields keep "0.0".
    if (!divisasFileExists()) return;
    // Each edit reads its own named slot, so the layout of the file's entries does not depend on
    // the order of the fields.
    const RateTexts rates = readDivisas();
    Edit1->setText(QString::fromStdString(rates[VentaUSD]));
    Edit2->setText(QString::fromStdString(rates[CompraUSD]));
    Edit3->setText(QString::fromStdString(rates[VentaEUR]));
    Edit4->setText(QString::fromStdString(rates[CompraEUR]));
}

bool TForm5::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // The filter handles any of the four edits, not only Edit2, and a focus change from a window
    // or popup leaves the field untouched.
    if (edit && event->type() == QEvent::FocusIn && movedByPerson(static_cast<QFocusEvent*>(event)))
        Edit2Enter(edit);
    else if (edit && event->type() == QEvent::FocusOut && movedByPerson(static_cast<QFocusEvent*>(event)))
        Edit2Exit(edit);
    // The event is always passed on, so the edit still handles the focus change itself.
    return QWidget::eventFilter(watched, event);
}

void TForm5::Edit2Enter(QLineEdit* edit) { edit->clear(); }

void TForm5::Edit2Exit(QLineEdit* edit) {
    // A field cleared on entry and left empty also gets whatever rateFieldOnExit returns for empty
    // text.
    edit->setText(QString::fromStdString(rateFieldOnExit(edit->text().toStdString())));
}

void TForm5::Action1Execute() {
    try {
        // The texts go exactly as they stand, USD sale first and EUR purchase last.
        saveDivisas({Edit1->text().toStdString(), Edit2->text().toStdString(),
                     Edit3->text().toStdString(), Edit4->text().toStdString()});
    } catch (const std::exception& e) {
        // After a failed save the form stays open with the typed values, and no confirmation is
        // shown.
        ui::showStandardError(e.what());
        return;
    }
    // The form stays open after a successful save too; only the cancel controls close it.
    defaultPrompter().message(std::string(TituloSistema) + " Divisas", "Configuración Guardada",
                              MsgIcon::Warning);
}

void TForm5::Action2Execute() { close(); }

// Aceptar behaves exactly like Guardar.
void TForm5::BitBtn1Click() { Action1Execute(); }

void TForm5::BitBtn2Click() { close(); }

}  // namespace travesa::shell
