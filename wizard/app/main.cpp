// Orbeta: the configuration wizard that sets up one issuing company for the
// main program. `Orbeta --cuenta-timbrado <usuario>` gives the program folder
// its stamping account instead, without a window.
#include <QApplication>

#include <cstring>
#include <iostream>

#include "ui/QtPrompter.h"
#include "ui/Translations.h"
#include "core/Clock.h"
#include "wizard/Account.h"
#include "wizard/Setup.h"
#include "wizardkorvi.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], travesa::wizard::kAccountOption) == 0)
        return travesa::wizard::registerStampingAccount(argc == 3 ? argv[2] : "", std::cin, std::cout,
                                                        std::cerr);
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
