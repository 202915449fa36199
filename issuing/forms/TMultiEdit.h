#pragma once
// "Concepto": the concept editor. Created at start; no form of the program
// opens it (the manual invoice it served is not part of this program).
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

namespace travesa::issuing {

class TMultiEdit : public QDialog {
    Q_OBJECT
public:
    TMultiEdit();
    QPlainTextEdit* Memo1;
    QPushButton* Button1;  // "Aceptar"
};

}  // namespace travesa::issuing
