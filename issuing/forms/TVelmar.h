#pragma once
// "Velmar": one ERP sale becomes one invoice. The form shows the company's
// offices and series with the stamps left, loads a sale by its id and shows
// it; "Facturar" issues it through the shared issuing pipeline.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QWidget>

#include <memory>

#include "issuing/Pipeline.h"
#include "issuing/Stamping.h"
#include "issuing/VelmarSale.h"

namespace travesa::issuing {

class TVelmar : public QWidget {
    Q_OBJECT
public:
    TVelmar();
    ~TVelmar() override;

    QGroupBox* GroupBox1;
    QLineEdit* Edit1;
    QToolButton* SpeedButton1;
    QGroupBox* GroupBox2;
    QLineEdit *Edit2, *Edit3;
    QTableWidget* ValueListEditor1;
    QGroupBox* GroupBox4;
    QLineEdit *Edit23, *Edit24, *Edit25, *Edit26, *Edit14, *Edit15, *Edit16;
    QCheckBox* CheckBox1;
    QGroupBox* GroupBox5;
    QListWidget* ListBox1;
    QLineEdit *Edit17, *Edit18, *Edit19, *Edit20, *Edit21, *Edit22;
    QCheckBox* CheckBox2;
    QGroupBox* GroupBox6;
    QLineEdit *Edit4, *Edit5;
    QComboBox *ComboBox2, *ComboBox3;
    QGroupBox* GroupBox7;
    QLineEdit *Edit27, *Edit28, *Edit29;
    QListWidget* ListBox2;
    QGroupBox* GroupBox3;
    QComboBox* ComboBox1;
    QPushButton *BitBtn4, *BitBtn5;

    // The stamping service asked for the balance (the program's library
    // unless a test sets another). Null: not asked.
    StampingService* stampingService;

    // Output of an issue: the PDF library, and the program's ticket printer.
    std::unique_ptr<PdfRenderer> renderer;
    std::unique_ptr<TicketPrinter> printer;
    // The result of the last "Facturar".
    const IssueResult& lastIssue() const { return lastIssue_; }

    // The loaded sale and the form's state; null before the first showing.
    VelmarSale* sale() { return sale_.get(); }

    void setEtiquetasDomicilio();
    void loadSeriesTimbres();
    void showTimbresDisponibles();
    void loadPersonalizaciones();
    void clearFormulario();

public slots:
    void FormShow();
    void SpeedButton1Click();
    void ListBox1Click();
    void CheckBox1Click();
    void CheckBox2Click();
    void ComboBox2Change();
    void ComboBox3Change();
    void BitBtn5Click();
    void BitBtn4Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void showSale();
    void showSeries();
    void closingSteps(bool issued, const std::string& email, const std::string& nombre,
                      const std::string& stampedFile);
    IssueResult lastIssue_;
    bool filling_ = false;  // lists being refilled: their change handlers wait
    std::unique_ptr<VelmarSale> sale_;
};

}  // namespace travesa::issuing
