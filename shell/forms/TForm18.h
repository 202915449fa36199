#pragma once
// The company chooser "Mis Empresas": lists the companies, and on "Entrar"
// creates the data module, opens the chosen company, checks the stamps each
// of its series still has and opens the main forms.
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace travesa {
class Database;
class StampingService;
}  // namespace travesa

namespace travesa::shell {

class TForm18 : public QWidget {
    Q_OBJECT
public:
    TForm18();
    ~TForm18() override;

    QLabel* Label1;
    QComboBox* ComboBox1;
    QPushButton* BitBtn1;  // "Entrar"
    QPushButton* BitBtn5;  // "Salir"
    QListWidget* ListBox1; // series work list, never shown

    void cargaEmpresas();
    void checaTR();
    void AbrirMain();

    // The stamping service asked for balances; the stamping library's when
    // none is set.
    static void useStampingService(StampingService* service);

public slots:
    void BitBtn1Click();
    void BitBtn5Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;  // Enter presses "Entrar"

private:
    void FormCreate();
    void fitEntries();

    QLabel* banner_ = nullptr;
    std::unique_ptr<Database> session_;  // the company list, open for the whole run
    bool damaged_ = false;               // Travesa.db is damaged: restore, not the wizard
};

// Ends the program (the main loop returns). Tests replace it.
void endApplication();
void setEndApplication(std::function<void()> end);

}  // namespace travesa::shell
