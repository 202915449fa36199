#include "TForm21.h"

#include "FormRegistry.h"
#include "KeyFilterValidator.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <exception>

#include "core/Constants.h"
#include "ui/QtPrompter.h"
#include "core/StringCopyWarnings.h"

namespace travesa::shell {

using namespace clientes;

namespace {
constexpr int kListHeight = 50;
const char* const kTip = "Presione F1 para buscar un cliente registrado";

void setLabelColor(QLabel* label, const QColor& color) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}
}  // namespace

TForm21::TForm21() : catalogue_(*Data, defaultPrompter()) {
    setObjectName("TForm21");
    setWindowTitle("Mis Clientes");
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    QFont f("MS Sans Serif", 8);
    f.setBold(true);
    setFont(f);

    auto* grid = new QGridLayout;
    for (int i = 0; i < kFieldCount; ++i) {
        const EditDef& d = clientes::edits()[i];
        labels[i] = new QLabel(QString::fromUtf8(d.caption), this);
        labels[i]->setObjectName(d.label);
        edits[i] = new QLineEdit(QString::fromUtf8(d.initial), this);
        edits[i]->setObjectName(d.edit);
        edits[i]->setMaxLength(d.maxLength);
        edits[i]->setValidator(new KeyFilterValidator(d.filter, edits[i]));
        edits[i]->installEventFilter(this);
        labels[i]->setBuddy(edits[i]);
    }
    Edit1 = edits[razon];
    Edit2 = edits[rfc];
    Edit7 = edits[cp];
    Edit11 = edits[pais];
    Edit19 = edits[mail];

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    ListBox2 = new QListWidget(this);
    ListBox2->setObjectName("ListBox2");
    for (QListWidget* l : {ListBox1, ListBox2}) {
        l->setFixedHeight(kListHeight);
        l->hide();
    }
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TForm21::ListBox1DblClick);
    connect(ListBox2, &QListWidget::itemDoubleClicked, this, &TForm21::ListBox2DblClick);

    // Name and RFC on the first rows with their match lists under them, the
    // address in two columns below.
    grid->addWidget(labels[razon], 0, 0);
    grid->addWidget(Edit1, 0, 1, 1, 3);
    grid->addWidget(ListBox1, 1, 1, 1, 3);
    grid->addWidget(labels[rfc], 2, 0);
    grid->addWidget(Edit2, 2, 1);
    grid->addWidget(ListBox2, 3, 1);
    int row = 4, col = 0;
    for (int i = direccion; i < kFieldCount; ++i) {
        grid->addWidget(labels[i], row, col);
        grid->addWidget(edits[i], row, col + 1);
        if (col == 0) col = 2;
        else col = 0, ++row;
    }

    ActionToolBar1 = new QToolBar(this);
    ActionToolBar1->setObjectName("ActionToolBar1");
    ActionToolBar1->setOrientation(Qt::Vertical);
    Action1 = ActionToolBar1->addAction("Guardar");
    Action1->setObjectName("Action1");
    Action2 = ActionToolBar1->addAction("Eliminar");
    Action2->setObjectName("Action2");
    Action3 = ActionToolBar1->addAction("Limpiar");
    Action3->setObjectName("Action3");
    connect(Action1, &QAction::triggered, this, &TForm21::Action1Execute);
    connect(Action2, &QAction::triggered, this, &TForm21::Action2Execute);
    connect(Action3, &QAction::triggered, this, &TForm21::Action3Execute);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(ActionToolBar1);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Esc anywhere in the application hides the match lists.
    qApp->installEventFilter(this);
    setValues(initialValues());  // known to the key filters as shown, not typed
    FormCreate();
    centerOnScreen(this);
}

void TForm21::FormCreate() {
    // Balloon tips stand as tooltips.
    Edit1->setToolTip(QString("<b>Razon Social</b><br>") + kTip);
    Edit2->setToolTip(QString("<b>RFC</b><br>") + kTip);
}

Values TForm21::values() const {
    Values v;
    for (int i = 0; i < kFieldCount; ++i) v[i] = edits[i]->text().toStdString();
    return v;
}

void TForm21::setValues(const Values& v) {
    for (int i = 0; i < kFieldCount; ++i)
        KeyFilterValidator::setStored(edits[i], QString::fromStdString(v[i]));
}

