#pragma once
// Respalvo's one window: Crear and Restaurar with the step log below them.
#include <QWidget>

#include "backup/Respaldo.h"

class QCloseEvent;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace travesa::backup {

class TForm1 : public QWidget {
    Q_OBJECT
public:
    TForm1(Prompter& prompter, const Clock& clock, QWidget* parent = nullptr);

    // The engine behind the buttons (tests point its process list elsewhere).
    Respaldo& engine() { return engine_; }

public slots:
    void FormCreate();
    void FormClose();
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void startAction();
    void appendLog(const std::string& text);

    Respaldo engine_;
    QLabel* Image1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QLabel* StaticText1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
};

}  // namespace travesa::backup
