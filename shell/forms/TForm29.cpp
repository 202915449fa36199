/*
 * Builds the "Reporte ERP" window: a period choice, a filter, grouping boxes, and two lists that
 * move column names between available (ListBox1) and chosen (ListBox2). FormCreate seeds the
 * dates, the year list, the filter values and the default columns. The arrow buttons move items
 * between the lists. request() reads the controls into an ErpRequest, which BitBtn5Click passes to
 * runErpReport along with the shared Data, prompter and clock. At start and after every print
 * attempt, BitBtn6Click puts the default column list back.
 */
#include "TForm29.h"

#include "FormRegistry.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <exception>

#include "company/Data.h"
#include "core/Clock.h"
#include "core/Prompter.h"
#include "ui/QtPrompter.h"

namespace travesa::shell {

namespace {

// The parent takes ownership through Qt's parent-child link, so the button is deleted with the
// form.
QPushButton* button(QWidget* parent, const char* name, const char* text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// Reads the rows top to bottom, so request() gets the chosen columns in the order the person
// placed them in ListBox2.
std::vector<std::string> items(const QListWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
    return out;
}

// Carries over only the year, month and day of the picked date.
DateTime fromQDate(const QDate& d) { return {d.year(), d.month(), d.day()}; }

}  // namespace

TForm29::TForm29() {
    setObjectName("TForm29");
    setWindowTitle("Reporte ERP");
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);

    GroupBox1 = new QGroupBox("Intervalos de tiempo", this);
    GroupBox1->setObjectName("GroupBox1");
    RadioButton1 = new QRadioButton("Fechas Exactas", GroupBox1);
    RadioButton1->setObjectName("RadioButton1");
    RadioButton2 = new QRadioButton("Ejercicio", GroupBox1);
    RadioButton2->setObjectName("RadioButton2");
    RadioButton3 = new QRadioButton("Todo", GroupBox1);
    RadioButton3->setObjectName("RadioButton3");
    RadioButton3->setChecked(true);
    DateTimePicker1 = new QDateEdit(GroupBox1);
    DateTimePicker1->setObjectName("DateTimePicker1");
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat("dd/MM/yyyy");
    DateTimePicker2 = new QDateEdit(GroupBox1);
    DateTimePicker2->setObjectName("DateTimePicker2");
    DateTimePicker2->setCalendarPopup(true);
    DateTimePicker2->setDisplayFormat("dd/MM/yyyy");
    ComboBox3 = new QComboBox(GroupBox1);
    ComboBox3->setObjectName("ComboBox3");
    auto* g1 = new QGridLayout(GroupBox1);
    g1->addWidget(RadioButton1, 0, 0);
    g1->addWidget(new QLabel("De:", GroupBox1), 0, 1);
    g1->addWidget(DateTimePicker1, 0, 2);
    g1->addWidget(new QLabel("Al:", GroupBox1), 0, 3);
    g1->addWidget(DateTimePicker2, 0, 4);
    g1->addWidget(RadioButton2, 1, 0);
    g1->addWidget(ComboBox3, 1, 2);
    g1->addWidget(RadioButton3, 2, 0);

    GroupBox2 = new QGroupBox("Filtros", this);
    GroupBox2->setObjectName("GroupBox2");
    ComboBox1 = new QComboBox(GroupBox2);
    ComboBox1->setObjectName("ComboBox1");
    // These texts are compared literally in ComboBox1Change and request(): only "Sucursales" maps
    // to ErpFilter::Sucursales, and any other text maps to RFC.
    ComboBox1->addItems({"RFC", "Sucursales"});
    ComboBox2 = new QComboBox(GroupBox2);
    ComboBox2->setObjectName("ComboBox2");
    auto* g2 = new QGridLayout(GroupBox2);
    g2->addWidget(new QLabel("Filtrar por:", GroupBox2), 0, 0);
    g2->addWidget(ComboBox1, 0, 1);
    g2->addWidget(new QLabel("Condicion:", GroupBox2), 1, 0);
    g2->addWidget(ComboBox2, 1, 1);

