/*
 * Implements the wizard's Prompter with modal Qt dialogs. Each call builds a message box, input
 * dialog or file chooser over whatever window is active at that moment, runs it until it closes,
 * and maps the Qt outcome back onto the Prompter's own types. Text crosses between std::string and
 * QString through q() and toStdString(). A cancelled dialog comes back as Cancel or nullopt, so
 * callers never handle Qt values.
 */
#include "WizardPrompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace travesa::wizard {

namespace {

// fromStdString reads the bytes as UTF-8, which matches the toStdString conversions used for the
// answers.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Can be null when no application window is active; the dialogs then open without a parent.
QWidget* parentWindow() { return QApplication::activeWindow(); }

// MsgIcon::None breaks out of the switch and becomes NoIcon, as does any value the switch does not
// list.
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

void WizardPrompter::message(const std::string& caption, const std::string& text, MsgIcon icon) {
    QMessageBox box(qtIcon(icon), q(caption), q(text), QMessageBox::Ok, parentWindow());
    // Plain text, so a message holding '<' or markup-like text is shown literally instead of Qt's
    // automatic rich-text guess.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

MsgResult WizardPrompter::ask(const std::string& caption, const std::string& text,
                              MsgButtons buttons, MsgIcon icon) {
    // Starts from Yes|No for any value not matched below; Ok and OkCancel replace the set, while
    // YesNoCancel adds Cancel to it.
    QMessageBox::StandardButtons set = QMessageBox::Yes | QMessageBox::No;
    if (buttons == MsgButtons::Ok) set = QMessageBox::Ok;
    if (buttons == MsgButtons::OkCancel) set = QMessageBox::Ok | QMessageBox::Cancel;
    if (buttons == MsgButtons::YesNoCancel) set |= QMessageBox::Cancel;
    QMessageBox box(qtIcon(icon), q(caption), q(text), set, parentWindow());
    box.setTextFormat(Qt::PlainText);
    // Any return other than Ok, Yes or No, a Cancel press included, falls to the default and is
    // reported as Cancel.
    switch (box.exec()) {
        case QMessageBox::Ok: return MsgResult::Ok;
        case QMessageBox::Yes: return MsgResult::Yes;
        case QMessageBox::No: return MsgResult::No;
        default: return MsgResult::Cancel;
    }
}

std::optional<std::string> WizardPrompter::inputText(const std::string& caption,
                                                     const std::string& prompt,
                                                     const std::string& initial, bool masked) {
    bool ok = false;
    QString answer = QInputDialog::getText(parentWindow(), q(caption), q(prompt),
                                           masked ? QLineEdit::Password : QLineEdit::Normal,
                                           q(initial), &ok);
    // ok is false only when the dialog is cancelled; an accepted empty answer still returns an
    // empty string, unlike the file choosers below.
    if (!ok) return std::nullopt;
    return answer.toStdString();
}

std::optional<std::string> WizardPrompter::chooseFile(const std::string& caption,
                                                      const std::string& filter, bool save,
                                                      const std::string& initial) {
    QString path = save ? QFileDialog::getSaveFileName(parentWindow(), q(caption), q(initial), q(filter))
                        : QFileDialog::getOpenFileName(parentWindow(), q(caption), q(initial), q(filter));
    // Qt returns an empty path when the chooser is cancelled, so empty is read as no choice.
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

std::optional<std::string> WizardPrompter::chooseFolder(const std::string& caption,
                                                        const std::string& initial) {
    QString path = QFileDialog::getExistingDirectory(parentWindow(), q(caption), q(initial));
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

}  // namespace travesa::wizard
