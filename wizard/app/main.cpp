// Orbeta: the configuration wizard that sets up one issuing company for the
// main program.
#include <QApplication>

#include "ui/QtPrompter.h"
#include "ui/Translations.h"
#include "core/Clock.h"
#include "wizard/Setup.h"
#include "wizardkorvi.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    travesa::ui::installSpanishTranslation(app);
    QApplication::setApplicationName(QString::fromUtf8(travesa::wizard::Dedovaz_Idovude));

    travesa::ui::QtPrompter prompter;
    travesa::setDefaultPrompter(&prompter);
    travesa::SystemClock clock;

    travesa::wizard::TForm1 form(prompter, clock);
    form.exec();
    travesa::setDefaultPrompter(nullptr);
    return 0;
}
