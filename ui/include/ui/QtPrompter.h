#pragma once
// The Prompter of the main program: Qt message boxes with the caption and a
// plain-text body, input boxes (masked for access keys) and file choosers.
#include <QWidget>

#include "core/Prompter.h"

namespace travesa::ui {

class QtPrompter final : public Prompter {
public:
    void message(const std::string& caption, const std::string& text, MsgIcon icon) override;
    MsgResult ask(const std::string& caption, const std::string& text, MsgButtons buttons,
                  MsgIcon icon) override;
    std::optional<std::string> inputText(const std::string& caption, const std::string& prompt,
                                         const std::string& initial, bool masked) override;
    std::optional<std::string> chooseFile(const std::string& caption, const std::string& filter,
                                          bool save, const std::string& initial) override;
    std::optional<std::string> chooseFolder(const std::string& caption,
                                            const std::string& initial) override;
};

// The application's standard error box, for an unexpected exception that ends
// the running action.
void showStandardError(const std::string& text);

}  // namespace travesa::ui
