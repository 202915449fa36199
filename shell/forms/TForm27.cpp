#include "TForm27.h"

#include "FormRegistry.h"
#include "KeyFilterValidator.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <exception>

#include "shell/UserAdmin.h"
#include "ui/QtPrompter.h"

namespace travesa::shell {

namespace {

struct BoxDef {
    Permiso flag;
    const char* name;
    const char* caption;
};

// In the order of the grid, row by row.
constexpr BoxDef kGrid[] = {
    {Permiso::printers, "CheckBox2", "Printers"},       {Permiso::Matriz, "CheckBox6", "Matriz "},
    {Permiso::reportesat, "CheckBox5", "Reporte Sat"},  {Permiso::recibo, "CheckBox8", "Recibos"},
    {Permiso::importar, "CheckBox10", "Importar"},      {Permiso::folios, "CheckBox4", "Folios"},
    {Permiso::reporteerp, "checkbox22", "Reporte ERP"}, {Permiso::facturar, "CheckBox7", "Facturar"},
    {Permiso::contabilidad, "CheckBox14", "Contabilidad"},
    {Permiso::foliosagregar, "CheckBox11", "Agregar Folios"},
    {Permiso::visor, "CheckBox12", "Visor"},            {Permiso::factvelmar, "CheckBox21", "F. Velmar"},
    {Permiso::divisas, "CheckBox3", "Divisas"},         {Permiso::avanzadas, "CheckBox19", "Avanzada"},
    {Permiso::graficos, "CheckBox17", "Graficos"},      {Permiso::buzon, "CheckBox13", "Buzon"},
    {Permiso::clientes, "CheckBox16", "Clientes"},      {Permiso::usuarios, "CheckBox18", "Usuarios"},
    {Permiso::coi, "CheckBox15", "Exportar COI"},       {Permiso::cancel, "CheckBox1", "Cancelar"},
    {Permiso::exportar, "CheckBox9", "Exportar"},       {Permiso::velmar, "CheckBox20", "Velmar"},
    {Permiso::cxc, "CheckBox23", "CxC"},                {Permiso::micolor, "CheckBox24", "Mi Color"},
};

}  // namespace

TForm27::TForm27() {
    setObjectName("TForm27");
    setWindowTitle("Mis Usuarios");
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    QFont f("MS Sans Serif", 8);
    f.setBold(true);
    setFont(f);

    GroupBox1 = new QGroupBox("Agregar", this);
    GroupBox1->setObjectName("GroupBox1");
    Label1 = new QLabel("Usuario", GroupBox1);
    Label1->setObjectName("Label1");
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName("Edit1");
    Edit1->setMaxLength(usuarios::kUserWidth);
    Label2 = new QLabel(QString::fromUtf8("Contraseña"), GroupBox1);
    Label2->setObjectName("Label2");
    Edit2 = new QLineEdit(GroupBox1);
    Edit2->setObjectName("Edit2");
    Edit2->setMaxLength(usuarios::kPasswordWidth);
    Edit2->setEchoMode(QLineEdit::Password);
    for (QLineEdit* e : {Edit1, Edit2}) e->setValidator(new KeyFilterValidator(usuarios::claveKey, e));
    Label3 = new QLabel("Tipo", GroupBox1);
    Label3->setObjectName("Label3");
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->addItems({"Administrador", "Usuario Normal"});
    connect(ComboBox1, &QComboBox::activated, this, &TForm27::ComboBox1Change);
    auto* g1 = new QGridLayout(GroupBox1);
    g1->addWidget(Label1, 0, 0);
    g1->addWidget(Edit1, 0, 1);
    g1->addWidget(Label2, 1, 0);
    g1->addWidget(Edit2, 1, 1);
    g1->addWidget(Label3, 2, 0);
    g1->addWidget(ComboBox1, 2, 1);

    GroupBox2 = new QGroupBox("Usuarios Agregados", this);
    GroupBox2->setObjectName("GroupBox2");
    ListBox1 = new QListWidget(GroupBox2);
    ListBox1->setObjectName("ListBox1");
    connect(ListBox1, &QListWidget::itemClicked, this, &TForm27::ListBox1Click);
    SpeedButton1 = new QToolButton(GroupBox2);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setText("-");
    SpeedButton1->setToolTip("Eliminar usuarios");
    SpeedButton2 = new QToolButton(GroupBox2);
    SpeedButton2->setObjectName("SpeedButton2");
    SpeedButton2->setText("+");
    SpeedButton2->setToolTip("Agregar Usuarios");
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm27::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TForm27::SpeedButton2Click);
    auto* g2 = new QVBoxLayout(GroupBox2);
    g2->addWidget(ListBox1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SpeedButton2);
    buttons->addWidget(SpeedButton1);
    g2->addLayout(buttons);

    GroupBox3 = new QGroupBox("Permisos", this);
    GroupBox3->setObjectName("GroupBox3");
    auto* g3 = new QGridLayout(GroupBox3);
    int i = 0;
    for (const BoxDef& b : kGrid) {
        auto* box = new QCheckBox(b.caption, GroupBox3);
        box->setObjectName(b.name);
        connect(box, &QCheckBox::clicked, this, &TForm27::CheckBox2Click);
        boxes[static_cast<int>(b.flag)] = box;
        g3->addWidget(box, i / 4, i % 4);
        ++i;
    }

    auto* top = new QHBoxLayout;
    top->addWidget(GroupBox1);
    top->addWidget(GroupBox2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(GroupBox3);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    FormCreate();
    centerOnScreen(this, true);
}

void TForm27::FormCreate() { listaUsuarios(); }

Permisos TForm27::flags() const {
    Permisos p{};
    for (int i = 0; i < kPermisoCount; ++i) p[i] = boxes[i]->isChecked();
    return p;
}

void TForm27::listaUsuarios() {
    ComboBox1->setCurrentIndex(usuarios::UsuarioNormal);
    ListBox1->clear();
    for (const std::string& u : usuarios::listUsers(*Data)) ListBox1->addItem(QString::fromStdString(u));
    if (ListBox1->count() > 0) ListBox1->setCurrentRow(0);
}

void TForm27::cargaUsuario(const QString& entry) {
    if (auto p = usuarios::loadFlags(*Data, entry.toStdString()))
        for (int i = 0; i < kPermisoCount; ++i) boxes[i]->setChecked((*p)[i]);
    CheckBox2Click();
}

void TForm27::ListBox1Click() {
    if (QListWidgetItem* item = ListBox1->currentItem()) cargaUsuario(item->text());
}

void TForm27::ComboBox1Change() {
    const Permisos p = usuarios::preset(ComboBox1->currentIndex());
    for (int i = 0; i < kPermisoCount; ++i) boxes[i]->setChecked(p[i]);
    CheckBox2Click();
}

void TForm27::CheckBox2Click() {
    const Permisos p = flags();
    anyTicked_ = std::any_of(p.begin(), p.end(), [](bool b) { return b; });
}

void TForm27::SpeedButton2Click() {
    try {
        usuarios::addUser(*Data, defaultPrompter(), Edit1->text().toStdString(), Edit2->text().toStdString(),
                          ComboBox1->currentIndex(), flags());
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
    }
    listaUsuarios();
}

void TForm27::SpeedButton1Click() {
    QListWidgetItem* item = ListBox1->currentItem();
    if (!item) return;
    try {
        usuarios::removeUser(*Data, item->text().toStdString());
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
    }
    listaUsuarios();
}

}  // namespace travesa::shell
