#include "TForm3.h"

#include "FormRegistry.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QTime>
#include <QVBoxLayout>

#include "core/Clock.h"

namespace travesa::shell {

TForm3::TForm3() {
    setObjectName("TForm3");
    setWindowTitle("Mi Calendario");
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);

    MonthCalendar1 = new QCalendarWidget(this);
    MonthCalendar1->setObjectName("MonthCalendar1");
    MonthCalendar1->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    StaticText2 = new QLabel(this);
    StaticText2->setObjectName("StaticText2");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(MonthCalendar1);
    layout->addWidget(StaticText2);

    const DateTime now = defaultClock().localNow();
    MonthCalendar1->setSelectedDate(QDate(now.year, now.month, now.day));

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(60000);
    connect(Timer1, &QTimer::timeout, this, &TForm3::Timer1Timer);
    Timer1->start();
    Timer1Timer();

    const QRect area = workArea();
    const int width = qMax(233, MonthCalendar1->sizeHint().width() + 5);
    setGeometry(area.right() - width + 1, area.top() + 86, width, qMax(206, sizeHint().height()));
}

void TForm3::Timer1Timer() {
    const DateTime now = defaultClock().localNow();
    const QTime t(now.hour, now.minute, now.second);
    StaticText2->setText("Hora: " + QLocale().toString(t, QLocale::ShortFormat));
}

}  // namespace travesa::shell
