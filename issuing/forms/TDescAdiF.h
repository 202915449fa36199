#pragma once
// "Descripción Adicional": the view of the additional description the next
// invoice prints. The text lives in the engine's holder, so the renderer can
// print it and empty it without this window.
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

namespace travesa::issuing {

class TDescAdiF : public QDialog {
    Q_OBJECT
public:
    TDescAdiF();

    QPlainTextEdit* Memo1;
    QPushButton* Button1;  // "Aceptar"

    // Flag of the holder (an additional description was requested).
    static bool conDescripcion();
    static void setConDescripcion(bool on);
    // Replaces every tab of the memo by "[TAB]"; true when it held one.
    bool muestraTABs();

public slots:
    void Memo1Change();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Memo1KeyPress(QKeyEvent* event);  // true: the key is handled here
    bool limpiando_ = false;
};

}  // namespace travesa::issuing
