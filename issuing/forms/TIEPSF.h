#pragma once
// "IEPS": the fuel price calculator. Created at start, it writes IEPSG.ini
// when the file is missing; no form of the program opens it.
#include <QDialog>
#include <QListWidget>

namespace travesa::issuing {

class TIEPSF : public QDialog {
    Q_OBJECT
public:
    TIEPSF();
    QListWidget* ListBox1;  // the lines of IEPSG.ini
};

}  // namespace travesa::issuing
