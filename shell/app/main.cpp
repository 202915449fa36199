// Travesa, the main program: splash, company chooser, then the main bar.
#include <QApplication>

#include "MainForms.h"
#include "ui/QtPrompter.h"
#include "ui/SingleInstance.h"
#include "ui/Translations.h"
#include "TForm1.h"
#include "core/ProgramFolder.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    travesa::ui::installSpanishTranslation(app);
    travesa::ui::QtPrompter prompter;
    travesa::setDefaultPrompter(&prompter);

    // The program folder is taken before any company data is read: a second
    // copy, or a restore under way, must never meet this run's live issue.
    travesa::ui::SingleInstanceGuard guard(
        QString::fromStdString(travesa::programFolder().string()));
    if (!travesa::ui::takeProgramFolder(guard, QCoreApplication::arguments(), prompter)) {
        travesa::setDefaultPrompter(nullptr);
        return 1;
    }
    travesa::shell::TForm1::setInstanceGuard(&guard);

    travesa::shell::startTravesa();
    const int rc = app.exec();

    travesa::shell::stopTravesa();
    travesa::shell::TForm1::setInstanceGuard(nullptr);
    travesa::setDefaultPrompter(nullptr);
    return rc;
}
