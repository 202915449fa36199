#pragma once
// The splash: the program's name and version for three seconds, then the
// company chooser.
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace travesa::shell {

class TForm6 : public QWidget {
    Q_OBJECT
public:
    TForm6();
    ~TForm6() override;  // FormDestroy: shows the company chooser

    QLabel* Label1;
    QLabel* Label2;
    QTimer* Timer1;

public slots:
    void Timer1Timer();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void FormCreate();
};

// The program version: four numbers joined by "."; empty when unknown.
std::string getVersionPrograma();

}  // namespace travesa::shell
