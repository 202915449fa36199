#pragma once
// "MiniPrinters": how invoices are printed as receipt tickets.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QWidget>

namespace travesa::shell {

class TForm26 : public QWidget {
    Q_OBJECT
public:
    TForm26();

    QToolBar* acttb1;
    QAction* Action1;  // "&Guardar"
    QAction* Action2;  // "&Cancelar"
    QGroupBox* GroupBox1;
    QRadioButton* RadioButton1;  // "Impresión Directa ESC/POS"
    QRadioButton* RadioButton2;  // "Impresión con Driver"
    QLineEdit* Edit1;            // port
    QCheckBox* CheckBox1;        // "Imprimir Siempre Factura Ticket"
    QLineEdit* Edit2;            // "Interlineado"
    QLabel* Label1;
    QPushButton* BitBtn1;  // "Acpetar"
    QPushButton* BitBtn2;  // "Cancelar"

public slots:
    void Action1Execute();
    void Action2Execute();
    void BitBtn1Click();
    void BitBtn2Click();

private:
    void FormCreate();
};

}  // namespace travesa::shell