bool TForm21::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        (ListBox1->isVisible() || ListBox2->isVisible()))
        ApplicationEvents1ShortCut();
    if (watched == this || !watched->isWidgetType()) return false;
    for (int i = 0; i < kFieldCount; ++i) {
        if (watched != edits[i]) continue;
        const auto f = static_cast<Field>(i);
        switch (event->type()) {
            case QEvent::FocusIn: EditEnter(f); break;
            case QEvent::FocusOut: EditExit(f); break;
            case QEvent::MouseButtonDblClick:
                if (f == razon) Edit1DblClick();
                if (f == rfc) Edit2DblClick();
                break;
            case QEvent::KeyRelease:
                if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
                    if (f == razon) Edit1KeyUp();
                    if (f == rfc) Edit2KeyUp();
                }
                break;
            case QEvent::KeyPress: {
                const int key = static_cast<QKeyEvent*>(event)->key();
                if (f == rfc && (key == Qt::Key_Return || key == Qt::Key_Enter)) Edit2KeyPress();
                break;
            }
            default: break;
        }
    }
    return false;
}

void TForm21::EditEnter(Field f) {
    if (emptiesOnEnter(f)) KeyFilterValidator::setStored(edits[f], {});
}

void TForm21::EditExit(Field f) {
    const std::string now = edits[f]->text().toStdString();
    const std::string shown = textOnLeave(f, now);
    if (shown != now) KeyFilterValidator::setStored(edits[f], QString::fromStdString(shown));
}

void TForm21::showList(QListWidget* list, const std::vector<std::string>& items, bool evenEmpty) {
    if (!evenEmpty) {
        list->clear();
        for (const std::string& s : items) list->addItem(QString::fromStdString(s));
    }
    if (list->count() == 0 && !evenEmpty) {
        list->hide();
        return;
    }
    if (list->count() > 0) list->setCurrentRow(0);
    list->show();
}

void TForm21::Edit1KeyUp() {
    ListBox2->hide();
    showList(ListBox1, catalogue_.searchNames(Edit1->text().toStdString()), false);
}

void TForm21::Edit2KeyUp() {
    ListBox1->hide();
    showList(ListBox2, catalogue_.searchRfcs(Edit2->text().toStdString()), false);
}

void TForm21::Edit1DblClick() { showList(ListBox1, {}, true); }
void TForm21::Edit2DblClick() { showList(ListBox2, {}, true); }

void TForm21::load(const std::optional<Values>& found) {
    if (found) setValues(*found);
}

void TForm21::ListBox1DblClick() {
    ListBox1->hide();
    if (QListWidgetItem* item = ListBox1->currentItem())
        load(catalogue_.loadByName(item->text().toStdString()));
}

void TForm21::ListBox2DblClick() {
    ListBox2->hide();
    if (QListWidgetItem* item = ListBox2->currentItem())
        load(catalogue_.loadByRfc(item->text().toStdString()));
}

void TForm21::Edit2KeyPress() {
    if (Edit2->text().size() >= kRfcLookupLength) load(catalogue_.loadByRfc(Edit2->text().toStdString()));
}

void TForm21::ApplicationEvents1ShortCut() {
    ListBox1->hide();
    ListBox2->hide();
}

void TForm21::Action1Execute() {
    for (QLabel* l : labels) setLabelColor(l, Qt::black);
    Values v = values();
    const auto result = catalogue_.save(v);
    setValues(v);
    if (result.labels.nombre) setLabelColor(labels[razon], QColor(255, 0, 0));
    if (result.labels.rfc) setLabelColor(labels[rfc], QColor(255, 0, 0));
    if (result.labels.pais) setLabelColor(labels[pais], QColor(255, 0, 0));
    if (result.saved != CustomerCatalogue::Saved::Written) return;
    TRAVESA_STRING_COPY_WARNINGS_OFF
    const MsgResult again =
        defaultPrompter().ask(std::string(TituloSistema) + " Clientes",
                              "El cliente ha sido registrado ¿Desea registrar otro?", MsgButtons::YesNo,
                              MsgIcon::Question);
    TRAVESA_STRING_COPY_WARNINGS_ON
    if (again == MsgResult::Yes) setValues(afterSaveAnother());
    else close();
}

void TForm21::Action2Execute() {
    try {
        catalogue_.remove(Edit2->text().toStdString());
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
        return;
    }
    setValues(afterDelete(values()));
}

void TForm21::Action3Execute() {
    if (defaultPrompter().ask("Clientes", "¿Desea borrar los datos?", MsgButtons::YesNo,
                              MsgIcon::Question) != MsgResult::Yes)
        return;
    setValues(afterClear());
}

}  // namespace travesa::shell
