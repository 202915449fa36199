#include "TForm36.h"

#include <QApplication>
#include <QFormLayout>
#include <QValidator>
#include <QVBoxLayout>

#include <exception>
#include <filesystem>

#include "company/Data.h"
#include "core/Constants.h"
#include "core/Prompter.h"
#include "ui/OpenExternal.h"
#include "ui/QtPrompter.h"
#include "ui/Windows.h"

namespace travesa::rendering {

namespace {

// Whatever is typed or pasted is shown in lower case.
class LowerCase : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toLower();
        return Acceptable;
    }
};

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TForm36::TForm36(QWidget* owner, const std::string& recipient, const std::string& reference,
                 const std::string& cfdPath)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      recipient_(recipient),
      reference_(reference),
      cfdPath_(cfdPath) {
    setObjectName("TForm36");
    setWindowTitle("Enviar por e-mail");
    if (!sender) sender = smtpSender();
    if (!openDocument)
        openDocument = [](const QString& path) { return ui::openPdf(path.toStdString()); };

    ActionMainMenuBar1 = new QMenuBar(this);
    ActionMainMenuBar1->setObjectName("ActionMainMenuBar1");
    Action1 = ActionMainMenuBar1->addAction("&Enviar");
    Action1->setObjectName("Action1");
    Action2 = ActionMainMenuBar1->addAction("&Ver PDF");
    Action2->setObjectName("Action2");
    Action3 = ActionMainMenuBar1->addAction("&Cancelar");
    Action3->setObjectName("Action3");
    connect(Action1, &QAction::triggered, this, &TForm36::Action1Execute);
    connect(Action2, &QAction::triggered, this, &TForm36::Action2Execute);
    connect(Action3, &QAction::triggered, this, &TForm36::Action3Execute);

    GroupBox1 = new QGroupBox("Enviar a:", this);
    GroupBox1->setObjectName("GroupBox1");
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName("Edit1");
    Edit1->setValidator(new LowerCase(Edit1));
    Edit2 = new QLineEdit(GroupBox1);
    Edit2->setObjectName("Edit2");
    Edit5 = new QLineEdit(GroupBox1);
    Edit5->setObjectName("Edit5");
    Edit5->setEchoMode(QLineEdit::Password);
    auto* f1 = new QFormLayout(GroupBox1);
    f1->addRow("Destino:", Edit1);
    f1->addRow("Origen:", Edit2);
    f1->addRow("Pass:", Edit5);

    GroupBox2 = new QGroupBox("Comprobante Fiscal Digital (CFD) a enviar", this);
    GroupBox2->setObjectName("GroupBox2");
    CheckBox1 = new QCheckBox("Formato PDF", GroupBox2);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setChecked(true);
    CheckBox2 = new QCheckBox("Formato XML", GroupBox2);
    CheckBox2->setObjectName("CheckBox2");
    CheckBox2->setChecked(true);
    Edit3 = new QLineEdit(GroupBox2);
    Edit3->setObjectName("Edit3");
    Edit3->setEnabled(false);
    auto* f2 = new QFormLayout(GroupBox2);
    f2->addRow(CheckBox1);
    f2->addRow(CheckBox2);
    f2->addRow("CFD a enviar:", Edit3);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(ActionMainMenuBar1);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2);
    resize(460, sizeHint().height());
    setFixedSize(size());

    openedByInvoice_ = true;
    FormCreate();
    ui::centerOnScreen(this, true);
}

void TForm36::FormCreate() {
    Edit1->setText(q(recipient_).toLower());
    Edit3->setText(q(cfdPath_));
}

void TForm36::Action1Execute() {
    try {
        if (!Data || !Data->hasDatabase()) throw std::runtime_error("No hay una empresa abierta.");
        CorreoFactura form;
        form.destino = Edit1->text().toStdString();
        form.origen = Edit2->text().toStdString();
        form.password = Edit5->text().toStdString();
        form.cfdPath = Edit3->text().toStdString();
        form.pdf = CheckBox1->isChecked();
        form.xml = CheckBox2->isChecked();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct Restore {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        enviarFactura(form, Data->KORVIDB(), Data->Mail, defaultPrompter(), sender);
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
    }
}

void TForm36::Action2Execute() {
    try {
        const std::filesystem::path pdf = pdfDeCfd(Edit3->text().toStdString());
        if (pdf.empty() || !std::filesystem::exists(pdf)) {
            defaultPrompter().message(captionVisor(), kSinPdf, MsgIcon::Error);
            return;
        }
        if (!openDocument(QString::fromStdString(pdf.string())))
            throw std::runtime_error("No se pudo abrir " + pdf.string());
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
    }
}

void TForm36::Action3Execute() { close(); }

}  // namespace travesa::rendering
