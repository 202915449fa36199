/*
 * Builds the modal "Concepto" dialog at fixed positions: a plain-text editor filling most of it,
 * and an "Aceptar" button that accepts the dialog.
 */
#include "TMultiEdit.h"

namespace travesa::issuing {

TMultiEdit::TMultiEdit() {
    setObjectName("TMultiEdit");
    setWindowTitle("Concepto");
    setModal(true);
    resize(400, 220);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(8, 8, 384, 168);
    Button1 = new QPushButton("Aceptar", this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(302, 184, 90, 28);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace travesa::issuing
