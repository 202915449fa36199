#include "ui/QtPrompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

#include <cstdio>

#include "core/Constants.h"



namespace travesa::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Dialogs open over the window the person is working in, never over the
// splash, which closes by itself after a few seconds and would take the
// dialog with it.
QWidget* parentWindow() {
    QWidget* w = QApplication::activeWindow();
    if (w && (w->windowFlags() & Qt::WindowType_Mask) == Qt::SplashScreen) return nullptr;
    return w;
}

// A window that stays on top (the issuing forms) would bury a box opened
// over another window, or over none, while the box waits for an answer.
bool aWindowStaysOnTop() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint)) return true;
    return false;
}

// Runs a message box made on the heap: its parent may be destroyed while the
// box waits (a window closed by a timer), and then Qt deletes the box with
// it. That counts as no answer.
int runBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
           QMessageBox::StandardButtons buttons) {
    QPointer<QMessageBox> box = new QMessageBox(icon, caption, text, buttons, parentWindow());
    // Texts come from data and replies of outside services: never rich text.
    box->setTextFormat(Qt::PlainText);
    if (aWindowStaysOnTop()) box->setWindowFlag(Qt::WindowStaysOnTopHint);
    const int answer = box->exec();
    if (!box) return QMessageBox::Cancel;
    delete box.data();
    return answer;
}

QMessageBox::Icon qtIcon(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::Information: return QMessageBox::Information;
        case MsgIcon::Warning: return QMessageBox::Warning;
        case MsgIcon::Error: return QMessageBox::Critical;
        case MsgIcon::Question: return QMessageBox::Question;
        case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

void QtPrompter::message(const std::string& caption, const std::string& text, MsgIcon icon) {
    // Warnings and errors also go to the standard error, so a run nobody
    // watches (a service session, a log) keeps what went wrong. Messages
    // never carry a secret.
    if (icon == MsgIcon::Warning || icon == MsgIcon::Error) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
    }
    runBox(qtIcon(icon), q(caption), q(text), QMessageBox::Ok);
}

MsgResult QtPrompter::ask(const std::string& caption, const std::string& text,
                          MsgButtons buttons, MsgIcon icon) {
    QMessageBox::StandardButtons set;
    switch (buttons) {
        case MsgButtons::Ok: set = QMessageBox::Ok; break;
        case MsgButtons::OkCancel: set = QMessageBox::Ok | QMessageBox::Cancel; break;
        case MsgButtons::YesNo: set = QMessageBox::Yes | QMessageBox::No; break;
        case MsgButtons::YesNoCancel:
            set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            break;
    }
    switch (runBox(qtIcon(icon), q(caption), q(text), set)) {
        case QMessageBox::Ok: return MsgResult::Ok;
        case QMessageBox::Yes: return MsgResult::Yes;
        case QMessageBox::No: return MsgResult::No;
        default: return MsgResult::Cancel;
    }
}

std::optional<std::string> QtPrompter::inputText(const std::string& caption,
                                                 const std::string& prompt,
                                                 const std::string& initial, bool masked) {
    bool ok = false;
    QString answer = QInputDialog::getText(parentWindow(), q(caption), q(prompt),
                                           masked ? QLineEdit::Password : QLineEdit::Normal,
                                           q(initial), &ok);
    if (!ok) return std::nullopt;
    return answer.toStdString();
}

std::optional<std::string> QtPrompter::chooseFile(const std::string& caption,
                                                  const std::string& filter, bool save,
                                                  const std::string& initial) {
    QString path = save ? QFileDialog::getSaveFileName(parentWindow(), q(caption), q(initial), q(filter))
                        : QFileDialog::getOpenFileName(parentWindow(), q(caption), q(initial), q(filter));
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

std::optional<std::string> QtPrompter::chooseFolder(const std::string& caption,
                                                    const std::string& initial) {
    QString path = QFileDialog::getExistingDirectory(parentWindow(), q(caption), q(initial));
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

void showStandardError(const std::string& text) {
    defaultPrompter().message(TituloSistema, text, MsgIcon::Error);
}

}  // namespace travesa::ui
