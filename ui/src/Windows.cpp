#include "ui/Windows.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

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

void keepInWorkArea(QWidget* window) {
    const QRect area = workArea();
    const int frameW = window->frameGeometry().width() - window->width();
    const int frameH = window->frameGeometry().height() - window->height();
    const int w = std::max(window->minimumWidth(), std::min(window->width(), area.width() - frameW));
    const int h = std::max(window->minimumHeight(), std::min(window->height(), area.height() - frameH));
    if (w != window->width() || h != window->height()) window->resize(w, h);
    const QRect frame = window->frameGeometry();
    // move() places the frame's corner of a top-level window.
    const int x = std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - frame.width()));
    const int y = std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
    if (x != frame.left() || y != frame.top()) window->move(x, y);
}

void setFrameRect(QWidget* window, const QRect& outer) {
    const QRect frame = window->frameGeometry(), inner = window->geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                           frame.right() - inner.right(), frame.bottom() - inner.bottom());
    window->setGeometry(outer.marginsRemoved(margins));
}

}  // namespace travesa::ui
