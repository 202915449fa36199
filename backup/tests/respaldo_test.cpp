// Crear and Restaurar: the backup folder, the log and messages, all-or-nothing
// restores, and the refusal while the main program runs.
#include "backup/Respaldo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "BackupFixtures.h"
#include "backup/Archive.h"
#include "backup/ProgramLock.h"
#include "core/Database.h"
#include "support/FixedClock.h"
#include "support/ScriptedPrompter.h"
#include "support/TempProgramFolder.h"
#include "support/TestNames.h"

extern char** environ;

namespace travesa::backup {
namespace {

using namespace travesa::backup::test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

const std::string kNoPermisos = "Error: No se tienen permisos de escritura en el directorio seleccionado.";

struct Tool {
    TempProgramFolder home;
    ScriptedPrompter prompter;
    FixedClock clock{DateTime{2015, 1, 1, 10, 0, 0}};
    Respaldo engine{prompter, clock, home.path()};
    std::vector<std::string> log;
    std::string folderText;

    Tool() {
        engine.setLog([this](const std::string& l) { log.push_back(l); });
        engine.setFolderText([this](const std::string& l) { folderText = l; });
    }
    Outcome crear(const fs::path& picked) {
        log.clear();
        prompter.files.push_back(picked.string());
        return engine.crear();
    }
    Outcome restaurar(const fs::path& picked) {
        log.clear();
        prompter.files.push_back(picked.string());
        return engine.restaurar();
    }
};

void putDatabase(const fs::path& file, const std::string& tag) {
    fs::create_directories(file.parent_path());
    Database db(file);
    db.exec("CREATE TABLE IF NOT EXISTS marca (t TEXT)");
    db.exec("DELETE FROM marca");
    db.exec("INSERT INTO marca VALUES (?)", {tag});
}

void fillData(const fs::path& home, const std::string& tag) {
    putDatabase(home / "db/Travesa.db", tag);
    put(home / "db/QXV010101000ODBC.ini", "[ODBC]\r\n" + tag);
    put(home / "certikey/sello.key", "llave " + tag);
    put(home / "pdfexped/QXV010101000/A-1.pdf", "%PDF " + tag);
    put(home / "xmlexped/QXV010101000/A-1.xml", "<cfdi " + tag + "/>");
}

TEST(RespaldoCrear, MakesTheDatedFolderWithItsFourArchivesAndLogsEachStep) {
    Tool tool;
    TempDir out;
    fillData(tool.home.path(), "uno");
    fs::create_directories(tool.home / "netdir");
    put(tool.home / "netdir/sesion.lck", "no se respalda");

    EXPECT_EQ(tool.crear(out.path()), Outcome::Done);
    EXPECT_EQ(tool.prompter.shown.at(0).caption, "Respaldo");
    EXPECT_TRUE(tool.prompter.messages().empty());
    EXPECT_EQ(tool.folderText, "Dirección de almacenamiento: " + out.path().string());
    EXPECT_THAT(tool.log, ElementsAre("Creando directorio de respald....", "Creando respaldo de Base de datos...",
                                      "Creando respaldo de Sellos de facturación...",
                                      "Creando respaldo de PDF generados...", "Creando respaldo de XML generados...",
                                      "Respaldo Completo creado...",
                                      "Carpeta de respaldo creada con el nombre RESPALDO_1_1_2015, en la ruta "
                                      "seleccionada..."));
    const fs::path folder = out / "RESPALDO_1_1_2015";
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"BACK_CERT.ZIP", "BACK_DB.ZIP", "BACK_PDF.ZIP", "BACK_XML.ZIP"}));

    // Same day again: the archives are replaced by the new content.
    fillData(tool.home.path(), "dos");
    EXPECT_EQ(tool.crear(out.path()), Outcome::Done);
    TempDir check;
    decompressArchive(folder / "BACK_CERT.ZIP", check / "certikey");
    EXPECT_EQ(get(check / "certikey/sello.key"), "llave dos");
}

