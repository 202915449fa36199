#include "ui/Windows.h"

#include <QGuiApplication>
#include <QScreen>

namespace travesa::ui {

QRect workArea() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void centerOnScreen(QWidget* window, bool wholeScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = wholeScreen ? screen->geometry() : screen->availableGeometry();
    window->move(area.center() - window->rect().center());
}

void setFrameRect(QWidget* window, const QRect& outer) {
    const QRect frame = window->frameGeometry(), inner = window->geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                           frame.right() - inner.right(), frame.bottom() - inner.bottom());
    window->setGeometry(outer.marginsRemoved(margins));
}

}  // namespace travesa::ui
