#include "CatalogueFileForm.h"

#include "FormRegistry.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace travesa::shell {

CatalogueFileForm::CatalogueFileForm(const char* name, const QString& caption, const QString& label1,
                                     QAction*& first, const char* firstName, QAction*& second,
                                     const char* secondName) {
    setObjectName(name);
    setWindowTitle(caption);
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);

    ActionMainMenuBar1 = new QToolBar(this);
    ActionMainMenuBar1->setObjectName("ActionMainMenuBar1");
    first = ActionMainMenuBar1->addAction("Articulos");
    first->setObjectName(firstName);
    second = ActionMainMenuBar1->addAction("Clientes");
    second->setObjectName(secondName);

    Label2 = new QLabel("Separador", this);
    Label2->setObjectName("Label2");
    Edit1 = new QLineEdit(",", this);
    Edit1->setObjectName("Edit1");
    Edit1->setMaxLength(1);
    CheckBox1 = new QCheckBox("o TAB", this);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setLayoutDirection(Qt::RightToLeft);  // caption left of the box
    CheckBox1->setChecked(true);
    connect(CheckBox1, &QCheckBox::toggled, this, &CatalogueFileForm::CheckBox1Click);
    Label1 = new QLabel(label1, this);
    Label1->setObjectName("Label1");
    StaticText1 = new QLabel(this);
    StaticText1->setObjectName("StaticText1");
    StaticText1->setMinimumWidth(320);
    StaticText1->setWordWrap(true);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setValue(0);

    auto* sepRow = new QHBoxLayout;
    sepRow->addWidget(Label2);
    sepRow->addWidget(Edit1);
    sepRow->addWidget(CheckBox1);
    sepRow->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(ActionMainMenuBar1);
    layout->addLayout(sepRow);
    layout->addWidget(Label1);
    layout->addWidget(StaticText1);
    layout->addWidget(ProgressBar1);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    CheckBox1Click();
    centerOnScreen(this);
}

void CatalogueFileForm::CheckBox1Click() { Edit1->setEnabled(!CheckBox1->isChecked()); }
void CatalogueFileForm::CheckBox1Exit() { CheckBox1Click(); }

archivos::Progress CatalogueFileForm::progress() {
    return {[this](const std::string& s) {
                StaticText1->setText(QString::fromStdString(s));
                StaticText1->repaint();
            },
            [this](int m) { ProgressBar1->setRange(0, std::max(m, 0)); },
            [this](int p) { ProgressBar1->setValue(p); }};
}

void CatalogueFileForm::run(bool import, archivos::Catalogo what) {
    const std::string sep = Edit1->text().toStdString();
    archivos::run(import ? archivos::Sentido::Importar : archivos::Sentido::Exportar, what,
                  CheckBox1->isChecked(), sep, *Data, defaultPrompter(), progress());
}

}  // namespace travesa::shell
