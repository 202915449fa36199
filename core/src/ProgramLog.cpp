#include "core/ProgramLog.h"

#include <fcntl.h>
#include <unistd.h>

#include "core/Format.h"
#include "core/ProgramFolder.h"

namespace travesa {

std::filesystem::path programLogPath() { return programFolder() / "Travesa.log"; }

bool logPrograma(const std::string& text, const Clock& clock) {
    std::string line = formatDateTime(clock.localNow()) + " ";
    for (char c : text) line += (c == '\r' || c == '\n') ? ' ' : c;
    line += "\n";
    // One write of a whole line in append mode: lines of two writers never mix.
    const int fd = ::open(programLogPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    return ok;
}

}  // namespace travesa
