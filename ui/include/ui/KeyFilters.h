#pragma once
// Key filters of the forms: a QValidator over an engine function that says
// whether a text may stand in a field (a keystroke that would make it
// unacceptable is dropped), and the Enter and Escape keys of a form that
// press its default and cancel buttons.
#include <QHBoxLayout>
#include <QPushButton>
#include <QValidator>
#include <QWidget>

#include <functional>
#include <string>

namespace travesa::ui {

class TextFilter : public QValidator {
public:
    using Accepts = std::function<bool(const std::string& text)>;
    TextFilter(Accepts accepts, QObject* parent) : QValidator(parent), accepts_(std::move(accepts)) {}
    State validate(QString& input, int&) const override {
        return accepts_(input.toStdString()) ? Acceptable : Invalid;
    }

private:
    Accepts accepts_;
};

// Enter (either key) that no control of `form` takes clicks `defaultButton`;
// Escape clicks `cancelButton`. Returns the row that holds both buttons at
// its right end, for the form's layout.
QHBoxLayout* setDialogButtons(QWidget* form, QPushButton* defaultButton, QPushButton* cancelButton);

}  // namespace travesa::ui
