// Travesa, the main program: splash, company chooser, then the main bar.
#include <QApplication>

#include <cstdio>
#include <string>

#include "MainForms.h"
#include "ui/QtPrompter.h"
#include "ui/SingleInstance.h"
#include "ui/Translations.h"
#include "TForm1.h"
#include "core/Constants.h"
#include "core/FileIO.h"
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
    if (!guard.claim(QCoreApplication::arguments())) {
        const std::string text = std::string(travesa::NombreProducto) + " ya se está ejecutando en esta carpeta";
        std::fprintf(stderr, "%s\n", text.c_str());
        prompter.message(travesa::NombreProducto, text, travesa::MsgIcon::Information);
        travesa::setDefaultPrompter(nullptr);
        return 1;
    }
    travesa::markRunStart();
    travesa::shell::TForm1::setInstanceGuard(&guard);

    travesa::shell::startTravesa();
    const int rc = app.exec();

    travesa::shell::stopTravesa();
    travesa::shell::TForm1::setInstanceGuard(nullptr);
    travesa::setDefaultPrompter(nullptr);
    return rc;
}
