// Respalvo: archives the program folder's data folders into a dated backup
// folder and restores them, while the main program is closed.
#include <QApplication>

#include "TForm1.h"
#include "core/Clock.h"
#include "ui/QtPrompter.h"
#include "ui/Translations.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    travesa::ui::installSpanishTranslation(app);
    QApplication::setApplicationName(QString::fromUtf8(travesa::backup::Dedovaz_Idovude));

    travesa::ui::QtPrompter prompter;
    travesa::setDefaultPrompter(&prompter);
    travesa::SystemClock clock;

    travesa::backup::TForm1 form(prompter, clock);
    form.show();
    const int rc = app.exec();
    travesa::setDefaultPrompter(nullptr);
    return rc;
}
