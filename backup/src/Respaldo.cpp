#include "backup/Respaldo.h"

#include "backup/Archive.h"
#include "backup/ProgramLock.h"
#include "core/Encoding.h"
#include "core/FileIO.h"
#include "core/StringCopyWarnings.h"

#include <cctype>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace travesa::backup {

namespace {

const std::string kNoPermisos = "Error: No se tienen permisos de escritura en el directorio seleccionado.";
const std::string kNoDirectorio = "Error: No se encontro el directorio especificado.";
const std::string kDentro =
    "Error: La carpeta de respaldo no puede estar dentro de las carpetas db, certikey, pdfexped o xmlexped.";

bool allDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The seal keys stay readable by their owner alone once restored.
RestoreOptions restoreOptionsFor(const DataFolder& df) {
    RestoreOptions o;
    if (std::string(df.folder) == "certikey") {
        o.fileMode = 0600;
        o.folderMode = 0700;
    }
    return o;
}

}  // namespace

std::string GetWindowProcessExeName(int pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code ec;
    fs::path exe = fs::read_symlink(proc + "/exe", ec);
    if (!ec) {
        std::string name = exe.filename().string();
        // The program's file was replaced while it runs: still the same program.
        const std::string deleted = " (deleted)";
        if (name.size() > deleted.size() && name.ends_with(deleted)) name.resize(name.size() - deleted.size());
        return name;
    }
    // Another user's process: its command name is all that can be read.
    std::string comm = tryReadFile(proc + "/comm").value_or("");
    while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\r')) comm.pop_back();
    return comm;
}

bool CollectWindowProcess(int pid, std::vector<RunningProgram>& list) {
    std::string name = GetWindowProcessExeName(pid);
    if (!name.empty()) list.push_back({pid, std::move(name)});
    return true;
}

std::vector<RunningProgram> runningPrograms() {
    std::vector<RunningProgram> list;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (!allDigits(name)) continue;
        if (!CollectWindowProcess(std::stoi(name), list)) break;
    }
    return list;
}

bool mainProgramIn(const std::vector<RunningProgram>& list) {
    for (const auto& p : list)
        if (iequals(p.name, NombreProducto)) return true;
    return false;
}

const std::vector<DataFolder>& dataFolders() {
    static const std::vector<DataFolder> folders = {
        {"db", "BACK_DB.ZIP", "Creando respaldo de Base de datos...", "Restaurando Base de datos..."},
        {"certikey", "BACK_CERT.ZIP", "Creando respaldo de Sellos de facturación...",
         "Restaurando Sellos de facturación..."},
        {"pdfexped", "BACK_PDF.ZIP", "Creando respaldo de PDF generados...", "Restaurando Archivo PDF Generados..."},
        {"xmlexped", "BACK_XML.ZIP", "Creando respaldo de XML generados...", "Restaurando Archivos XML Generados..."},
    };
    return folders;
}

std::string backupFolderName(const DateTime& day) {
    return "RESPALDO_" + std::to_string(day.day) + "_" + std::to_string(day.month) + "_" +
           std::to_string(day.year);
}

Respaldo::Respaldo(Prompter& prompter, const Clock& clock, fs::path programFolder)
    : prompter_(prompter), clock_(clock), folder_(std::move(programFolder)) {}

TRAVESA_STRING_COPY_WARNINGS_OFF
std::string Respaldo::caption() { return std::string("Respaldo ") + NombreProducto; }
TRAVESA_STRING_COPY_WARNINGS_ON

void Respaldo::line(const std::string& text) {
    if (log_) log_(text);
}

void Respaldo::warn(const std::string& text) {
    line(text);
    prompter_.message(caption(), text, MsgIcon::Warning);
}

// The one message of a failed action, with the real cause logged under it.
void Respaldo::failWith(const std::string& cause) {
    line(kNoPermisos);
    line(cause);
    prompter_.message(caption(), kNoPermisos, MsgIcon::Warning);
}

