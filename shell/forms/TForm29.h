#pragma once
// "Reporte ERP": the issued documents over a period, filtered, listed or
// grouped, in the columns the person picks.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include "shell/ErpReport.h"

namespace travesa::shell {

class TForm29 : public QWidget {
    Q_OBJECT
public:
    TForm29();

    QGroupBox* GroupBox1;  // "Intervalos de tiempo"
    QRadioButton* RadioButton1;  // "Fechas Exactas"
    QRadioButton* RadioButton2;  // "Ejercicio"
    QRadioButton* RadioButton3;  // "Todo"
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QComboBox* ComboBox3;  // years
    QGroupBox* GroupBox2;  // "Filtros"
    QComboBox* ComboBox1;  // "RFC", "Sucursales"
    QComboBox* ComboBox2;  // the filter's values
    QGroupBox* GroupBox3;  // "Agrupar"
    QCheckBox* CheckBox1;  // "por RFC"
    QCheckBox* CheckBox2;  // "por Sucursal"
    QCheckBox* CheckBox3;  // "por Mes"
    QCheckBox* CheckBox4;  // "por Año"
    QGroupBox* GroupBox4;  // "Datos"
    QListWidget* ListBox1;  // available columns
    QListWidget* ListBox2;  // chosen columns
    QPushButton* BitBtn1;   // "<<"
    QPushButton* BitBtn2;   // "<"
    QPushButton* BitBtn3;   // ">"
    QPushButton* BitBtn4;   // ">>"
    QPushButton* BitBtn5;   // "Imprimir PDF"
    QPushButton* BitBtn6;   // "Borrar Datos"

    // What the form's settings ask for.
    ErpRequest request() const;

public slots:
    void ComboBox1Change();
    void CheckBox1Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();

private:
    void FormCreate();
    void fillFilter(ErpFilter filter);
};

}  // namespace travesa::shell
