#pragma once
// "Mi Calendario": a month calendar set to today and the time, in a small
// window at the right edge under the main bar.
#include <QCalendarWidget>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace travesa::shell {

class TForm3 : public QWidget {
    Q_OBJECT
public:
    TForm3();
    QCalendarWidget* MonthCalendar1;
    QLabel* StaticText2;
    QTimer* Timer1;

public slots:
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Flush with the right edge of the work area, under the main bar's strip.
    void placeUnderMainBar();
};

}  // namespace travesa::shell
