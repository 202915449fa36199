#pragma once
// A line edit's key filter over one of the engine's per-field rules: every
// character typed or pasted goes through the rule (changing its case where
// the rule does), refused characters are dropped. Text that was already in
// the field (a stored value shown as it stands) is left alone: only what an
// edit inserted is filtered.
#include <QLineEdit>
#include <QValidator>

#include "shell/Offices.h"

namespace travesa::shell {

class KeyFilterValidator : public QValidator {
public:
    KeyFilterValidator(keyfilter::Filter filter, QObject* parent)
        : QValidator(parent), filter_(filter) {}

    State validate(QString& input, int& pos) const override {
        // The inserted run: what lies between the parts shared with the
        // text accepted last.
        const qsizetype limit = std::min(input.size(), last_.size());
        qsizetype head = 0;
        while (head < limit && input[head] == last_[head]) ++head;
        qsizetype tail = 0;
        while (tail < limit - head && input[input.size() - 1 - tail] == last_[last_.size() - 1 - tail])
            ++tail;
        const QString inserted = input.mid(head, input.size() - head - tail);
        const QString kept =
            QString::fromStdString(keyfilter::apply(filter_, inserted.toStdString()));
        if (kept != inserted) {
            input = input.left(head) + kept + input.right(tail);
            if (pos >= head + inserted.size())
                pos -= static_cast<int>(inserted.size() - kept.size());
            else if (pos > head)
                pos = static_cast<int>(std::min(pos, static_cast<int>(head + kept.size())));
        }
        last_ = input;
        return Acceptable;
    }

    // Shows a stored value as it stands.
    static void setStored(QLineEdit* edit, const QString& text) {
        if (auto* v = dynamic_cast<const KeyFilterValidator*>(edit->validator())) v->last_ = text;
        edit->setText(text);
    }

private:
    keyfilter::Filter filter_;
    mutable QString last_;
};

}  // namespace travesa::shell
