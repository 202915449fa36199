#pragma once
// The company chooser's logic: the list of companies it offers, the RFC of a
// chosen entry, the series of the opened company, and the check of the
// stamps each series still has at the stamping service.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Database.h"
#include "core/Prompter.h"

namespace travesa {
class TData;
class StampingService;
struct StampingAccount;
}  // namespace travesa

namespace travesa::shell {

inline constexpr const char* kPromptEntry = "Seleccione una empresa...";

// One entry per company of the list, in the order the list returns them:
// the company's RFC ("-" and "&" as written), "->" and the name.
std::vector<std::string> companyEntries(Database& db);

// The warning shown when no company has been set up yet; it names the
// wizard's program, Orbeta.
std::string noCompanyCaption();
std::string noCompanyText();

// "La carpeta del programa no admite escritura: <folder>" when the program
// folder or its db folder cannot take a new file (read-only install or
// mount, no permission); nullopt when both can. Told at start, before the
// first save would fail with the database's own words.
std::optional<std::string> readOnlyFolderMessage();

// "Entrar" with the prompt entry selected while companies are listed.
inline constexpr const char* kChooseCompany = "Seleccione una empresa de la lista.";

// The RFC of an entry: the text before "->", when the "->" lies past the
// eleventh character (the RFC part has at least 11 characters).
std::optional<std::string> entryRfc(const std::string& entry);

// Every distinct series of the open company's series table, in table order.
std::vector<std::string> companySeries(TData& data);

// ---- stamp-availability check ----

inline constexpr const char* kCaptionTimbrado = "Timbrado";
inline constexpr const char* kConnecting = "Conectando al servidor - Espere un memento por favor";
inline constexpr const char* kNoStampsText = "Usted no dispone de timbrados para facturar.";
inline constexpr const char* kDemoWelcome = "Bienvenido a Travesa Timbrado(demo)";

struct StampCheck {
    bool someAnswered = false;
    bool seriesFailed = false;
    std::string message = "Usted dispone de:";  // one line more per series answered
    std::string lastReply;                      // of the last series that failed
};

// Asks the service about every series in turn. A series whose reply is not a
// balance, or whose call fails, counts as failed; the others add their line.
// `rfc` is the company's real RFC (empty: the key with "_" shown as "-").
StampCheck askStamps(StampingService& service, const StampingAccount& account,
                     const std::string& claveEmpresa, const std::string& rfc,
                     const std::vector<std::string>& series);

// Tells the person the outcome and opens the main forms once (`abrirMain`):
// the balances (or the demo welcome) when a series answered; otherwise the
// no-stamps warning and the error of the last failed series, then the main
// forms.
void reportStamps(const StampCheck& check, const std::string& claveEmpresa, Prompter& prompter,
                  const std::function<void()>& abrirMain);

}  // namespace travesa::shell
