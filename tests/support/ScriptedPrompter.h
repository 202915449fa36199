#pragma once
// A Prompter for tests: records everything shown and answers from queues.
// An unanswered question gets the safe default (No / Cancel / nullopt).
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/Prompter.h"

namespace travesa::test {

struct Shown {
    enum class Kind { Message, Ask, Input, File, Folder } kind;
    std::string caption;
    std::string text;
    MsgIcon icon = MsgIcon::None;
    bool masked = false;
};

class ScriptedPrompter : public Prompter {
public:
    std::vector<Shown> shown;
    std::deque<MsgResult> answers;                 // for ask()
    std::deque<std::optional<std::string>> inputs; // for inputText()
    std::deque<std::optional<std::string>> files;  // for chooseFile()/chooseFolder()

    void message(const std::string& caption, const std::string& text, MsgIcon icon) override {
        shown.push_back({Shown::Kind::Message, caption, text, icon, false});
    }
    MsgResult ask(const std::string& caption, const std::string& text, MsgButtons buttons,
                  MsgIcon icon) override {
        shown.push_back({Shown::Kind::Ask, caption, text, icon, false});
        if (answers.empty())
            return buttons == MsgButtons::Ok ? MsgResult::Ok
                   : buttons == MsgButtons::OkCancel ? MsgResult::Cancel : MsgResult::No;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::string> inputText(const std::string& caption, const std::string& prompt,
                                         const std::string&, bool masked) override {
        shown.push_back({Shown::Kind::Input, caption, prompt, MsgIcon::None, masked});
        return pop(inputs);
    }
    std::optional<std::string> chooseFile(const std::string& caption, const std::string&, bool,
                                          const std::string&) override {
        shown.push_back({Shown::Kind::File, caption, {}, MsgIcon::None, false});
        return pop(files);
    }
    std::optional<std::string> chooseFolder(const std::string& caption, const std::string&) override {
        shown.push_back({Shown::Kind::Folder, caption, {}, MsgIcon::None, false});
        return pop(files);
    }

    // Texts of the message boxes shown, in order.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& s : shown)
            if (s.kind == Shown::Kind::Message) out.push_back(s.text);
        return out;
    }
    bool showed(const std::string& text) const {
        for (const auto& s : shown)
            if (s.text == text) return true;
        return false;
    }

private:
    static std::optional<std::string> pop(std::deque<std::optional<std::string>>& q) {
        if (q.empty()) return std::nullopt;
        auto v = q.front();
        q.pop_front();
        return v;
    }
};

}  // namespace travesa::test
