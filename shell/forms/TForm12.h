#pragma once
// "Mi Logo": the company's logo for its documents and the layout
// customisation packs of the PDF library.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>

namespace travesa::shell {

class TForm12 : public QWidget {
    Q_OBJECT
public:
    TForm12();

    QGroupBox* GroupBox1;  // "My Logo"
    QLineEdit* Edit1;      // the bitmap last chosen
    QPushButton* Button1;  // "?"
    QLabel* Label2;
    QGroupBox* GroupBox2;  // the packs
    QComboBox* ComboBox1;
    QPushButton* Button2;  // "Agregar Personalización"
    QTabWidget* PageControl1;
    QListWidget* ListBox1;
    QListWidget* ListBox2;
    QListWidget* ListBox3;
    QListWidget* ListBox4;
    QListWidget* ListBox5;

    // Fills the pack list from the folders present.
    void listPersonalizaciones();

public slots:
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace travesa::shell
