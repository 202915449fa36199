#pragma once
// "Facturación Velmar": one SAE 3.0 document becomes one invoice or credit
// note. This form loads the document, its receiver and the payment data;
// the engine (FacturacionSae) does the work.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "issuing/FacturacionSae.h"
#include "issuing/Pipeline.h"

namespace travesa {
class TData;
}

namespace travesa::issuing {

class TFacturacionKORVI : public QWidget {
    Q_OBJECT
public:
    explicit TFacturacionKORVI(TData& data, Prompter& prompter = defaultPrompter(),
                               const Clock& clock = defaultClock());
    ~TFacturacionKORVI() override;

    // Creates the form for the main bar, shows it, or shows nothing when the
    // company has no ERP settings (the message says so).
    static void abre();
    // Shows a dialog modally (tests answer it without a window).
    static std::function<int(QDialog*)> ejecutaDialogo;

    // Opening; false when the form must close without being shown.
    bool FormCreate();
    bool creado() const { return creado_; }
    FacturacionSae& engine() { return *sae_; }

    // GroupBox1 "Cliente"
    QComboBox* ComboBox1;
    QPushButton* BitBtn2;
    QLineEdit* Edit1;
    QLabel* StaticText1;
    QCheckBox* CheckBox6;
    // GroupBox2 "Datos de Venta"
    QLineEdit* Edit2;
    QPushButton* BitBtn1;
    QComboBox* ComboBox7;
    QCheckBox* CheckBox1;
    QLineEdit* Edit3;
    QCheckBox* CheckBox2;
    QLineEdit* Edit4;
    QPushButton* Button1;
    QComboBox* ComboBox4;
    QLineEdit* Edit5;
    // GroupBox6 "Forma de Pago"
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    // GroupBox3 "Detalle de venta"
    QTableWidget* StringGrid1;
    // GroupBox4 "Totales"
    QLabel* Label9;   // Sub-Total
    QLabel* Label13;  // Descuento
    QLabel* Label11;  // IEPS
    QLabel* Label10;  // IVA
    QLabel* Label12;  // TOTAL
    QLabel* Label21;
    QLabel* Label22;
    QLabel* Label23;
    // GroupBox5 "Timbrado"
    QComboBox* ComboBox3;
    QComboBox* ComboBox5;
    QPushButton* BitBtn4;  // "Facturar"
    QPushButton* BitBtn5;  // "Borrar Datos"
    QPlainTextEdit* Memo1;

    // Output of an issue: the program's renderer and ticket printer; the
    // stamping service (tests set their own; null: the stamping library).
    std::unique_ptr<PdfRenderer> renderer;
    std::unique_ptr<TicketPrinter> printer;
    StampingService* stampingService = nullptr;
    const IssueResult& lastIssue() const { return lastIssue_; }

    // Ticket settings of printers.ini.
    bool imprimeSiempre = false;
    int modoTicket = 1;
    std::string puertoTicket = "LPT1";

    void clearFormulario();
    void loadSeries();
    void clearReceptor();
    void getSucu();

public slots:
    void FormShow();
    void FormClose();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void ComboBox7Change();
    void ComboBox5Change();
    void CheckBox1Click();
    void CheckBox2Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void Button1Click();
    void ComboBox1Enter();
    void StringGrid1DrawCell();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ComboBox1KeyPress(QKeyEvent* event);  // true: handled here
    void cargaSucursales();
    void listaSeries(int tipo);
    void muestraDetalle();
    void muestraVenta();
    CategoriaSae categoria() const;
    bool buscaReceptor();  // BitBtn2Click's look-up; false when nobody was found

    TData& data_;
    Prompter& prompter_;
    const Clock& clock_;
    std::unique_ptr<FacturacionSae> sae_;
    bool creado_ = false;
    IssueResult lastIssue_;
};

}  // namespace travesa::issuing
