#pragma once
// A line edit's key filter over one of the engine's per-field rules: every
// character typed or pasted goes through the rule (changing its case where
// the rule does), refused characters are dropped.
#include <QValidator>

#include "shell/Offices.h"

namespace travesa::shell {

class KeyFilterValidator : public QValidator {
public:
    KeyFilterValidator(keyfilter::Filter filter, QObject* parent)
        : QValidator(parent), filter_(filter) {}

    State validate(QString& input, int& pos) const override {
        const QString before = input.left(pos);
        const QString filteredBefore =
            QString::fromStdString(keyfilter::apply(filter_, before.toStdString()));
        const QString filtered =
            QString::fromStdString(keyfilter::apply(filter_, input.toStdString()));
        if (filtered != input) {
            input = filtered;
            pos = static_cast<int>(filteredBefore.size());
        }
        return Acceptable;
    }

private:
    keyfilter::Filter filter_;
};

}  // namespace travesa::shell
