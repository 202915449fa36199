#pragma once
// "Régimen Fiscal": asks for the company's fiscal regime when it has none,
// stores it in RegimenFiscal.ini and then opens the main forms.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <string>

namespace travesa::shell {

class TRegimenFiscalFrm : public QWidget {
    Q_OBJECT
public:
    TRegimenFiscalFrm();

    QLabel* Label1;
    QComboBox* ComboBox1;
    QLabel* Label2;
    QLabel* Label3;
    QPushButton* Button1;  // "Continuar"

    void saveRegimen(const std::string& regimen);
    void openMainForm();

public slots:
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void FormClose();
    bool shown_ = false;  // only a dialog that was shown opens the main forms
};

}  // namespace travesa::shell
