/*
 * Declares a final Prompter whose five overrides each open one modal dialog and block until it
 * closes, so callers such as the form's page handlers receive the person's answer as a return
 * value.
 */
#pragma once
// The wizard's Prompter: Qt message boxes and file choosers over the
// wizard's window.
#include "core/Prompter.h"

namespace travesa::wizard {

class WizardPrompter final : public Prompter {
public:
    void message(const std::string& caption, const std::string& text, MsgIcon icon) override;
    MsgResult ask(const std::string& caption, const std::string& text, MsgButtons buttons,
                  MsgIcon icon) override;
    // masked hides the typed text as a password; nullopt means the dialog was cancelled.
    std::optional<std::string> inputText(const std::string& caption, const std::string& prompt,
                                         const std::string& initial, bool masked) override;
    std::optional<std::string> chooseFile(const std::string& caption, const std::string& filter,
                                          bool save, const std::string& initial) override;
    std::optional<std::string> chooseFolder(const std::string& caption,
                                            const std::string& initial) override;
};

}  // namespace travesa::wizard
