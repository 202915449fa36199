// Window placement: a window ends inside the screen's work area, shrunk when
// it is larger than the area.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "support/QtApp.h"
#include "ui/Windows.h"

using namespace travesa;

TEST(WindowsTest, KeepInWorkAreaMovesAndShrinksTheWindow) {
    test::qtApp();
    const QRect area = ui::workArea();
    struct Case {
        const char* name;
        QRect start;
    } cases[] = {
        {"PastTheRightAndBottom", QRect(area.right() - 50, area.bottom() - 50, 200, 150)},
        {"AboveAndLeft", QRect(area.left() - 300, area.top() - 300, 200, 150)},
        {"LargerThanTheArea", QRect(area.left() + 10, area.top() + 10, area.width() + 400, area.height() + 300)},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.setGeometry(c.start);
        window.show();
        QApplication::processEvents();
        ui::keepInWorkArea(&window);
        EXPECT_TRUE(area.contains(window.frameGeometry())) << c.name;
    }
    // One that fits stays where it is.
    QWidget window;
    window.setGeometry(area.left() + 20, area.top() + 30, 100, 80);
    window.show();
    QApplication::processEvents();
    const QRect before = window.frameGeometry();
    ui::keepInWorkArea(&window);
    EXPECT_EQ(window.frameGeometry(), before);
}
