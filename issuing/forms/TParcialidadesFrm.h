#pragma once
// "Parcialidades": the instalment data of the SAE invoicing form. Two groups
// share one place; the invoicing form brings the one it needs to the front,
// shows the dialog modally and reads its fields afterwards.
#include <QDialog>
#include <QDoubleValidator>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "issuing/Parcialidades.h"

namespace travesa::issuing {

class TParcialidadesFrm : public QDialog {
    Q_OBJECT
public:
    TParcialidadesFrm();

    QGroupBox* GroupBox1;  // "Parcialidades"
    QLineEdit* JvEdit1;    // number of instalments
    QGroupBox* GroupBox2;  // "Pago Parcialidad"
    QLineEdit* Edit2;      // original UUID
    QLineEdit* JvEdit2;    // this instalment
    QLineEdit* JvEdit3;    // of
    QLineEdit* JvEdit4;    // original total
    QLineEdit* Edit1;      // original date
    QLabel* Label7;        // "Fecha no válida"
    QListWidget* ListBox1; // the stored parent invoices' UUIDs; shown when there are any

    enum Grupo { Parcialidades = 1, PagoParcialidad = 2 };
    void muestraGrupo(Grupo g);

    // The fields as the invoicing form reads them (trimmed), and back.
    DatosParcialidades datos() const;
    void setDatos(const DatosParcialidades& d);
    // Empty UUID and date, the four numbers "0".
    void reinicia();

public slots:
    void FormShow();
    void FormClose();
    void Edit2KeyUp();
    // The picked parent's instalments, total and date, and the next instalment.
    void ListBox1DblClick();

    // Closing checks the date (FormClose) whatever closes the dialog.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cargaPadres();
    void ajustaTamano();
    void muestraMonto(const std::string& monto);

    QDoubleValidator* montos_;  // JvEdit4: two or six decimals
    QLabel* padres_;            // the list's caption
};

}  // namespace travesa::issuing
