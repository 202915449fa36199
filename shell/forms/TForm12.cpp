#include "TForm12.h"

#include "FormRegistry.h"

#include <QGridLayout>
#include <QShowEvent>
#include <QVBoxLayout>

#include "company/Data.h"
#include "core/Constants.h"
#include "shell/Personalizacion.h"
#include "core/StringCopyWarnings.h"

namespace travesa::shell {

TForm12::TForm12() {
    setObjectName("TForm12");
    setWindowTitle("Mi Logo");
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);

    GroupBox1 = new QGroupBox("My Logo", this);
    GroupBox1->setObjectName("GroupBox1");
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName("Edit1");
    Edit1->setReadOnly(true);
    Button1 = new QPushButton("?", GroupBox1);
    Button1->setObjectName("Button1");
    Label2 = new QLabel("Imagen en formato bmp de maximo\n200 x 90 pixels", GroupBox1);
    Label2->setObjectName("Label2");
    auto* logo = new QGridLayout(GroupBox1);
    logo->addWidget(new QLabel("Cargar Logo", GroupBox1), 0, 0);
    logo->addWidget(Edit1, 0, 1);
    logo->addWidget(Button1, 0, 2);
    logo->addWidget(Label2, 1, 1);
    connect(Button1, &QPushButton::clicked, this, &TForm12::Button1Click);

    GroupBox2 = new QGroupBox(QString::fromUtf8("Personalización Velmar ODBC Access/SQL"), this);
    GroupBox2->setObjectName("GroupBox2");
    ComboBox1 = new QComboBox(GroupBox2);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->setMinimumWidth(200);
    Button2 = new QPushButton(QString::fromUtf8("Agregar Personalización"), GroupBox2);
    Button2->setObjectName("Button2");
    connect(Button2, &QPushButton::clicked, this, &TForm12::Button2Click);
    PageControl1 = new QTabWidget(GroupBox2);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setMinimumWidth(500);  // the five tabs side by side
    auto tab = [this](const char* title, const char* list) {
        auto* page = new QWidget(PageControl1);
        auto* box = new QVBoxLayout(page);
        box->addWidget(new QLabel("Id's", page));
        auto* l = new QListWidget(page);
        l->setObjectName(list);
        box->addWidget(l);
        PageControl1->addTab(page, QString::fromUtf8(title));
        return l;
    };
    ListBox1 = tab("Campos Adicionales", "ListBox1");
    ListBox2 = tab("Etiquetas", "ListBox2");
    ListBox4 = tab("Leyendas", "ListBox4");
    ListBox3 = tab("Firmas", "ListBox3");
    ListBox5 = tab("Imagenes", "ListBox5");
    auto* packs = new QGridLayout(GroupBox2);
    packs->addWidget(new QLabel("Personalizaciones", GroupBox2), 0, 0);
    packs->addWidget(ComboBox1, 0, 1);
    packs->addWidget(Button2, 0, 2);
    packs->addWidget(PageControl1, 1, 0, 1, 3);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    centerOnScreen(this);
}

void TForm12::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) listPersonalizaciones();
}

void TForm12::listPersonalizaciones() {
    ComboBox1->clear();
    for (const std::string& pack : listPacks()) ComboBox1->addItem(QString::fromStdString(pack));
    ListBox1->clear();
}

void TForm12::Button1Click() {
    Prompter& prompter = defaultPrompter();
    TRAVESA_STRING_COPY_WARNINGS_OFF
    const auto file = prompter.chooseFile(std::string("Seleccione su Logo ") + TituloSistema,
                                          "Mapa de bits (*.bmp)");
    TRAVESA_STRING_COPY_WARNINGS_ON
    if (!file) return;
    Edit1->setText(QString::fromStdString(*file));
    saveLogo(Data->claveEmpresa, *file, prompter);
}

void TForm12::Button2Click() {
    Prompter& prompter = defaultPrompter();
    const auto folder = prompter.chooseFolder("Seleccione la carpeta de la personalización");
    if (folder && importPack(*folder, prompter) == ImportResult::Imported)
        for (QListWidget* l : {ListBox1, ListBox2, ListBox3, ListBox4, ListBox5}) l->clear();
    listPersonalizaciones();
}

}  // namespace travesa::shell
