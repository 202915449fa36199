#pragma once
// "Configuración Velmar TXT": the source folder and the switches of the
// automatic invoicing of TXT sale files. Created when the program starts and
// kept until it ends; closing it only hides it. The engine (VelmarTxt) runs
// the cycle; the main bar's poll drives it.
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include <memory>

#include "issuing/Pipeline.h"
#include "issuing/VelmarTxt.h"

namespace travesa::issuing {

class TVelmarTXTForma : public QWidget {
    Q_OBJECT
public:
    explicit TVelmarTXTForma(Prompter& prompter = defaultPrompter(), const Clock& clock = defaultClock());
    ~TVelmarTXTForma() override;

    QLineEdit* Edit1;         // "Carpeta Origen" (read-only)
    QPushButton* SpeedButton1;
    QCheckBox* CheckBox1;     // "Activar facturación automática"
    QCheckBox* CheckBox2;     // generation alert
    QCheckBox* CheckBox3;     // print alert
    QCheckBox* CheckBox4;     // export
    QLineEdit* Edit2;         // "Delimitador"
    QCheckBox* CheckBox5;     // detail
    QCheckBox* CheckBox6;     // "Guardar Configuración" (not visible)
    QPlainTextEdit* Memo1;    // the pending names
    QPlainTextEdit* Memo2;    // the text of the file in hand

    VelmarTxt& engine() { return txt_; }
    bool automatico() const { return txt_.automatico(); }

    // The main bar's poll: list the folder, then run one cycle.
    void listArchivosTXT();
    void iniciaCiclo();

    // Output of an issue: the program's renderer, the stamping library and
    // (null) the program's ticket printer; tests set their own, or a whole
    // issuing step.
    std::unique_ptr<PdfRenderer> renderer;
    std::unique_ptr<TicketPrinter> printer;
    StampingService* stampingService = nullptr;
    EmisorTxt* emisor = nullptr;

public slots:
    void FormShow();
    void FormClose();
    void SpeedButton1Click();
    void CheckBox1Click();
    void CheckBox4Click();
    void CheckBox5Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Inicializa();
    void muestraEstado();  // the engine's switch, list and text on the controls

    Prompter& prompter_;
    const Clock& clock_;
    VelmarTxt txt_;
};

}  // namespace travesa::issuing
