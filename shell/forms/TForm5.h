#pragma once
// "Tipo de Cambio": the sale and purchase rates of the US dollar and the euro
// for the whole installation.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QWidget>

namespace travesa::shell {

class TForm5 : public QWidget {
    Q_OBJECT
public:
    TForm5();

    QToolBar* ToolBar1;
    QAction* Action1;  // "&Guardar"
    QAction* Action2;  // "&Cancelar"
    QLineEdit* Edit1;  // USD sale
    QLineEdit* Edit2;  // USD purchase
    QLineEdit* Edit3;  // EUR sale
    QLineEdit* Edit4;  // EUR purchase
    QPushButton* BitBtn1;  // "Aceptar"
    QPushButton* BitBtn2;  // "Cancelar"

public slots:
    void Edit2Enter(QLineEdit* edit);
    void Edit2Exit(QLineEdit* edit);
    void Action1Execute();
    void Action2Execute();
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
};

}  // namespace travesa::shell
