#pragma once
// "Du Vozuv ADU": renders a stored invoice of a chosen month to PDF again, or
// any CFDI file with a chosen layout and backgrounds file. One global
// instance, opened from the main bar's "CFD Viewer".
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QWidget>

#include <string>

#include "core/Clock.h"
#include "core/XmlDocument.h"
#include "rendering/StoredInvoices.h"

namespace travesa::rendering {

class TForm37 : public QWidget {
    Q_OBJECT
public:
    explicit TForm37(const Clock& clock = defaultClock());

    QMenuBar* ActionMainMenuBar1;
    QAction* Action2;  // "Crear PDF"
    QAction* Action3;  // "&Cancelar"
    QGroupBox* GroupBox1;
    QDateEdit* DateTimePicker1;  // "Fecha:", MM/yyyy
    QComboBox* ComboBox1;        // "CFD:"
    QLineEdit* Edit3;            // "CFD a crear en PDF:"
    QPushButton* Button1;
    QLineEdit* Edit1;            // "Template a usar"
    QPushButton* Button2;
    QLineEdit* Edit2;            // "Formato a usar"
    QPushButton* Button3;

    // Dialog titles, set when the form is created.
    std::string OpenDialog1Title, OpenDialog2Title, OpenDialog3Title, SaveDialog1Title;

    void CadenaOriginalTimbrado(const std::string& xmlText);

public slots:
    void FormCreate();
    void DateTimePicker1Change();
    void DateTimePicker1CloseUp();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Action2Execute();
    void Action3Execute();

private:
    ViewerCompany company() const;
    void fillList(int month, int year);
    void setPickerToday();
    void crearPdfDeItem();
    void crearPdfConFormato();

    const Clock& clock_;
    XmlDocument XMLDocument1;
};

}  // namespace travesa::rendering
