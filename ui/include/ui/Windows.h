#pragma once
// Window placement shared by every Qt program of the suite.
#include <QRect>
#include <QWidget>

namespace travesa::ui {

// The screen's work area (without panels), and placing a window in its
// middle (`wholeScreen`: the middle of the whole screen).
QRect workArea();
void centerOnScreen(QWidget* window, bool wholeScreen = false);

// Moves a top-level window, and shrinks it when it must, so that its frame
// lies inside the work area.
void keepInWorkArea(QWidget* window);

// Places a top-level window so that its frame (title bar and borders, once
// the window manager has given it some) fills `outer`.
void setFrameRect(QWidget* window, const QRect& outer);

}  // namespace travesa::ui
