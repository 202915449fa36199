#include "TAutenticacionF.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "issuing/ErpSettings.h"

namespace travesa::issuing {

TAutenticacionF::TAutenticacionF(QWidget* parent) : QDialog(parent) {
    setObjectName("TAutenticacionF");
    setWindowTitle("Autenticación");
    GroupBox1 = new QGroupBox("Velmar SQL Server", this);
    GroupBox1->setObjectName("GroupBox1");
    JvEdit1 = new QLineEdit(GroupBox1);
    JvEdit1->setObjectName("JvEdit1");
    JvEdit2 = new QLineEdit(GroupBox1);
    JvEdit2->setObjectName("JvEdit2");
    JvEdit2->setEchoMode(QLineEdit::Password);
    JvEdit3 = new QLineEdit(GroupBox1);
    JvEdit3->setObjectName("JvEdit3");
    Memo1 = new QPlainTextEdit(GroupBox1);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setMaximumHeight(70);
    auto* form = new QFormLayout(GroupBox1);
    form->addRow("Nombre de Usuario", JvEdit1);
    form->addRow("Contraseña", JvEdit2);
    form->addRow("Nombre de la Base de Datos", JvEdit3);
    form->addRow("Provider", Memo1);

    BitBtn1 = new QPushButton("Aceptar", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton("Cancelar", this);
    BitBtn2->setObjectName("BitBtn2");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* main = new QVBoxLayout(this);
    main->addWidget(GroupBox1);
    main->addLayout(buttons);

    for (QLineEdit* e : {JvEdit1, JvEdit2, JvEdit3})
        connect(e, &QLineEdit::textChanged, this, &TAutenticacionF::JvEditChange);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TAutenticacionF::setOrigenDatos(const std::string& dsn) {
    origenDatos_ = dsn;
    JvEditChange();
}

std::string TAutenticacionF::connectionString() const {
    return sqlServerConnectionString(origenDatos_, JvEdit1->text().toStdString(), JvEdit2->text().toStdString(),
                                     JvEdit3->text().toStdString());
}

void TAutenticacionF::JvEditChange() {
    // The password is left out of the preview on purpose.
    Memo1->setPlainText(QString::fromStdString("Provider=MSDASQL.1;Persist Security Info=False;Data Source=" +
                                               origenDatos_ + ";User Id=" + JvEdit1->text().toStdString() +
                                               ";Password=;Initial Catalog=" + JvEdit3->text().toStdString()));
}

}  // namespace travesa::issuing
