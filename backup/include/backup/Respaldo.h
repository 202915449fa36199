#pragma once
// Respalvo's two actions: Crear archives the program folder's db, certikey,
// pdfexped and xmlexped into a dated backup folder; Restaurar puts them back.
// Both refuse while a program holds the program folder's lock. The engine talks to the person
// through the Prompter and writes its steps to a log callback.
#include "core/Clock.h"
#include "core/Constants.h"
#include "core/Prompter.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace travesa::backup {

class ProgramLock;

// The tool's own name: application title and window caption.
inline constexpr const char* Dedovaz_Idovude = "QXV BACKUP";

// --- running-program check -----------------------------------------------

struct RunningProgram {
    int pid = 0;
    std::string name;  // the executable's file name
};

// The executable file name of a process (from /proc/<pid>/exe, else its
// command name); empty when the process is gone.
std::string GetWindowProcessExeName(int pid);
// Adds the process to `list` (when it has a name); true to go on.
bool CollectWindowProcess(int pid, std::vector<RunningProgram>& list);
// Every process that can be seen in /proc.
std::vector<RunningProgram> runningPrograms();
// True when one of them is the main program (name compared without letter case).
bool mainProgramIn(const std::vector<RunningProgram>& list);

// --- the actions -----------------------------------------------------------

enum class Outcome { Done, Cancelled, Refused, Failed };

// The four data folders, their archives and their log lines.
struct DataFolder {
    const char* folder;
    const char* archive;
    const char* backupLine;
    const char* restoreLine;
};
const std::vector<DataFolder>& dataFolders();

// "RESPALDO_" + day + "_" + month + "_" + year, without leading zeros.
std::string backupFolderName(const DateTime& day);

class Respaldo {
public:
    using Line = std::function<void(const std::string&)>;

    Respaldo(Prompter& prompter, const Clock& clock, std::filesystem::path programFolder);

    void setLog(Line log) { log_ = std::move(log); }
    // Shows the folder the person picked ("Dirección de almacenamiento: ...").
    void setFolderText(Line show) { folderText_ = std::move(show); }

    Outcome crear();
    Outcome restaurar();

    // "Respaldo " + the product name: the caption of every message.
    static std::string caption();

private:
    Outcome begin(const char* refusedEnd, ProgramLock& lock, std::optional<std::string>& picked);
    void warn(const std::string& text);
    void failWith(const std::string& cause);
    void line(const std::string& text);

    Prompter& prompter_;
    const Clock& clock_;
    std::filesystem::path folder_;
    Line log_, folderText_;
};

}  // namespace travesa::backup