TEST(RespaldoCrear, MissingSourceFoldersGiveEmptyArchives) {
    Tool tool;
    TempDir out;
    put(tool.home / "db/a.ini", "x");
    EXPECT_EQ(tool.crear(out.path()), Outcome::Done);
    EXPECT_GT(fs::file_size(out / "RESPALDO_1_1_2015/BACK_DB.ZIP"), 0u);
    EXPECT_EQ(fs::file_size(out / "RESPALDO_1_1_2015/BACK_PDF.ZIP"), 0u);
}

TEST(RespaldoCrear, CancelStopsSilently) {
    Tool tool;
    tool.prompter.files.push_back(std::nullopt);
    EXPECT_EQ(tool.engine.crear(), Outcome::Cancelled);
    EXPECT_EQ(tool.engine.restaurar(), Outcome::Cancelled);
    EXPECT_TRUE(tool.log.empty());
    EXPECT_TRUE(tool.prompter.messages().empty());
    EXPECT_TRUE(tool.folderText.empty());
}

TEST(RespaldoCrear, ABackupFolderInsideADataFolderIsRefused) {
    Tool tool;
    fillData(tool.home.path(), "uno");
    EXPECT_EQ(tool.crear(tool.home / "pdfexped/QXV010101000"), Outcome::Failed);
    EXPECT_FALSE(fs::exists(tool.home / "pdfexped/QXV010101000/RESPALDO_1_1_2015"));
    ASSERT_EQ(tool.prompter.messages().size(), 1u);
    EXPECT_EQ(tool.prompter.shown.back().icon, MsgIcon::Warning);
}

TEST(RespaldoCrear, APlaceTakenByAFileIsTheMissingFolderMessage) {
    Tool tool;
    TempDir out;
    put(out / "RESPALDO_1_1_2015", "un archivo");
    EXPECT_EQ(tool.crear(out.path()), Outcome::Failed);
    EXPECT_THAT(tool.prompter.messages(), ElementsAre("Error: No se encontro el directorio especificado."));
    EXPECT_EQ(tool.log.at(0), "Creando directorio de respald....");
}

