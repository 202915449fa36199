#include "TDescAdiF.h"

#include <QKeyEvent>
#include <QTextCursor>

#include "company/DescripcionAdicional.h"
#include "core/Constants.h"
#include "core/Encoding.h"
#include "core/Prompter.h"
#include "issuing/Editores.h"
#include "ui/Windows.h"

namespace travesa::issuing {

TDescAdiF::TDescAdiF() {
    setObjectName("TDescAdiF");
    setWindowTitle(QString::fromUtf8("Descripción Adicional"));
    // Above the invoicing form, which stays on top.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setModal(true);
    resize(480, 300);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(8, 8, 464, 244);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Button1 = new QPushButton("Aceptar", this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(382, 262, 90, 28);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TDescAdiF::Memo1Change);
    Memo1->installEventFilter(this);
    ui::centerOnScreen(this);
}

bool TDescAdiF::conDescripcion() { return descripcionAdicional().conDescripcion; }
void TDescAdiF::setConDescripcion(bool on) { descripcionAdicional().conDescripcion = on; }

void TDescAdiF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The renderer may have emptied the holder since the last showing.
    const QString held = QString::fromStdString(descripcionAdicional().texto);
    if (Memo1->toPlainText() != held) Memo1->setPlainText(held);
}

bool TDescAdiF::muestraTABs() {
    std::string text = Memo1->toPlainText().toStdString();
    const bool found = travesa::muestraTABs(text);
    if (found) Memo1->setPlainText(QString::fromStdString(text));
    return found;
}

bool TDescAdiF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Memo1 && event->type() == QEvent::KeyPress)
        return Memo1KeyPress(static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

bool TDescAdiF::Memo1KeyPress(QKeyEvent* event) {
    const QString t = event->text();
    if (t.size() != 1 || t[0].unicode() < 0x20 || (event->modifiers() & Qt::ControlModifier))
        return false;  // editing and navigation keys
    std::optional<char32_t> key = filtraTeclaDescripcion(t[0].unicode());
    if (!key) return true;
    if (*key != t[0].unicode()) {
        Memo1->insertPlainText(QString::fromUcs4(&*key, 1));
        return true;
    }
    return false;
}

void TDescAdiF::Memo1Change() {
    if (limpiando_) return;
    const std::string before = Memo1->toPlainText().toStdString();
    DescripcionLimpia l = limpiaDescripcion(before);
    descripcionAdicional().texto = l.texto;
    if (l.texto != before) {
        limpiando_ = true;
        const int pos = Memo1->textCursor().position();
        Memo1->setPlainText(QString::fromStdString(l.texto));
        QTextCursor c = Memo1->textCursor();
        c.setPosition(std::min(pos, static_cast<int>(Memo1->toPlainText().size())));
        Memo1->setTextCursor(c);
        limpiando_ = false;
    }
    if (l.tabulacion)
        defaultPrompter().message(std::string(TituloSistema) + " Descripción adicional",
                                  kAvisoTabulacion, MsgIcon::Warning);
}

}  // namespace travesa::issuing
