#pragma once
// How engine code talks to the person at the keyboard. The engine never opens
// a window itself: the GUI supplies a Qt implementation, tests a scripted one,
// and command-line tools and libraries the standard-error one.
#include <optional>
#include <string>

namespace travesa {

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

class Prompter {
public:
    virtual ~Prompter() = default;

    // A modal message box with a caption and a plain-text body.
    virtual void message(const std::string& caption, const std::string& text,
                         MsgIcon icon = MsgIcon::Information) = 0;

    // A question; returns the button pressed.
    virtual MsgResult ask(const std::string& caption, const std::string& text,
                          MsgButtons buttons = MsgButtons::YesNo,
                          MsgIcon icon = MsgIcon::Question) = 0;

    // A line of text; nullopt when cancelled. `masked` shows asterisks.
    virtual std::optional<std::string> inputText(const std::string& caption,
                                                 const std::string& prompt,
                                                 const std::string& initial = {},
                                                 bool masked = false) = 0;

    // A file to open (or save); `filter` is Qt style, e.g. "Certificados (*.cer)".
    virtual std::optional<std::string> chooseFile(const std::string& caption,
                                                  const std::string& filter = {},
                                                  bool save = false,
                                                  const std::string& initial = {}) = 0;

    virtual std::optional<std::string> chooseFolder(const std::string& caption,
                                                    const std::string& initial = {}) = 0;
};

// Writes messages to standard error and answers every question with its
// default (Ok/No/cancel). Used where no person can answer.
class StderrPrompter final : public Prompter {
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

// The process-wide prompter used by code that is created without one.
// Until set, it is a StderrPrompter. The caller keeps ownership.
Prompter& defaultPrompter();
void setDefaultPrompter(Prompter* prompter);

}  // namespace travesa