    GroupBox3 = new QGroupBox("Agrupar", this);
    GroupBox3->setObjectName("GroupBox3");
    auto* g3 = new QVBoxLayout(GroupBox3);
    // The pointers to the four member fields let one loop create and assign them. All four boxes
    // are wired to CheckBox1Click, which does not look at which box was clicked.
    QCheckBox** boxes[] = {&CheckBox1, &CheckBox2, &CheckBox3, &CheckBox4};
    const char* texts[] = {"por RFC", "por Sucursal", "por Mes", "por Año"};
    for (int i = 0; i < 4; ++i) {
        *boxes[i] = new QCheckBox(texts[i], GroupBox3);
        (*boxes[i])->setObjectName(QString("CheckBox%1").arg(i + 1));
        g3->addWidget(*boxes[i]);
        connect(*boxes[i], &QCheckBox::clicked, this, &TForm29::CheckBox1Click);
    }

    GroupBox4 = new QGroupBox("Datos", this);
    GroupBox4->setObjectName("GroupBox4");
    ListBox1 = new QListWidget(GroupBox4);
    ListBox1->setObjectName("ListBox1");
    ListBox2 = new QListWidget(GroupBox4);
    ListBox2->setObjectName("ListBox2");
    BitBtn1 = button(GroupBox4, "BitBtn1", "<<");
    BitBtn2 = button(GroupBox4, "BitBtn2", "<");
    BitBtn3 = button(GroupBox4, "BitBtn3", ">");
    BitBtn4 = button(GroupBox4, "BitBtn4", ">>");
    auto* arrows = new QVBoxLayout;
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4}) arrows->addWidget(b);
    auto* g4 = new QHBoxLayout(GroupBox4);
    g4->addWidget(ListBox1);
    g4->addLayout(arrows);
    g4->addWidget(ListBox2);

    BitBtn5 = button(this, "BitBtn5", "Imprimir PDF");
    BitBtn6 = button(this, "BitBtn6", "Borrar Datos");
    connect(BitBtn1, &QPushButton::clicked, this, &TForm29::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm29::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm29::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm29::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TForm29::BitBtn5Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TForm29::BitBtn6Click);

    auto* top = new QHBoxLayout;
    top->addWidget(GroupBox1);
    top->addWidget(GroupBox2);
    auto* middle = new QHBoxLayout;
    middle->addWidget(GroupBox3);
    // The stretch factor of 1 gives the two column lists the spare width.
    middle->addWidget(GroupBox4, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BitBtn5);
    bottom->addWidget(BitBtn6);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle);
    layout->addLayout(bottom);
    resize(680, 419);

    // FormCreate runs before ComboBox1's change signal is connected, so its setCurrentIndex(0)
    // does not call ComboBox1Change; FormCreate loads the RFC values itself.
    FormCreate();
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TForm29::ComboBox1Change);
    centerOnScreen(this);
}

void TForm29::FormCreate() {
    // A single clock reading feeds both pickers and the year list.
    const DateTime now = defaultClock().localNow();
    const QDate today(now.year, now.month, now.day);
    DateTimePicker1->setDate(today);
    DateTimePicker2->setDate(today);
    // Lists years from 2009 up to the current year, and always at least through 2021. In 2025 that
    // gives 2009 to 2025 (17 items); a clock year of 2015 would give 2009 to 2021.
    for (int y = 2009; y <= std::max(now.year, 2021); ++y) ComboBox3->addItem(QString::number(y));
    ComboBox3->setCurrentText(QString::number(now.year));
    ComboBox1->setCurrentIndex(0);
    fillFilter(ErpFilter::RFC);
    // Fills ListBox1 with the default columns and empties ListBox2.
    BitBtn6Click();
}

