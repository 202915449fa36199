#pragma once
// Window placement shared by every Qt program of the suite.
#include <QRect>
#include <QWidget>

namespace travesa::ui {

// The screen's work area (without panels), and placing a window in its
// middle (`wholeScreen`: the middle of the whole screen).
QRect workArea();
void centerOnScreen(QWidget* window, bool wholeScreen = false);

}  // namespace travesa::ui
