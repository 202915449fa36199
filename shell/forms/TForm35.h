#pragma once
// "Configuraciones Avanzadas": where the company's fiscal regime is changed
// after its first choice.
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QWidget>

namespace travesa::shell {

class TForm35 : public QWidget {
    Q_OBJECT
public:
    TForm35();

    QGroupBox* GroupBox1;  // "Régimen Fiscal"
    QComboBox* ComboBox2;
    QPushButton* Button1;  // "Guardar"

public slots:
    void Button1Click();

private:
    void FormCreate();
};

}  // namespace travesa::shell
