#include "ui/KeyFilters.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace travesa::ui {

namespace {

// Sees the key presses that reach the form after its controls let them pass.
class DialogKeys : public QObject {
public:
    DialogKeys(QWidget* form, QPushButton* ok, QPushButton* cancel)
        : QObject(form), ok_(ok), cancel_(cancel) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        QPushButton* button = nullptr;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter on a button that has the focus presses that button.
            auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
            button = focused && static_cast<QWidget*>(parent())->isAncestorOf(focused) ? focused : ok_.data();
        } else if (key->key() == Qt::Key_Escape) {
            button = cancel_;
        }
        if (!button || !button->isEnabled()) return false;
        button->click();
        return true;
    }

private:
    QPointer<QPushButton> ok_, cancel_;
};

}  // namespace

QHBoxLayout* setDialogButtons(QWidget* form, QPushButton* defaultButton, QPushButton* cancelButton) {
    defaultButton->setDefault(true);
    form->installEventFilter(new DialogKeys(form, defaultButton, cancelButton));
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(defaultButton);
    row->addWidget(cancelButton);
    return row;
}

}  // namespace travesa::ui