// The first steps of both actions: the running-program check, the folder,
// and the lock, held until the action ends so the main program cannot start
// midway. The main program holds the same lock for its whole run, so only a
// program on this folder refuses an action; one of the same name on another
// folder, or of another user, does not.
Outcome Respaldo::begin(const char* refusedEnd, ProgramLock& lock, std::optional<std::string>& picked) {
    TRAVESA_STRING_COPY_WARNINGS_OFF
    const std::string refused = std::string("Error: Debe cerrar ") + NombreProducto + refusedEnd;
    TRAVESA_STRING_COPY_WARNINGS_ON
    if (ProgramLock::isHeld(folder_)) {
        warn(refused);
        return Outcome::Refused;
    }
    picked = prompter_.chooseFolder("Respaldo", {});
    if (!picked || picked->empty()) return Outcome::Cancelled;
    if (!lock.tryLock()) {
        warn(refused);
        return Outcome::Refused;
    }
    if (folderText_) folderText_("Dirección de almacenamiento: " + *picked);
    return Outcome::Done;
}

Outcome Respaldo::crear() {
    ProgramLock lock(folder_);
    std::optional<std::string> picked;
    if (Outcome o = begin(" para crear un respaldo.", lock, picked); o != Outcome::Done) return o;

    const std::string name = backupFolderName(clock_.localNow());
    const fs::path target = fs::path(*picked) / name;
    for (const DataFolder& df : dataFolders()) {
        if (pathWithin(target, folder_ / df.folder)) {
            warn(kDentro);
            return Outcome::Failed;
        }
    }
    try {
        std::error_code ec;
        fs::create_directories(target, ec);
        const bool made = fs::is_directory(target);
        if (!made && ec && ec != std::errc::file_exists && ec != std::errc::not_a_directory)
            throw std::runtime_error(target.string() + ": " + ec.message());
        line("Creando directorio de respald....");
        if (!made) {
            warn(kNoDirectorio);
            if (ec) line(target.string() + ": " + ec.message());
            return Outcome::Failed;
        }
        CompressOptions options;
        options.skipped = [this](const std::string& note) { line(note); };
        for (const DataFolder& df : dataFolders()) {
            compressFolder(folder_ / df.folder, target / df.archive, options);
            line(df.backupLine);
        }
        line("Respaldo Completo creado...");
        line("Carpeta de respaldo creada con el nombre " + name + ", en la ruta seleccionada...");
        return Outcome::Done;
    } catch (const std::exception& e) {
        failWith(e.what());
        return Outcome::Failed;
    }
}

Outcome Respaldo::restaurar() {
    ProgramLock lock(folder_);
    std::optional<std::string> picked;
    if (Outcome o = begin(" para restaurar los datos.", lock, picked); o != Outcome::Done) return o;
    line("Recuperando directorio de respaldo....");

    try {
        // Every archive is checked in full before the first file is written,
        // so a damaged or hostile one changes nothing.
        const auto& folders = dataFolders();
        std::vector<std::optional<ArchiveContents>> checked(folders.size());
        for (size_t i = 0; i < folders.size(); ++i) {
            const fs::path archive = fs::path(*picked) / folders[i].archive;
            if (fs::exists(archive)) checked[i] = inspectArchive(archive, folder_ / folders[i].folder);
        }
        // One flush of the disk once every folder is written, also after a
        // failure, for the files restored before it; none when nothing changed.
        std::vector<fs::path> written;
        struct SyncAtEnd {
            std::vector<fs::path>& folders;
            ~SyncAtEnd() { syncFolders(folders); }
        } syncAtEnd{written};
        for (size_t i = 0; i < folders.size(); ++i) {
            const DataFolder& df = folders[i];
            if (!checked[i]) {
                line(std::string("Archivo de respaldo ") + df.archive + " no encontrado...");
                continue;
            }
            RestoreOptions options = restoreOptionsFor(df);
            options.sync = false;
            options.kept = [this](const std::string& note) { line(note); };
            // Pushed first: a failure midway may have written files already.
            written.push_back(folder_ / df.folder);
            if (restoreArchive(fs::path(*picked) / df.archive, folder_ / df.folder, *checked[i], options) == 0)
                written.pop_back();  // nothing there changed: nothing to flush
            line(df.restoreLine);
        }
        line("Restaurado Completo...");
        TRAVESA_STRING_COPY_WARNINGS_OFF
        line(std::string("Se han restaurados los datos de ") + NombreProducto + "...");
        TRAVESA_STRING_COPY_WARNINGS_ON
        return Outcome::Done;
    } catch (const std::exception& e) {
        failWith(e.what());
        return Outcome::Failed;
    }
}

}  // namespace travesa::backup
