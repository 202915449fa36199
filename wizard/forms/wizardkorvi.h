#pragma once
// The configuration wizard's window: a welcome page and four steps (identity
// and VAT zone, seal files, series and folios, finish). The handlers gather
// the pages' values and call the setup engine.
#include <QWizard>

#include "core/Clock.h"
#include "core/Prompter.h"
#include "wizard/Setup.h"

class QDateEdit;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace travesa::wizard {

class TForm1 : public QWizard {
    Q_OBJECT
public:
    enum PageId { WelcomePage, Page1, Page2, Page3, Page4 };

    TForm1(Prompter& prompter, const Clock& clock, QWidget* parent = nullptr);

    // The values the pages hold now.
    CompanySetup values() const;
    // True once "Terminar" has set the company up.
    bool configured() const { return configured_; }

    bool validateCurrentPage() override;

public Q_SLOTS:
    void FormCreate();
    void ShowCompanyData();
    bool JvWizardInteriorPage1NextButtonClick();
    void JvWizardInteriorPage2Page();
    void BitBtn2Click();
    void BitBtn3Click();
    bool JvWizardInteriorPage2NextButtonClick();
    void JvWizardInteriorPage3Page();
    // The character a typed key becomes in the series field; empty when the
    // key is dropped.
    QString Edit5KeyPress(const QString& typed);
    bool JvWizardInteriorPage3NextButtonClick();
    bool JvWizardInteriorPage4FinishButtonClick();
    void JvWizard1CancelButtonClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pageShown(int id);
    QLineEdit* addEdit(QFormLayout* form, const char* name, const QString& label,
                       int maxLength);

    Prompter& prompter_;
    const Clock& clock_;
    bool configured_ = false;

    // Page 1
    QLineEdit *EditRazonSocial{}, *EditRFC{}, *EditCalle{}, *EditNoExterior{}, *EditNoInterior{},
        *EditColonia{}, *EditCodigoPostal{}, *EditLocalidad{}, *EditMunicipio{}, *EditEstado{},
        *EditPais{};
    QLabel* LabelResumen{};
    QRadioButton *RadioButton1{}, *RadioButton2{};
    // Page 2
    QLineEdit *Edit1{}, *Edit2{}, *Edit3{}, *Edit4{};
    QDateEdit* DateTimePicker1{};
    QPushButton *BitBtn2{}, *BitBtn3{};
    // Page 3
    QLineEdit *Edit5{}, *JvValidateEdit1{}, *JvValidateEdit2{};
};

}  // namespace travesa::wizard
