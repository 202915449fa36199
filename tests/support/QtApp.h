#pragma once
// The one QApplication of a test binary, made on first use (offscreen in
// the test environment).
#include <QApplication>

namespace travesa::test {

inline QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "travesa_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* a = QApplication::instance()
                                 ? static_cast<QApplication*>(QApplication::instance())
                                 : new QApplication(argc, argv);
    return *a;
}

}  // namespace travesa::test
