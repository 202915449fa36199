#pragma once
// "Acerca de...": the program, its version, the CFDI version and the memory
// of the machine.
#include <QDialog>
#include <QLabel>

namespace travesa::shell {

class TAboutMe_QXV : public QDialog {
    Q_OBJECT
public:
    TAboutMe_QXV();
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label5;
};

}  // namespace travesa::shell
