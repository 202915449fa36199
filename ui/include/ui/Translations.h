#pragma once
// Qt's own texts (standard buttons, file dialogs, context menus) in Spanish,
// from the Qt translations the system installs (qt6-translations-l10n).
#include <QApplication>

namespace travesa::ui {

// Loads qtbase_es from Qt's translations folder into the application; once
// per application. Without the file Qt's texts stay in English.
void installSpanishTranslation(QApplication& app);

}  // namespace travesa::ui
