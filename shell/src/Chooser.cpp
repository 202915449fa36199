#include "shell/Chooser.h"

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <set>

#include "company/CompanySchema.h"
#include "core/Constants.h"
#include "company/Data.h"
#include "core/ProgramFolder.h"
#include "issuing/Stamping.h"

namespace travesa::shell {

std::vector<std::string> companyEntries(Database& db) {
    std::vector<std::string> out;
    // The real RFC, as the main bar shows it: a key cannot give back an "&".
    for (const CompanyEntry& c : listCompanies(db)) out.push_back(c.rfc + "->" + c.nombre);
    return out;
}

std::string noCompanyCaption() { return std::string(TituloSistema) + " WIZARD"; }

std::string noCompanyText() {
    // The wizard is named by the program a person can start.
    const std::string t = TituloSistema;
    return "¡Usted no ha configurado " + t + ",\r\n le sugerimos abra el asistente " + t +
           " WIZARD (el programa Orbeta, junto a " + t + ") para realizar este proceso!";
}

namespace {

// A real file made and removed: permissions, read-only mounts and ACLs
// all answer the same way a save would meet them.
bool takesNewFile(const std::filesystem::path& folder) {
    std::string probe = (folder / ".escritura-XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

}  // namespace

std::optional<std::string> readOnlyFolderMessage() {
    const std::filesystem::path root = programFolder();
    for (const std::filesystem::path& folder : {root, root / "db"}) {
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) continue;  // made later, or told there
        if (!takesNewFile(folder))
            return "La carpeta del programa no admite escritura: " + folder.string();
    }
    return std::nullopt;
}

std::optional<std::string> entryRfc(const std::string& entry) {
    size_t p = entry.find("->");
    // Position counted from 1, as the person sees it.
    if (p == std::string::npos || p + 1 <= 11) return std::nullopt;
    return entry.substr(0, p);
}

std::vector<std::string> companySeries(TData& data) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    Statement st = data.KORVIDB().prepare("SELECT serie FROM " + data.Series.quoted() +
                                          " ORDER BY rowid");
    while (st.step()) {
        std::string s = st.text(0);
        if (seen.insert(s).second) out.push_back(s);
    }
    return out;
}

StampCheck askStamps(StampingService& service, const StampingAccount& account,
                     const std::string& claveEmpresa, const std::string& rfc,
                     const std::vector<std::string>& series) {
    StampCheck check;
    for (const std::string& serie : series) {
        std::string reply;
        try {
            reply = askStampBalance(service, account, claveEmpresa, serie, rfc);
        } catch (const std::exception& e) {
            // The service could not be reached: this series failed, the
            // others are still asked and invoicing is never locked out.
            check.seriesFailed = true;
            check.lastReply = e.what();
            continue;
        }
        std::optional<StampBalance> balance = parseStampBalance(reply);
        if (!balance) {
            check.seriesFailed = true;
            check.lastReply = reply;
            continue;
        }
        check.message += "\r\n" + std::to_string(balance->left) +
                         (serie.empty() ? " timbrados sin serie " : " timbrados para la serie " + serie);
        check.someAnswered = true;
    }
    return check;
}

void reportStamps(const StampCheck& check, const std::string& claveEmpresa, Prompter& prompter,
                  const std::function<void()>& abrirMain) {
    if (check.someAnswered) {
        prompter.message(kCaptionTimbrado, isDemoCompany(claveEmpresa) ? kDemoWelcome : check.message,
                         MsgIcon::Information);
        abrirMain();
        return;
    }
    // Both boxes come before the next window opens, so neither lands on top
    // of the fiscal-regime dialog or the main bar.
    prompter.message(kCaptionTimbrado, kNoStampsText, MsgIcon::Warning);
    if (check.seriesFailed)
        prompter.message(kCaptionTimbrado,
                         "Se genero el siguiente error al tratar de conectarse al servidor: \r\n" +
                             check.lastReply,
                         MsgIcon::Warning);
    abrirMain();
}

}  // namespace travesa::shell
