#include "TForm14.h"

#include "FormRegistry.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace travesa::shell {

TForm14::TForm14() {
    setObjectName("TForm14");
    setWindowTitle("KORVI2010");
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::gray);
    setPalette(pal);
    setGeometry(workArea());
    lower();
}

bool TForm14::event(QEvent* e) {
    bool handled = QWidget::event(e);
    switch (e->type()) {
        case QEvent::Show:
        case QEvent::WindowActivate:
        case QEvent::Resize:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            lower();
            break;
        default:
            break;
    }
    return handled;
}

}  // namespace travesa::shell
