// What every Qt program of the suite shares: the single-instance guard and
// the Qt prompter.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QLockFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include "support/QtApp.h"
#include "support/TempProgramFolder.h"
#include "ui/QtPrompter.h"
#include "ui/SingleInstance.h"
#include "ui/Translations.h"

using namespace travesa;

namespace {

QApplication& app() { return test::qtApp(); }

}  // namespace

TEST(SingleInstanceTest, SecondCopyHandsItsArgumentsToTheFirstAndStops) {
    app();
    test::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());

    ui::SingleInstanceGuard first(folder);
    ASSERT_TRUE(first.claim({"Travesa"}));
    QSignalSpy spy(&first, &ui::SingleInstanceGuard::anotherStarted);

    ui::SingleInstanceGuard second(folder);
    EXPECT_FALSE(second.claim({"Travesa", "--algo"}));
    EXPECT_FALSE(second.isFirst());

    ASSERT_TRUE(spy.count() > 0 || spy.wait(5000));
    EXPECT_EQ(spy.at(0).at(0).toStringList(), (QStringList{"Travesa", "--algo"}));

    // Another program folder is another installation: it runs on its own.
    test::TempDir other;
    ui::SingleInstanceGuard elsewhere(QString::fromStdString(other.path().string()));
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

    ui::SingleInstanceGuard next(folder);
    EXPECT_TRUE(next.claim({}));
}

namespace {

// What the Qt prompter put on the screen, read while its dialog is open.
struct SeenDialog {
    QString title, text;
    Qt::TextFormat format = Qt::AutoText;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    bool onTop = false;
};

// Looks at the modal dialog once it is up, then answers it.
void answerNextDialog(SeenDialog& seen, const QString& typed = {}) {
    QTimer::singleShot(0, [&seen, typed] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        seen.title = modal->windowTitle();
        seen.onTop = modal->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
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
    ui::QtPrompter prompter;

    SeenDialog box;
    answerNextDialog(box);
    prompter.message("Timbrado", "<b>304</b> - respuesta del servicio", MsgIcon::Warning);
    EXPECT_EQ(box.title.toStdString(), "Timbrado");
    EXPECT_EQ(box.text.toStdString(), "<b>304</b> - respuesta del servicio");
    EXPECT_EQ(box.format, Qt::PlainText);  // a reply is never read as markup
    EXPECT_FALSE(box.onTop);

    // A form that stays on top never hides the box, whichever window is active.
    {
        QWidget form;
        form.setWindowFlag(Qt::WindowStaysOnTopHint);
        form.show();
        SeenDialog over;
        answerNextDialog(over);
        prompter.message("Timbrado", "Timbrado exitoso.", MsgIcon::Warning);
        EXPECT_TRUE(over.onTop);
    }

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
    ui::SingleInstanceGuard guard(QString::fromStdString((dir / "no-existe").string()));
    EXPECT_TRUE(guard.claim({}));
}

}  // namespace

// Standard buttons and dialogs speak Spanish once the translation is in;
// installing it twice adds nothing.
TEST(TranslationsTest, QtsOwnTextsSpeakSpanish) {
    QApplication& a = app();
    ui::installSpanishTranslation(a);
    ui::installSpanishTranslation(a);
    const auto translators = a.findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(translators.size(), 1);
    auto tr = [](const char* context, const char* text) {
        return QCoreApplication::translate(context, text).toStdString();
    };
    EXPECT_EQ(tr("QPlatformTheme", "Cancel"), "Cancelar");
    EXPECT_EQ(tr("QFileDialog", "File &name:"), "&Nombre de fichero:");

    QMessageBox box(QMessageBox::Question, "t", "x", QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&').toStdString(), "No");
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&').toStdString(), "Sí");

    // The other tests of this binary see Qt's own texts.
    QApplication::removeTranslator(translators.front());
    delete translators.front();
}
