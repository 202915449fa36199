/*
 * Shows a month calendar set to today, with a clock label refreshed by a one-minute timer, in a
 * stay-on-top tool window. placeUnderMainBar puts the window at the right edge of the work area,
 * below the main bar's strip when that bar is visible. It runs once in the constructor and again
 * after each show, once the frame geometry is known.
 */
#include "TForm3.h"

#include "FormRegistry.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QTime>
#include <QVBoxLayout>

#include "core/Clock.h"
#include "shell/MainActions.h"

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
    // 60000 ms is one minute. The timer counts from when the window is built, not from a minute
    // boundary.
    Timer1->setInterval(60000);
    connect(Timer1, &QTimer::timeout, this, &TForm3::Timer1Timer);
    Timer1->start();
    // One call fills the label now, instead of leaving it empty for the first minute.
    Timer1Timer();

    // The window is at least 233 by 206 pixels, and wide enough for the calendar plus 5 pixels.
    resize(qMax(233, MonthCalendar1->sizeHint().width() + 5), qMax(206, sizeHint().height()));
    placeUnderMainBar();
}

void TForm3::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The frame is known once the window is on screen.
    QTimer::singleShot(0, this, &TForm3::placeUnderMainBar);
}

void TForm3::placeUnderMainBar() {
    const QRect area = workArea();
    // With no visible bar, the window sits 86 pixels below the top of the work area.
    int top = area.top() + 86;
    if (QWidget* bar = mainBarWindow(); bar && bar->isVisible()) {
        // The strip is the bar's menu and company line; in "Vista tradicional"
        // the bar fills the work area and the calendar sits on its work space.
        const QRect frame = bar->frameGeometry(), inner = bar->geometry();
        // Adds the bar's top, its height capped at kBarHeight, and its bottom frame thickness.
        // With a top of 30, a height of 500, kBarHeight set to 60 and a 4-pixel frame, that is 94,
        // so top becomes at least 95.
        const int stripBottom =
            inner.top() + qMin(inner.height(), kBarHeight) + (frame.bottom() - inner.bottom());
        top = qMax(top, stripBottom + 1);
    }
    // QRect::right() is left + width - 1, so the + 1 puts the frame's right edge exactly on the
    // work area's right edge.
    move(area.right() - frameGeometry().width() + 1, top);
    keepInWorkArea(this);
}

void TForm3::Timer1Timer() {
    const DateTime now = defaultClock().localNow();
    const QTime t(now.hour, now.minute, now.second);
    // Formats the time in the default locale's short format, which normally shows hours and
    // minutes.
    StaticText2->setText("Hora: " + QLocale().toString(t, QLocale::ShortFormat));
}

}  // namespace travesa::shell
