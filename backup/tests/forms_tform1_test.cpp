// Respalvo's window, offscreen with the scripted prompter, and the lock file
// against the main program's own guard.
#include "TForm1.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QPushButton>

#include <sys/wait.h>
#include <unistd.h>

#include "BackupFixtures.h"
#include "backup/ProgramLock.h"
#include "support/FixedClock.h"
#include "support/QtApp.h"
#include "support/ScriptedPrompter.h"
#include "support/TempProgramFolder.h"
#include "support/TestNames.h"
#include "ui/SingleInstance.h"

namespace travesa::backup {
namespace {

using namespace travesa::backup::test;
using ::testing::ElementsAre;

struct Window {
    TempProgramFolder home;
    ScriptedPrompter prompter;
    FixedClock clock{DateTime{2015, 1, 1, 9, 0, 0}};
    std::unique_ptr<TForm1> form;

    Window() {
        travesa::test::qtApp();
        form = std::make_unique<TForm1>(prompter, clock);
    }
    template <class T>
    T* find(const char* name) {
        T* w = form->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    std::vector<std::string> log() {
        std::vector<std::string> lines;
        const QString text = find<QPlainTextEdit>("Memo1")->toPlainText();
        if (text.isEmpty()) return lines;
        for (const QString& l : text.split('\n')) lines.push_back(l.toStdString());
        return lines;
    }
};

TEST(FormTForm1, LooksAsItShould) {
    Window w;
    EXPECT_EQ(w.form->windowTitle(), "QXV BACKUP");
    EXPECT_EQ(w.form->size(), QSize(529, 299));
    EXPECT_EQ(w.form->minimumSize(), w.form->maximumSize());
    EXPECT_EQ(w.form->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(w.find<QPushButton>("BitBtn1")->text(), "Crear");
    EXPECT_EQ(w.find<QPushButton>("BitBtn2")->text(), "Restaurar");
    EXPECT_EQ(w.find<QLabel>("Label1")->text(), "Sistema de respaldo: \r\n    QXV BACKUP");
    EXPECT_EQ(w.find<QLabel>("StaticText1")->text(), "Dirección de respaldo:");
    EXPECT_TRUE(w.find<QPlainTextEdit>("Memo1")->isReadOnly());
    EXPECT_FALSE(w.find<QLabel>("Image1")->pixmap().isNull());
}

TEST(FormTForm1, CrearThenRestaurarLogTheirStepsAndEmptyTheLogFirst) {
    Window w;
    TempDir out;
    put(w.home / "db/Travesa.db", "tablas");
    put(w.home / "xmlexped/QXV010101000/A-1.xml", "<cfdi/>");

    w.prompter.files.push_back(out.path().string());
    w.find<QPushButton>("BitBtn1")->click();
    EXPECT_THAT(w.log(), ElementsAre("Creando directorio de respald....", "Creando respaldo de Base de datos...",
                                     "Creando respaldo de Sellos de facturación...",
                                     "Creando respaldo de PDF generados...", "Creando respaldo de XML generados...",
                                     "Respaldo Completo creado...",
                                     "Carpeta de respaldo creada con el nombre RESPALDO_1_1_2015, en la ruta "
                                     "seleccionada..."));
    EXPECT_EQ(w.find<QLabel>("StaticText1")->text().toStdString(),
              "Dirección de almacenamiento: " + out.path().string());

    put(w.home / "db/Travesa.db", "cambiadas");
    w.prompter.files.push_back((out / "RESPALDO_1_1_2015").string());
    w.find<QPushButton>("BitBtn2")->click();
    EXPECT_THAT(w.log(), ElementsAre("Recuperando directorio de respaldo....", "Restaurando Base de datos...",
                                     "Restaurando Sellos de facturación...", "Restaurando Archivo PDF Generados...",
                                     "Restaurando Archivos XML Generados...", "Restaurado Completo...",
                                     "Se han restaurados los datos de Travesa..."));
    EXPECT_EQ(get(w.home / "db/Travesa.db"), "tablas");
    EXPECT_TRUE(w.prompter.messages().empty());
}

TEST(FormTForm1, CancelShowsNothing) {
    Window w;
    w.find<QPlainTextEdit>("Memo1")->setPlainText("anterior");
    w.find<QPushButton>("BitBtn1")->click();
    w.find<QPushButton>("BitBtn2")->click();
    EXPECT_TRUE(w.log().empty()) << "emptied, and nothing added";
    EXPECT_TRUE(w.prompter.messages().empty());
    EXPECT_EQ(w.find<QLabel>("StaticText1")->text(), "Dirección de respaldo:");
}

TEST(FormTForm1, AFolderWithOnlyTheXmlArchiveLogsTheOtherThreeAsNotFound) {
    Window w;
    TempDir out;
    put(out / "RESPALDO_2_3_2014/BACK_XML.ZIP", entry("QXV010101000\\", "A-1.xml", "<cfdi/>"));
    w.prompter.files.push_back((out / "RESPALDO_2_3_2014").string());
    w.find<QPushButton>("BitBtn2")->click();
    EXPECT_THAT(w.log(), ElementsAre("Recuperando directorio de respaldo....",
                                     "Archivo de respaldo BACK_DB.ZIP no encontrado...",
                                     "Archivo de respaldo BACK_CERT.ZIP no encontrado...",
                                     "Archivo de respaldo BACK_PDF.ZIP no encontrado...",
                                     "Restaurando Archivos XML Generados...", "Restaurado Completo...",
                                     "Se han restaurados los datos de Travesa..."));
    EXPECT_EQ(get(w.home / "xmlexped/QXV010101000/A-1.xml"), "<cfdi/>");
}

// The main program takes its lock with QLockFile through the single-instance
// guard; Respalvo's lock and that one exclude each other both ways.
TEST(FormTForm1, TheMainProgramsLockAndRespalvosExcludeEachOther) {
    Window w;
    const QString folder = QString::fromStdString(w.home.path().string());
    {
        QLockFile mainLock(folder + "/.Travesa.lock");
        mainLock.setStaleLockTime(0);
        ASSERT_TRUE(mainLock.tryLock(0));
        EXPECT_TRUE(ProgramLock::isHeld(w.home.path()));
        ProgramLock mine(w.home.path());
        EXPECT_FALSE(mine.tryLock());
        w.find<QPushButton>("BitBtn1")->click();
        EXPECT_THAT(w.prompter.messages(), ElementsAre("Error: Debe cerrar Travesa para crear un respaldo."));
    }
    {
        ProgramLock mine(w.home.path());
        ASSERT_TRUE(mine.tryLock());
        ASSERT_TRUE(mine.holding());
        QLockFile mainLock(folder + "/.Travesa.lock");
        mainLock.setStaleLockTime(0);
        EXPECT_FALSE(mainLock.tryLock(0));
        EXPECT_EQ(mainLock.error(), QLockFile::LockFailedError);
        ui::SingleInstanceGuard guard(folder);
        EXPECT_FALSE(guard.claim({}));
    }
    ui::SingleInstanceGuard guard(folder);
    EXPECT_TRUE(guard.claim({})) << "free again once Respalvo lets go";
    EXPECT_TRUE(ProgramLock::isHeld(w.home.path()));
}

// The same between two processes: a child holds Respalvo's lock, then the
// parent holds the main program's and the child looks.
TEST(FormTForm1, TheLocksExcludeEachOtherAcrossProcesses) {
    Window w;
    const QString folder = QString::fromStdString(w.home.path().string());
    int toChild[2], toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    pid_t child = ::fork();
    if (child == 0) {
        char c = 0;
        bool ok;
        {
            ProgramLock mine(w.home.path());
            ok = mine.tryLock() && mine.holding();
            c = ok ? 'L' : 'x';
            if (::write(toParent[1], &c, 1) != 1 || ::read(toChild[0], &c, 1) != 1) ::_exit(3);
        }
        c = 'U';
        if (::write(toParent[1], &c, 1) != 1 || ::read(toChild[0], &c, 1) != 1) ::_exit(3);
        // The parent now holds the main program's lock.
        const bool seen = ProgramLock::isHeld(w.home.path()) && !ProgramLock(w.home.path()).tryLock();
        ::_exit(seen ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    EXPECT_EQ(c, 'L');
    {
        QLockFile mainLock(folder + "/.Travesa.lock");
        mainLock.setStaleLockTime(0);
        EXPECT_FALSE(mainLock.tryLock(0)) << "Respalvo's lock in another process keeps the main program out";
    }
    ASSERT_EQ(::write(toChild[1], "g", 1), 1);
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    EXPECT_EQ(c, 'U');
    QLockFile mainLock(folder + "/.Travesa.lock");
    mainLock.setStaleLockTime(0);
    ASSERT_TRUE(mainLock.tryLock(0));
    ASSERT_EQ(::write(toChild[1], "g", 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child saw the main program's lock";
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) ::close(fd);
}

}  // namespace
}  // namespace travesa::backup
