#include "ui/Translations.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace travesa::ui {

void installSpanishTranslation(QApplication& app) {
    constexpr const char* kName = "travesa-qtbase-es";
    if (app.findChild<QTranslator*>(kName, Qt::FindDirectChildrenOnly)) return;
    auto* translator = new QTranslator(&app);
    translator->setObjectName(kName);
    if (translator->load(QStringLiteral("qtbase_es"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

}  // namespace travesa::ui