// Runs `body` as an unprivileged user when the tests run as root, who can
// write into read-only folders; returns what it returned.
bool asOrdinaryUser(const std::vector<fs::path>& open, const std::function<bool()>& body) {
    if (::geteuid() != 0) return body();
    for (const auto& p : open) fs::permissions(p, fs::perms::all, fs::perm_options::add);
    pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(RespaldoCrear, AReadOnlyBackupFolderShowsTheMessageAndKeepsItsArchives) {
    Tool tool;
    TempDir out;
    fillData(tool.home.path(), "uno");
    ASSERT_EQ(tool.crear(out.path()), Outcome::Done);
    const fs::path folder = out / "RESPALDO_1_1_2015";
    const auto before = snapshot(folder);

    fillData(tool.home.path(), "dos");
    std::vector<fs::path> open = {out.path(), tool.home.path()};
    for (const auto& e : fs::recursive_directory_iterator(tool.home.path())) open.push_back(e.path());
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const bool ok = asOrdinaryUser(open, [&] {
        return tool.crear(out.path()) == Outcome::Failed && tool.prompter.messages() == std::vector{kNoPermisos} &&
               tool.prompter.shown.back().caption == "Respaldo Travesa" &&
               tool.prompter.shown.back().icon == MsgIcon::Warning && tool.log.size() >= 3 &&
               tool.log[tool.log.size() - 2] == kNoPermisos;
    });
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_TRUE(ok) << "the Part's message, the cause logged under it";
    EXPECT_EQ(snapshot(folder), before);
}

TEST(RespaldoRestaurar, PutsEveryFolderBackLogsEachStepAndKeepsTheSealKeysPrivate) {
    Tool tool;
    TempDir out;
    fillData(tool.home.path(), "uno");
    ASSERT_EQ(tool.crear(out.path()), Outcome::Done);
    fillData(tool.home.path(), "dos");
    put(tool.home / "xmlexped/QXV010101000/B-2.xml", "<nuevo/>");
    put(tool.home / "db/Travesa.db-wal", "diario viejo");

    EXPECT_EQ(tool.restaurar(out / "RESPALDO_1_1_2015"), Outcome::Done);
    EXPECT_THAT(tool.log,
                ElementsAre("Recuperando directorio de respaldo....", "Restaurando Base de datos...",
                            "Restaurando Sellos de facturación...", "Restaurando Archivo PDF Generados...",
                            "Restaurando Archivos XML Generados...", "Restaurado Completo...",
                            "Se han restaurados los datos de Travesa..."));
    EXPECT_TRUE(tool.prompter.messages().empty());
    EXPECT_EQ(get(tool.home / "certikey/sello.key"), "llave uno");
    EXPECT_EQ(get(tool.home / "xmlexped/QXV010101000/A-1.xml"), "<cfdi uno/>");
    EXPECT_EQ(get(tool.home / "xmlexped/QXV010101000/B-2.xml"), "<nuevo/>");
    EXPECT_FALSE(fs::exists(tool.home / "db/Travesa.db-wal"));
    EXPECT_EQ(fs::status(tool.home / "certikey/sello.key").permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(out / "RESPALDO_1_1_2015/BACK_XML.ZIP").permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
}

// --- databases with committed rows still in their -wal ---------------------

// The rows of table n, in order; "" when the file cannot be read.
std::string rowsOf(const fs::path& file) {
    try {
        Database db(file, OpenMode::Existing);
        Statement check = db.prepare("PRAGMA integrity_check");
        if (!check.step() || check.text(0) != "ok") return "";
        std::string out;
        Statement st = db.prepare("SELECT v FROM n ORDER BY rowid");
        while (st.step()) out += st.text(0) + ",";
        return out;
    } catch (const DbError&) {
        return "";
    }
}

// A connection that never folds its -wal into the file, as a running (or
// killed) main program leaves it.
struct OpenCompany {
    Database db;
    explicit OpenCompany(const fs::path& file) : db((fs::create_directories(file.parent_path()), file)) {
        db.exec("PRAGMA wal_autocheckpoint=0");
        db.exec("CREATE TABLE IF NOT EXISTS n (v TEXT)");
    }
    void add(const std::string& v) { db.exec("INSERT INTO n VALUES (?)", {v}); }
    // The files as a killed program leaves them: the file and its -wal.
    void copyAsKilled(const fs::path& to) const {
        fs::create_directories(to.parent_path());
        fs::copy_file(db.path(), to, fs::copy_options::overwrite_existing);
        fs::copy_file(db.path().string() + "-wal", to.string() + "-wal", fs::copy_options::overwrite_existing);
    }
};

TEST(RespaldoWal, ABackupTakenWhileTheWalHoldsCommittedRowsRestoresEveryOne) {
    Tool tool;
    TempDir out, side;
    const fs::path file = tool.home / "db/Travesa.db";
    const fs::path company = tool.home / "db/QXV010101000/parcialidades.db";
    {
        OpenCompany main(file), store(company);
        for (int i = 1; i <= 50; ++i) main.add("r" + std::to_string(i));
        store.add("p1");
        ASSERT_GT(fs::file_size(file.string() + "-wal"), 32u);
        // What a copy of the file alone would hold: none of them.
        fs::copy_file(file, side / "alone.db");
        EXPECT_EQ(rowsOf(side / "alone.db"), "");

        ASSERT_EQ(tool.crear(out.path()), Outcome::Done);
        main.add("after the backup");
    }
    putDatabase(file, "otra");

    ASSERT_EQ(tool.restaurar(out / "RESPALDO_1_1_2015"), Outcome::Done);
    std::string expected;
    for (int i = 1; i <= 50; ++i) expected += "r" + std::to_string(i) + ",";
    EXPECT_EQ(rowsOf(file), expected);
    EXPECT_EQ(rowsOf(company), "p1,");
    EXPECT_EQ(tool.log.size(), 7u) << "no journal to keep aside";
}

TEST(RespaldoWal, AWalLeftBesideTheReplacedDatabaseIsNeverPlayedIntoTheRestoredOne) {
    Tool tool;
    TempDir out, side;
    const fs::path file = tool.home / "db/Travesa.db";
    {
        OpenCompany main(file);
        main.add("backed up");
    }
    ASSERT_EQ(tool.crear(out.path()), Outcome::Done);
    {
        // A killed run left rows committed to its -wal only.
        OpenCompany later(side / "later.db");
        later.add("backed up");
        later.add("committed later");
        later.copyAsKilled(file);
    }
    ASSERT_GT(fs::file_size(file.string() + "-wal"), 32u);

    ASSERT_EQ(tool.restaurar(out / "RESPALDO_1_1_2015"), Outcome::Done);
    EXPECT_EQ(rowsOf(file), "backed up,");
    EXPECT_FALSE(fs::exists(file.string() + "-wal") && fs::file_size(file.string() + "-wal") > 0);
}

TEST(RespaldoWal, AWalBesideADatabaseSqliteCannotReadIsKeptWithItNotDeleted) {
    Tool tool;
    TempDir out, side;
    const fs::path file = tool.home / "db/Travesa.db";
    putDatabase(file, "uno");
    ASSERT_EQ(tool.crear(out.path()), Outcome::Done);
    {
        OpenCompany later(side / "later.db");
        later.add("in the file");
        later.db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        later.add("only in the journal");  // a table page, not the header page
        later.copyAsKilled(file);
    }
    const std::string wal = get(file.string() + "-wal");
    ASSERT_GT(wal.size(), 32u);
    put(file, std::string(4096, 'x'));  // a header SQLite cannot read: the -wal cannot be played

    ASSERT_EQ(tool.restaurar(out / "RESPALDO_1_1_2015"), Outcome::Done);
    EXPECT_EQ(get(file.string() + ".antes-de-restaurar-wal"), wal);
    EXPECT_TRUE(fs::exists(file.string() + ".antes-de-restaurar"));
    EXPECT_FALSE(fs::exists(file.string() + "-wal"));
    EXPECT_THAT(tool.log, ::testing::Contains(HasSubstr("Travesa.db.antes-de-restaurar")));
    Database restored(file, OpenMode::Existing);
    Statement st = restored.prepare("SELECT t FROM marca");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(0), "uno");
}

TEST(RespaldoRestaurar, AGoodDatabaseArchiveWithADamagedPdfArchiveRestoresNothing) {
    Tool tool;
    TempDir out;
    fillData(tool.home.path(), "uno");
    ASSERT_EQ(tool.crear(out.path()), Outcome::Done);
    const fs::path folder = out / "RESPALDO_1_1_2015";
    std::string pdf = get(folder / "BACK_PDF.ZIP");
    pdf[pdf.size() - 3] ^= 0x55;
    put(folder / "BACK_PDF.ZIP", pdf);
    fillData(tool.home.path(), "dos");
    const auto before = snapshot(tool.home.path());

    EXPECT_EQ(tool.restaurar(folder), Outcome::Failed);
    EXPECT_EQ(snapshot(tool.home.path()), before);
    EXPECT_THAT(tool.prompter.messages(), ElementsAre(kNoPermisos));
    ASSERT_EQ(tool.log.size(), 3u);
    EXPECT_EQ(tool.log[1], kNoPermisos);
    EXPECT_THAT(tool.log[2], HasSubstr("BACK_PDF.ZIP"));
}

TEST(RespaldoRestaurar, AFolderWithOnlyTheXmlArchiveRestoresIt) {
    Tool tool;
    TempDir out;
    put(out / "solo/BACK_XML.ZIP", entry("QXV010101000\\", "A-1.xml", "<cfdi/>"));
    EXPECT_EQ(tool.restaurar(out / "solo"), Outcome::Done);
    EXPECT_THAT(tool.log, ElementsAre("Recuperando directorio de respaldo....",
                                      "Archivo de respaldo BACK_DB.ZIP no encontrado...",
                                      "Archivo de respaldo BACK_CERT.ZIP no encontrado...",
                                      "Archivo de respaldo BACK_PDF.ZIP no encontrado...",
                                      "Restaurando Archivos XML Generados...", "Restaurado Completo...",
                                      "Se han restaurados los datos de Travesa..."));
    EXPECT_EQ(get(tool.home / "xmlexped/QXV010101000/A-1.xml"), "<cfdi/>");
}

// --- while the main program runs ------------------------------------------

class FakeMainProgram {
public:
    explicit FakeMainProgram(const fs::path& folder) {
        const fs::path exe = folder / "Travesa";
        fs::copy_file("/bin/sleep", exe);
        fs::permissions(exe, fs::perms::owner_all);
        std::string path = exe.string(), arg = "120";
        char* argv[] = {path.data(), arg.data(), nullptr};
        if (::posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
        // Until the new program has replaced the test's image, /proc shows the test.
        for (int i = 0; i < 500 && GetWindowProcessExeName(pid_) != "Travesa"; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~FakeMainProgram() { end(); }
    int pid() const { return pid_; }
    void end() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

TEST(RespaldoRunningCheck, AProgramOfTheSameNameOnAnotherFolderRefusesNothing) {
    Tool tool;
    TempDir bin, out;
    FakeMainProgram elsewhere(bin.path());
    ASSERT_GT(elsewhere.pid(), 0);
    ASSERT_EQ(GetWindowProcessExeName(elsewhere.pid()), "Travesa");
    // Only the lock of this program folder refuses (RespaldoLock below).
    EXPECT_EQ(tool.crear(out.path()), Outcome::Done);
    EXPECT_EQ(tool.restaurar(out / "RESPALDO_1_1_2015"), Outcome::Done);
    EXPECT_TRUE(tool.prompter.messages().empty());
}

TEST(RespaldoRunningCheck, NamesAreComparedWithoutLetterCase) {
    EXPECT_TRUE(mainProgramIn({{1, "bash"}, {2, "TRAVESA"}}));
    EXPECT_TRUE(mainProgramIn({{2, "travesa"}}));
    EXPECT_FALSE(mainProgramIn({{1, "Travesa.exe"}, {2, "Respalvo"}, {3, "Travesa2"}}));
    EXPECT_EQ(GetWindowProcessExeName(::getpid()), fs::read_symlink("/proc/self/exe").filename().string());
    std::vector<RunningProgram> list;
    EXPECT_TRUE(CollectWindowProcess(::getpid(), list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].pid, ::getpid());
}

TEST(RespaldoLock, AHeldLockFileRefusesBothActionsAndTheActionHoldsItMeanwhile) {
    Tool tool;
    TempDir out;
    {
        ProgramLock other(tool.home.path());
        ASSERT_TRUE(other.tryLock());
        EXPECT_TRUE(ProgramLock::isHeld(tool.home.path()));
        EXPECT_EQ(tool.engine.crear(), Outcome::Refused);
        EXPECT_EQ(tool.engine.restaurar(), Outcome::Refused);
    }
    EXPECT_FALSE(ProgramLock::isHeld(tool.home.path()));

    // While an action runs the lock is taken: seen from the log callback.
    bool heldDuring = false;
    tool.engine.setLog([&](const std::string& l) {
        if (l == "Creando respaldo de Base de datos...") heldDuring = ProgramLock::isHeld(tool.home.path());
    });
    tool.prompter.files.push_back(out.path().string());
    EXPECT_EQ(tool.engine.crear(), Outcome::Done);
    EXPECT_TRUE(heldDuring);
    EXPECT_FALSE(fs::exists(ProgramLock::lockPath(tool.home.path())));
}

TEST(RespaldoLock, ALockLeftByAProgramThatDiedIsTakenOver) {
    TempDir home;
    // A pid that no longer runs: a child that has ended.
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    put(ProgramLock::lockPath(home.path()), std::to_string(child) + "\nTravesa\nhost\n");
    EXPECT_FALSE(ProgramLock::isHeld(home.path()));
    ProgramLock lock(home.path());
    EXPECT_TRUE(lock.tryLock());
    EXPECT_TRUE(lock.holding());
    EXPECT_THAT(get(ProgramLock::lockPath(home.path())), HasSubstr(std::to_string(::getpid()) + "\n"));
}

}  // namespace
}  // namespace travesa::backup
