#pragma once
// The screen backdrop: a gray borderless window over the work area that
// keeps itself behind every other window. It is created at start and hidden
// by the main bar; nothing shows it.
#include <QWidget>

namespace travesa::shell {

class TForm14 : public QWidget {
    Q_OBJECT
public:
    TForm14();

protected:
    bool event(QEvent* event) override;
};

}  // namespace travesa::shell
