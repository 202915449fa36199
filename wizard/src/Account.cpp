#include "wizard/Account.h"

#include <termios.h>
#include <unistd.h>

#include <exception>
#include <istream>
#include <ostream>

#include "core/ProgramFolder.h"
#include "issuing/Stamping.h"

namespace travesa::wizard {

namespace {

// Echo of the standard input switched off while it lives, when it is a terminal.
class NoEcho {
public:
    NoEcho() {
        if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
            active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~NoEcho() {
        if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }
    bool active() const { return active_; }
    NoEcho(const NoEcho&) = delete;
    NoEcho& operator=(const NoEcho&) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

std::string trimmed(std::string s) {
    const char* blanks = " \t\r\n";
    const size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

}  // namespace

int registerStampingAccount(const std::string& typedUser, std::istream& in, std::ostream& out,
                            std::ostream& err) {
    const std::string user = trimmed(typedUser);
    if (user.empty()) {
        err << "Escriba el usuario de la cuenta de timbrado: Orbeta " << kAccountOption
            << " <usuario>\n";
        return 2;
    }
    std::string password;
    {
        NoEcho quiet;
        if (quiet.active()) err << "Contraseña de la cuenta de timbrado de " << user << ": " << std::flush;
        std::getline(in, password);
        if (quiet.active()) err << "\n";
    }
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (password.empty()) {
        err << "La contraseña de la cuenta de timbrado está vacía; no se guardó nada.\n";
        return 2;
    }
    try {
        writeStampingAccount({user, password});
    } catch (const std::exception& e) {
        err << "No se pudo guardar la cuenta de timbrado en " << programPath("Timbrado.ini").string()
            << ": " << e.what() << "\n";
        return 1;
    }
    out << "Cuenta de timbrado de " << user << " guardada en " << programPath("Timbrado.ini").string()
        << "\n";
    return 0;
}

std::optional<std::string> missingAccountMessage() {
    try {
        if (!readStampingAccount().user.empty()) return std::nullopt;
    } catch (const std::exception&) {
        // An unreadable account is told where it is read; here it counts as none.
    }
    return std::string("Para timbrar, la carpeta del programa necesita su cuenta de timbrado. "
                       "Regístrela con:\r\nOrbeta ") +
           kAccountOption + " <usuario>";
}

}  // namespace travesa::wizard
