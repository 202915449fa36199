#pragma once
// "Velmar ODBC": where the company's ERP data live and which SQL reads them.
// The person picks a source kind, tests the connection, types and tests one
// query per kind of data, and saves it all in the company's ODBC.ini.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QWidget>

#include <functional>
#include <map>
#include <string>

#include "core/Odbc.h"
#include "issuing/ErpSettings.h"

namespace travesa::issuing {

class TAutenticacionF;

class TKORVIVelmar : public QWidget {
    Q_OBJECT
public:
    TKORVIVelmar();

    QTabWidget* PageControl1;
    QComboBox* ComboBox1;
    QLabel* Label2;
    QLineEdit* Edit2;
    QPushButton* Button1;
    QGroupBox* GroupBox15;
    QLineEdit* edit1;
    QPushButton* BitBtn15;  // opens the folder dialog of edit1
    QSpinBox* JvSpinEdit1;
    QPushButton* BitBtn14;
    QPushButton* BitBtn9;
    QTableWidget* StringGrid1;
    std::map<std::string, QPlainTextEdit*> memos;   // "Memo1".."Memo17"
    std::map<std::string, QPushButton*> buttons;     // the "Ejecutar" buttons

    // Runs the authentication dialog; true when accepted. Tests replace it.
    std::function<bool(TAutenticacionF&)> runAutenticacion;

    // The steps that enabled pages (for the tests).
    int step() const { return step_; }
    const ErpTestProgress& progress() const { return progress_; }

    // Shows the rows of a test query.
    void showResultadoConsulta(const OdbcResult& result);

public slots:
    void FormCreate();
    void ComboBox1Change();
    void Button1Click();
    void BitBtn9Click();
    void BitBtn14Click();
    void BitBtn15Click();
    void EjecutarClick();  // every query-test button
    void SeguirClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void enableStep(int step);
    void testQuery(const ErpTestButton& b);
    ErpKind kind() const;
    std::string clave() const;

    std::string conexion_;          // the settings connection's current text
    std::string sqlServerConexion_; // built by this form's SQL Server test
    ErpTestProgress progress_;
    int step_ = 0;
};

}  // namespace travesa::issuing