void TForm29::fillFilter(ErpFilter filter) {
    // Clearing first means a missing Data or a thrown error never leaves the values of the other
    // filter behind. Values added before an exception stay in the list.
    ComboBox2->clear();
    if (!Data) return;
    try {
        for (const std::string& v : erpFilterValues(*Data, filter)) ComboBox2->addItem(QString::fromStdString(v));
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
    }
    // request() sends an empty filterValue for index 0, so the first value listed never becomes a
    // filter.
    ComboBox2->setCurrentIndex(0);
}

void TForm29::ComboBox1Change() {
    fillFilter(ComboBox1->currentText() == "Sucursales" ? ErpFilter::Sucursales : ErpFilter::RFC);
}

// Adds kNFact to the available list only when neither list already holds it, so repeated clicks
// never duplicate it. Unticking a box does not remove it.
void TForm29::CheckBox1Click() {
    const QString nfact = kNFact;
    if (ListBox1->findItems(nfact, Qt::MatchExactly).isEmpty() && ListBox2->findItems(nfact, Qt::MatchExactly).isEmpty())
        ListBox1->addItem(nfact);
}

// "<<" does not move the chosen columns back. It rebuilds both lists from defaultErpColumns(),
// which drops any entry that a grouping box added.
void TForm29::BitBtn1Click() { BitBtn6Click(); }

void TForm29::BitBtn2Click() {
    // takeItem removes the current row from ListBox2 and addItem appends that same item to
    // ListBox1. With no current item, nothing moves.
    if (QListWidgetItem* item = ListBox2->currentItem()) ListBox1->addItem(ListBox2->takeItem(ListBox2->row(item)));
}

void TForm29::BitBtn3Click() {
    if (QListWidgetItem* item = ListBox1->currentItem()) ListBox2->addItem(ListBox1->takeItem(ListBox1->row(item)));
}

void TForm29::BitBtn4Click() {
    // ListBox2 is emptied before the move, so columns chosen earlier are deleted rather than kept.
    // All of ListBox1 then moves across in its order.
    ListBox2->clear();
    while (ListBox1->count() > 0) ListBox2->addItem(ListBox1->takeItem(0));
}

void TForm29::BitBtn6Click() {
    ListBox2->clear();
    ListBox1->clear();
    for (const std::string& c : defaultErpColumns()) ListBox1->addItem(QString::fromStdString(c));
}

ErpRequest TForm29::request() const {
    ErpRequest r;
    r.columns = items(ListBox2);
    r.mode = RadioButton1->isChecked() ? ErpMode::FechasExactas
             : RadioButton2->isChecked() ? ErpMode::Ejercicio
                                         : ErpMode::Todo;
    // Both dates are sent whatever the mode; runErpReport decides whether to use them.
    r.from = fromQDate(DateTimePicker1->date());
    r.to = fromQDate(DateTimePicker2->date());
    // Converts the selected year's text to an int, e.g. "2023" becomes 2023. With no year
    // selected, ejercicio is 0.
    r.ejercicio = ComboBox3->currentIndex() >= 0 ? ComboBox3->currentText().toInt() : 0;
    r.filter = ComboBox1->currentText() == "Sucursales" ? ErpFilter::Sucursales : ErpFilter::RFC;
    // Index 0 and no selection (-1) both yield an empty filter value.
    r.filterValue = ComboBox2->currentIndex() > 0 ? ComboBox2->currentText().toStdString() : "";
    r.porRfc = CheckBox1->isChecked();
    r.porSucursal = CheckBox2->isChecked();
    r.porMes = CheckBox3->isChecked();
    r.porAnio = CheckBox4->isChecked();
    return r;
}

// Without Data nothing runs, but the lists are still reset. A result from runErpReport is shown
// through its string(), and errors go to the standard error dialog. Because BitBtn6Click always
// runs last, the chosen columns are cleared after every attempt, whether it succeeded or failed.
void TForm29::BitBtn5Click() {
    if (Data) {
        try {
            if (const auto pdf = runErpReport(*Data, defaultPrompter(), defaultClock(), request()))
                showPdfPreview(pdf->string());
        } catch (const std::exception& e) {
            ui::showStandardError(e.what());
        }
    }
    BitBtn6Click();
}

}  // namespace travesa::shell
