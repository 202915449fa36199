#include "TForm1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>

#include "core/ProgramFolder.h"
#include "ui/Windows.h"

namespace travesa::backup {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
QString q(const char* s) { return QString::fromUtf8(s); }

// The product's mark: its abbreviation over a disc, with the tool's word.
QPixmap logo() {
    QPixmap pm(140, 140);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x5f, 0xa8));
    p.drawEllipse(QRectF(10, 4, 120, 120));
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(34);
    p.setFont(f);
    p.drawText(QRectF(10, 4, 120, 100), Qt::AlignCenter, q(AbreviaturaProducto));
    f.setPixelSize(13);
    p.setFont(f);
    p.drawText(QRectF(10, 62, 120, 40), Qt::AlignCenter, QStringLiteral("BACKUP"));
    return pm;
}
}  // namespace

TForm1::TForm1(Prompter& prompter, const Clock& clock, QWidget* parent)
    : QWidget(parent), engine_(prompter, clock, programFolder()) {
    setObjectName("Form1");
    FormCreate();
}

void TForm1::FormCreate() {
    setWindowTitle(q(Dedovaz_Idovude));
    // A fixed single border with the system menu only.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(529, 299);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setGeometry(8, 8, 160, 150);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(logo());

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(176, 4, 345, 154);

    Label1 = new QLabel(GroupBox1);
    Label1->setObjectName("Label1");
    Label1->setGeometry(12, 14, 320, 44);
    QFont big = Label1->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    Label1->setFont(big);
    Label1->setText(q("Sistema de respaldo: \r\n    ") + q(Dedovaz_Idovude));

    BitBtn1 = new QPushButton(q("Crear"), GroupBox1);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setGeometry(24, 66, 130, 34);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));

    BitBtn2 = new QPushButton(q("Restaurar"), GroupBox1);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setGeometry(190, 66, 130, 34);
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));

    StaticText1 = new QLabel(q("Dirección de respaldo:"), GroupBox1);
    StaticText1->setObjectName("StaticText1");
    StaticText1->setGeometry(12, 110, 325, 36);
    StaticText1->setWordWrap(true);
    StaticText1->setTextInteractionFlags(Qt::TextSelectableByMouse);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(8, 166, 513, 125);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);

    engine_.setLog([this](const std::string& text) { appendLog(text); });
    engine_.setFolderText([this](const std::string& text) { StaticText1->setText(q(text)); });
    ui::centerOnScreen(this, true);
}

void TForm1::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

// The running-program list is built afresh for every check: nothing to free.
void TForm1::FormClose() {}

void TForm1::appendLog(const std::string& text) {
    Memo1->appendPlainText(q(text));
    // The action runs on this thread: let the line show before the next step.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TForm1::startAction() { Memo1->clear(); }

void TForm1::BitBtn1Click() {
    startAction();
    engine_.crear();
}

void TForm1::BitBtn2Click() {
    startAction();
    engine_.restaurar();
}

}  // namespace travesa::backup
