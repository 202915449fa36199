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

}  // namespace travesa::ui
