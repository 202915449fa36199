/*
 * Wraps the program's prompts in modal Qt dialogs: messages, questions, text input, and file or
 * folder choice. Each dialog opens over the active window. Each method turns Qt's results into the
 * prompter's own types, so callers never see a Qt class. A cancelled input or choice becomes
 * std::nullopt, and an unknown button becomes MsgResult::Cancel.
 */
#include "QtPrompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "core/Constants.h"



namespace travesa::shell {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Dialogs open over the window the person is working in.
QWidget* parentWindow() { return QApplication::activeWindow(); }

// Maps the prompter's icons onto Qt's, for example Error to Critical. None, and any value the
// switch does not list, ends at NoIcon.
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
    QMessageBox box(qtIcon(icon), q(caption), q(text), QMessageBox::Ok, parentWindow());
    // Texts come from data and replies of outside services: never rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

MsgResult QtPrompter::ask(const std::string& caption, const std::string& text,
                          MsgButtons buttons, MsgIcon icon) {
    QMessageBox::StandardButtons set;
    // Each button set becomes the Qt standard buttons the box shows; for example, YesNoCancel
    // shows three.
    switch (buttons) {
        case MsgButtons::Ok: set = QMessageBox::Ok; break;
        case MsgButtons::OkCancel: set = QMessageBox::Ok | QMessageBox::Cancel; break;
        case MsgButtons::YesNo: set = QMessageBox::Yes | QMessageBox::No; break;
        case MsgButtons::YesNoCancel:
            set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            break;
    }
    QMessageBox box(qtIcon(icon), q(caption), q(text), set, parentWindow());
    box.setTextFormat(Qt::PlainText);
    // exec returns the standard button that closed the box. Any result other than Ok, Yes or No is
    // reported as Cancel.
    switch (box.exec()) {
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
    // Masked input uses Password echo, so typed characters stay hidden. ok stays false when the
    // person cancels.
    QString answer = QInputDialog::getText(parentWindow(), q(caption), q(prompt),
                                           masked ? QLineEdit::Password : QLineEdit::Normal,
                                           q(initial), &ok);
    // A cancel gives nullopt, while an accepted empty field gives an empty string, so callers can
    // tell the two apart.
    if (!ok) return std::nullopt;
    return answer.toStdString();
}

std::optional<std::string> QtPrompter::chooseFile(const std::string& caption,
                                                  const std::string& filter, bool save,
                                                  const std::string& initial) {
    // The same caption, start path and filter go to either the save or the open dialog. A
    // cancelled dialog returns an empty path.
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

// The error goes through whichever prompter defaultPrompter returns, under the system title with
// the error icon.
void showStandardError(const std::string& text) {
    defaultPrompter().message(TituloSistema, text, MsgIcon::Error);
}

}  // namespace travesa::shell
