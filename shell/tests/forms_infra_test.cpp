// The Qt side shared by every form: one instance per form class, the
// single-instance guard, and the regime file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QLockFile>
#include <QSignalSpy>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include "FormRegistry.h"
#include "QtPrompter.h"
#include "SingleInstance.h"
#include "core/FileIO.h"
#include "shell/Regimen.h"
#include "shell_fixture.h"
#include "support/TempProgramFolder.h"

using namespace travesa;
using namespace travesa::shell;

namespace {

QApplication& app() { return test::qtApp(); }

class SomeForm : public QWidget {
public:
    static inline int created = 0;
    SomeForm() { ++created; }
};

}  // namespace

TEST(GlobalFormTest, OneInstanceUntilClosedThenMainBarShownAgain) {
    app();
    QWidget bar;
    setMainBarWindow(&bar);
    SomeForm::created = 0;

    SomeForm* first = GlobalForm<SomeForm>::open();
    SomeForm* again = GlobalForm<SomeForm>::open();
    EXPECT_EQ(first, again);
    EXPECT_EQ(SomeForm::created, 1);
    EXPECT_TRUE(first->isVisible());

    bar.hide();
    first->close();  // released once its close has completed
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(GlobalForm<SomeForm>::instance(), nullptr);
    EXPECT_TRUE(bar.isVisible());

    GlobalForm<SomeForm>::open();
    EXPECT_EQ(SomeForm::created, 2);
    GlobalForm<SomeForm>::instance()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setMainBarWindow(nullptr);
}

TEST(FormOpenerTest, RegisteredOpenersRunByClassName) {
    int opened = 0;
    EXPECT_FALSE(openRegisteredForm("TFormX"));
    registerFormOpener("TFormX", [&] { ++opened; });
    EXPECT_TRUE(hasFormOpener("TFormX"));
    EXPECT_TRUE(openRegisteredForm("TFormX"));
    EXPECT_EQ(opened, 1);
    unregisterFormOpener("TFormX");
    EXPECT_FALSE(hasFormOpener("TFormX"));
}

TEST(SingleInstanceTest, SecondCopyHandsItsArgumentsToTheFirstAndStops) {
    app();
    test::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());

    SingleInstanceGuard first(folder);
    ASSERT_TRUE(first.claim({"Travesa"}));
    QSignalSpy spy(&first, &SingleInstanceGuard::anotherStarted);

    SingleInstanceGuard second(folder);
    EXPECT_FALSE(second.claim({"Travesa", "--algo"}));
    EXPECT_FALSE(second.isFirst());

    ASSERT_TRUE(spy.count() > 0 || spy.wait(5000));
    EXPECT_EQ(spy.at(0).at(0).toStringList(), (QStringList{"Travesa", "--algo"}));

    // Another program folder is another installation: it runs on its own.
    test::TempDir other;
    SingleInstanceGuard elsewhere(QString::fromStdString(other.path().string()));
    EXPECT_TRUE(elsewhere.claim({}));
}

TEST(SingleInstanceTest, LockLeftByACopyThatDiedIsTakenOver) {
    app();
    test::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    // A copy that takes the lock and dies without releasing it.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QLockFile lock(folder + "/.Travesa.lock");
        _exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(folder + "/.Travesa.lock"));

    SingleInstanceGuard next(folder);
    EXPECT_TRUE(next.claim({}));
}

TEST(RegimenTest, FileKeepsOneValuePerCompany) {
    test::TempProgramFolder home;
    EXPECT_EQ(shell::readRegimen("AAA010101AAA"), "");

    ensureRegimenFile("AAA010101AAA");
    ASSERT_TRUE(std::filesystem::exists(home / "RegimenFiscal.ini"));
    EXPECT_NE(readFile(home / "RegimenFiscal.ini").find("[RegimenFiscal]"), std::string::npos);
    EXPECT_EQ(readRegimen("AAA010101AAA"), "");

    saveRegimen("AAA010101AAA", "ARRENDAMIENTO");
    saveRegimen("BBB_010101_BBB", "PEQUEÑO CONTRIBUYENTE");
    ensureRegimenFile("CCC010101CCC");  // an existing file is left alone
    EXPECT_EQ(readRegimen("AAA010101AAA"), "ARRENDAMIENTO");
    EXPECT_EQ(readRegimen("BBB_010101_BBB"), "PEQUEÑO CONTRIBUYENTE");
    EXPECT_FALSE(readFile(home / "RegimenFiscal.ini").find("CCC010101CCC") != std::string::npos);
    EXPECT_EQ(regimenesFiscales().size(), 15u);
    EXPECT_EQ(regimenesFiscales()[4], "ARRENDAMIENTO");
}

namespace {

// What the Qt prompter put on the screen, read while its dialog is open.
struct SeenDialog {
    QString title, text;
    Qt::TextFormat format = Qt::AutoText;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
};

// Looks at the modal dialog once it is up, then answers it.
void answerNextDialog(SeenDialog& seen, const QString& typed = {}) {
    QTimer::singleShot(0, [&seen, typed] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        seen.title = modal->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen.text = box->text();
            seen.format = box->textFormat();
            box->accept();
        } else if (auto* input = qobject_cast<QInputDialog*>(modal)) {
            seen.text = input->labelText();
            seen.echo = input->textEchoMode();
            input->setTextValue(typed);
            input->accept();
        }
    });
}

TEST(QtPrompterTest, MessagesArePlainTextAndAccessKeysAreMasked) {
    app();
    QtPrompter prompter;

    SeenDialog box;
    answerNextDialog(box);
    prompter.message("Timbrado", "<b>304</b> - respuesta del servicio", MsgIcon::Warning);
    EXPECT_EQ(box.title.toStdString(), "Timbrado");
    EXPECT_EQ(box.text.toStdString(), "<b>304</b> - respuesta del servicio");
    EXPECT_EQ(box.format, Qt::PlainText);  // a reply is never read as markup

    SeenDialog key;
    answerNextDialog(key, "ana#secreta");
    auto typed = prompter.inputText("Seguridad Travesa", "Introduzca su Clave de Acceso", "", true);
    EXPECT_EQ(typed, std::optional<std::string>("ana#secreta"));
    EXPECT_EQ(key.title.toStdString(), "Seguridad Travesa");
    EXPECT_EQ(key.text.toStdString(), "Introduzca su Clave de Acceso");
    EXPECT_EQ(key.echo, QLineEdit::Password);

    SeenDialog plain;
    answerNextDialog(plain, "texto");
    prompter.inputText("Clientes", "Nombre", "", false);
    EXPECT_EQ(plain.echo, QLineEdit::Normal);
}

}  // namespace

namespace {

TEST(SingleInstanceTest, FolderWithoutRoomForTheLockRunsUnguarded) {
    app();
    test::TempDir dir;
    SingleInstanceGuard guard(QString::fromStdString((dir / "no-existe").string()));
    EXPECT_TRUE(guard.claim({}));
}

}  // namespace
