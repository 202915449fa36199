/*
 * Splash screen that shows the product name and version over a painted gradient. A single-shot
 * timer, started from FormCreate during construction, closes it after three seconds. Because the
 * widget is deleted on close, its destructor then shows the TForm18 instance when one exists.
 */
#include "TForm6.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

#include "FormRegistry.h"
#include "TForm18.h"
#include "core/Constants.h"
#include "company/UpdateCheck.h"

namespace travesa::shell {

std::string getVersionPrograma() { return getVersion(); }

TForm6::TForm6() {
    setObjectName("TForm6");
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The chooser is shown from the destructor, so without deletion on close the close() in
    // Timer1Timer would only hide the splash and the chooser would never appear.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(519, 320);

    Label1 = new QLabel("Travesa Velmar", this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(32, 150, 455, 50);
    QFont big = Label1->font();
    big.setPointSize(26);
    big.setBold(true);
    Label1->setFont(big);
    Label1->setStyleSheet("color: white;");

    Label2 = new QLabel(this);
    Label2->setObjectName("Label2");
    Label2->setGeometry(34, 270, 300, 24);
    Label2->setStyleSheet("color: white;");

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(3000);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TForm6::Timer1Timer);

    FormCreate();
    centerOnScreen(this, true);
}

void TForm6::FormCreate() {
    setWindowOpacity(1.0);
    setWindowTitle(NombreProducto);
    Label2->setText(QString::fromUtf8("Versión: ") + QString::fromStdString(getVersionPrograma()));
    // The countdown starts inside the constructor, before the splash is even shown.
    Timer1->start();
}

void TForm6::Timer1Timer() {
    Timer1->stop();
    close();  // released once closed; its destruction shows the chooser
}

TForm6::~TForm6() {
    // When no TForm18 instance is registered, closing the splash shows nothing.
    if (TForm18* chooser = GlobalForm<TForm18>::instance()) chooser->show();
}

void TForm6::paintEvent(QPaintEvent*) {
    // The backdrop picture, drawn so it fills the window at any size.
    QPainter p(this);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0.0, QColor(18, 52, 86));
    g.setColorAt(1.0, QColor(36, 120, 140));
    p.fillRect(rect(), g);
    p.setPen(QColor(255, 255, 255, 60));
    // Starting at x = -height lets lines that begin left of the window still cross its left side:
    // at 519 x 320 the start runs from -320 to 508 in steps of 24.
    for (int x = -height(); x < width(); x += 24) p.drawLine(x, height(), x + height(), 0);
    p.setPen(QColor(255, 255, 255, 200));
    QFont f = font();
    f.setPointSize(11);
    p.setFont(f);
    // This line sits between Label1, which covers y 150 to 200, and Label2, which starts at y 270.
    p.drawText(QRect(34, 205, 450, 24), Qt::AlignLeft, "Factura electrónica CFDI");
}

}  // namespace travesa::shell
