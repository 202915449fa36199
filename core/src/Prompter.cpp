/*
 * Supplies a fallback Prompter that writes to standard error and answers without user input, plus
 * a process-wide slot that chooses the Prompter defaultPrompter returns. Text, file and folder
 * requests return nothing, as a cancel would. setDefaultPrompter stores a raw pointer atomically
 * and does not take ownership, so the object must outlive its installation. Storing null brings
 * back the stderr prompter.
 */
#include "core/Prompter.h"

#include <atomic>
#include <iostream>

namespace travesa {

void StderrPrompter::message(const std::string& caption, const std::string& text, MsgIcon) {
    std::cerr << caption << ": " << text << '\n';
}

MsgResult StderrPrompter::ask(const std::string& caption, const std::string& text,
                              MsgButtons buttons, MsgIcon) {
    std::cerr << caption << ": " << text << '\n';
    switch (buttons) {
        // Ok is the only choice an Ok box offers. The other sets get their negative answer: Cancel
        // for OkCancel, No for the rest.
        case MsgButtons::Ok: return MsgResult::Ok;
        case MsgButtons::OkCancel: return MsgResult::Cancel;
        default: return MsgResult::No;
    }
}

std::optional<std::string> StderrPrompter::inputText(const std::string&, const std::string&,
                                                     const std::string&, bool) {
    return std::nullopt;
}

std::optional<std::string> StderrPrompter::chooseFile(const std::string&, const std::string&, bool,
                                                      const std::string&) {
    return std::nullopt;
}

std::optional<std::string> StderrPrompter::chooseFolder(const std::string&, const std::string&) {
    return std::nullopt;
}

namespace {
StderrPrompter& stderrPrompter() {
    static StderrPrompter p;
    return p;
}
std::atomic<Prompter*> g_prompter{nullptr};
}  // namespace

Prompter& defaultPrompter() {
    Prompter* p = g_prompter.load();
    return p ? *p : stderrPrompter();
}

void setDefaultPrompter(Prompter* prompter) { g_prompter.store(prompter); }

}  // namespace travesa
