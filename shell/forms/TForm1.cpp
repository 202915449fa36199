/*
 * Builds the main bar, a window pinned to the top of the screen's work area whose menu comes from
 * the mainActions and mainMenus tables. Each action goes by name through executeAction to a
 * registered form opener, to the invoicing form the data chooses, or to a bar command. FormCreate
 * wires the data module's caption and GUI-queue callbacks, the PDF and mail hooks and the TXT
 * poll. It then claims the single-instance guard and starts the update and memory timers. Closing
 * is deferred: closeEvent sets closing_, disables the menus and lets Timer1 end the program.
 */
#include "TForm1.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>

#include "FormRegistry.h"
#include "MainForms.h"
#include "ui/QtPrompter.h"
#include "ui/SingleInstance.h"
#include "TForm14.h"
#include "TForm18.h"
#include "TVelmarTXTForma.h"
#include "core/Constants.h"
#include "company/Data.h"
#include "shell/MainActions.h"

namespace travesa::shell {

namespace {

// A function-local static holds the guard, so setInstanceGuard works before any bar exists;
// FormCreate reads it later.
ui::SingleInstanceGuard*& guardRef() {
    static ui::SingleInstanceGuard* guard = nullptr;
    return guard;
}

}  // namespace

void TForm1::setInstanceGuard(ui::SingleInstanceGuard* guard) { guardRef() = guard; }

TForm1::TForm1() {
    setObjectName("TForm1");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

    ActionMainMenuBar1 = new QMenuBar(this);
    ActionMainMenuBar1->setObjectName("ActionMainMenuBar1");
    QFont tahoma("Tahoma", 8);
    ActionMainMenuBar1->setFont(tahoma);
    ActionMainMenuBar1->setNativeMenuBar(false);
    setMenuBar(ActionMainMenuBar1);

    // Creates one QAction per table entry, kept in actions_ by name. The lambda captures the name,
    // so a trigger looks the definition up again in executeAction.
    for (const ActionDef& def : mainActions()) {
        auto* a = new QAction(QString::fromUtf8(def.caption), this);
        a->setObjectName(def.name);
        const QString name = def.name;
        connect(a, &QAction::triggered, this, [this, name] { executeAction(name); });
        actions_[def.name] = a;
    }
    // Action19's checked state is what the ToggleView command reads to choose between the short
    // bar and full height.
    actions_["Action19"]->setCheckable(true);
    for (const MenuDef& menu : mainMenus()) {
        // A direct menu puts its first action straight onto the menu bar under the menu's title,
        // with no drop-down.
        if (menu.direct) {
            QAction* a = actions_[menu.actions.front()];
            a->setText(QString::fromUtf8(menu.title));
            ActionMainMenuBar1->addAction(a);
            continue;
        }
        QMenu* m = ActionMainMenuBar1->addMenu(QString::fromUtf8(menu.title));
        for (const char* name : menu.actions) m->addAction(actions_[name]);
    }

    ActionToolBar1 = new QToolBar(this);
    ActionToolBar1->setObjectName("ActionToolBar1");
    // The toolbar holds the same QAction objects as the menu, so enabling stays in step, though
    // the toolbar itself is hidden below.
    for (const char* name : {"Action32", "Action8", "Action20"}) ActionToolBar1->addAction(actions_[name]);
    ActionToolBar1->addSeparator();
    for (const char* name : {"Action27", "Action37", "Action13", "Action14"})
        ActionToolBar1->addAction(actions_[name]);
    // "Productos": kept hidden, it does nothing.
    auto* act1 = new QAction("Productos", this);
    act1->setObjectName("act1");
    act1->setVisible(false);
    addToolBar(ActionToolBar1);
    ActionToolBar1->hide();

    // Which company is open, under the menu.
    auto* company = new QLabel(this);
    company->setObjectName("LabelEmpresa");
    company->setContentsMargins(12, 6, 12, 6);
    company->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    company->setTextFormat(Qt::PlainText);
    if (Data)
        company->setText(QString::fromStdString(Data->emisor.nombre + "   " + Data->emisor.rfc));
    QFont big = company->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    company->setFont(big);
    company->setStyleSheet("color: #123456;");
    // "Vista tradicional" makes the bar a parent window: the company's name
    // stays under the menu and the empty work area fills the rest.
    company->setMinimumHeight(1);  // the bar keeps its 113 pixels whatever the font
    // The work area stays hidden until the view toggle shows it. It takes the layout's stretch, so
    // the company label keeps its own height.
    workspace_ = new QMdiArea(this);
    workspace_->setObjectName("MDIClient");
    workspace_->hide();
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(company);
    column->addWidget(workspace_, 1);
    setCentralWidget(central);

    // Makes each timer a child of the bar, named and tied to its slot. Timer1 and Timer2 fire
    // once; Timer4 and Timer5 repeat.
    auto makeTimer = [this](const char* name, int interval, bool single, void (TForm1::*slot)()) {
        auto* t = new QTimer(this);
        t->setObjectName(name);
        t->setInterval(interval);
        t->setSingleShot(single);
        connect(t, &QTimer::timeout, this, slot);
        return t;
    };
    Timer1 = makeTimer("Timer1", 100, true, &TForm1::Timer1Timer);
    Timer2 = makeTimer("Timer2", 10000, true, &TForm1::Timer2Timer);
    Timer4 = makeTimer("Timer4", 200, false, &TForm1::Timer4Timer);
    Timer5 = makeTimer("Timer5", 1000, false, &TForm1::Timer5Timer);

    FormCreate();
}

// Clears the callbacks that capture this bar, so the data module never calls into a destroyed
// window. The global hooks are cleared only when this bar is the registered one.
TForm1::~TForm1() {
    if (Data) {
        Data->onCaptionChange = nullptr;
        Data->ownerQueue.setWakeup(nullptr);
    }
    if (mainBarWindow() == this) {
        setMainBarWindow(nullptr);
        setPdfPreviewHook(nullptr);
        setMailFormHook(nullptr);
    }
    // The program does not outlive its main bar.
    endApplication();
}

// The bar spans the work area's width from its top-left corner, kBarHeight pixels high.
void TForm1::FormCreate() {
    setWindowTitle(TituloSistema);
    const QRect area = workArea();
    setGeometry(area.left(), area.top(), area.width(), kBarHeight);
    setMainBarWindow(this);
    setPdfPreviewHook([this](const std::string& pdf) { showVisorPDF(pdf); });
    setMailFormHook([this](const std::string& recipient, const std::string& reference,
                           const std::string& cfdName) { showEnvioCorreo(recipient, reference, cfdName); });

    if (Data) {
        Data->onCaptionChange = [this](const std::string& caption) {
            setWindowTitle(QString::fromStdString(caption));
        };
        // The update-check job ends on the GUI thread: its end handler is
        // queued and drained from the event loop.
        Data->ownerQueue.setWakeup([] {
            QMetaObject::invokeMethod(
                qApp, [] { if (Data) Data->ownerQueue.drain(); }, Qt::QueuedConnection);
        });
    }
    // Openers are registered before refreshActions, which enables each action according to whether
    // its form has an opener.
    registerForms();
    refreshActions();
    // The TXT drop folder's cycle switches the poll on and off.
    txtPoll = [this] { pollTxt(); };
    conectaTxt();

    show();
    raise();
    // Once the bar is up, the backdrop is hidden.
    if (TForm14* backdrop = GlobalForm<TForm14>::instance()) backdrop->hide();

    // A second copy ends at its start (main); this check stays behind it.
    if (ui::SingleInstanceGuard* guard = guardRef()) {
        // If another copy already holds the guard, this one marks itself closing and ends on the
        // next event-loop turn, after FormCreate returns. Its update and memory timers never
        // start.
        if (!guard->claim(QCoreApplication::arguments())) {
            closing_ = true;
            QTimer::singleShot(0, [] { endApplication(); });
            return;
        }
        // When a later copy starts, this bar comes to the front.
        connect(guard, &ui::SingleInstanceGuard::anotherStarted, this, [this] { bringToFront(); });
    }
    Timer2->start();
    Timer4->start();
}

void TForm1::bringToFront() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

QAction* TForm1::action(const std::string& name) const {
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

// For example, an OpenForm action whose form registered no opener stays disabled, and invoicing
// needs the opener of either invoicing form.
void TForm1::refreshActions() {
    for (const ActionDef& def : mainActions()) {
        QAction* a = actions_[def.name];
        switch (def.kind) {
            case ActionKind::OpenForm: a->setEnabled(hasFormOpener(def.form)); break;
            case ActionKind::Invoicing:
                a->setEnabled(hasFormOpener(kFormVelmar) || hasFormOpener(kFormKorvi));
                break;
            default: a->setEnabled(true); break;
        }
    }
}

void TForm1::openForm(const char* formClass) {
    try {
        openRegisteredForm(formClass);
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
    }
}

// Names not found in the table, and every action once closing_ is set, do nothing, so nothing
// opens while the program winds down.
void TForm1::executeAction(const QString& qname) {
    const ActionDef* def = findAction(qname.toStdString());
    if (!def || closing_) return;
    try {
        switch (def->kind) {
            case ActionKind::OpenForm:
                // A guarded action first passes the data module's gate; a refused gate opens
                // nothing.
                if (def->guard && Data && !Data->gate(*def->guard)) return;
                openForm(def->form);
                break;
            case ActionKind::Invoicing:
                if (Data)
                    if (auto form = invoicingForm(*Data)) openForm(form->c_str());
                break;
            // Exit runs through Timer1 like a close does, ending the program 100 ms later.
            case ActionKind::Exit: Timer1->start(); break;
            case ActionKind::Minimize: showMinimized(); break;
            case ActionKind::Support: {
                const std::string url = URLSoporte();
                // An empty support URL opens nothing.
                if (!url.empty()) QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
                break;
            }
            case ActionKind::ToggleView:
                fullHeight_ = actions_["Action19"]->isChecked();
                workspace_->setVisible(fullHeight_);
                FormResize();
                break;
            case ActionKind::Logout:
                if (Data) Data->logout();
                break;
        }
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
    }
}

void TForm1::FormResize() {
    // The frame stays inside the work area, so the bar covers no panel and
    // the windows placed under it do not cover it.
    const QRect area = workArea();
    // The gap between frame and client height is the window manager's title bar and borders. For
    // example, with a 30-pixel gap the short bar's frame is kBarHeight + 30 pixels high.
    const int frameHeight = frameGeometry().height() - height();
    setFrameRect(this, QRect(area.left(), area.top(), area.width(),
                             fullHeight_ ? area.height() : kBarHeight + frameHeight));
}

void TForm1::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    keepFrameInWorkArea();
}

void TForm1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The window manager's frame is known by the time the bar is activated.
    if (event->type() == QEvent::ActivationChange) keepFrameInWorkArea();
}

// It resizes only while the frame is away from the corner. The move that FormResize itself causes
// fires moveEvent again, finds the corner matched and stops there, so it does not loop.
void TForm1::keepFrameInWorkArea() {
    // The window manager frames the bar after it is shown; the bar then keeps
    // its frame, title bar included, at the top-left of the work area.
    if (!closing_ && !isMinimized() && frameGeometry().topLeft() != workArea().topLeft()) FormResize();
}

void TForm1::Timer1Timer() {
    Timer1->stop();
    endApplication();
}

void TForm1::Timer2Timer() {
    Timer2->stop();
    // Runs the update check once, 10 seconds after the bar starts.
    if (Data) Data->ThreadUpdater1.execute();
}

void TForm1::Timer4Timer() {
    liberaMemoria();
    // The first trim comes 200 ms after start, then once a minute.
    Timer4->setInterval(60000);
}

void TForm1::Timer5Timer() {
    if (txtPoll) txtPoll();
}

// The TXT form's engine switches Timer5 through this callback. The QPointer makes a call after the
// bar is gone do nothing instead of touching a deleted timer.
void TForm1::conectaTxt() {
    auto* form = GlobalForm<issuing::TVelmarTXTForma>::instance();
    if (!form) return;
    QPointer<QTimer> t5(Timer5);
    form->engine().timer = [t5](bool on) {
        if (!t5) return;
        if (on) t5->start();
        else t5->stop();
    };
}

void TForm1::pollTxt() {
    auto* form = GlobalForm<issuing::TVelmarTXTForma>::instance();
    // A pending wait, or closing, skips the tick, so two cycles never overlap.
    if (!form || txtWaiting_ || closing_) return;
    VelmarTxt& txt = form->engine();
    if (!txt.automatico()) {
        // Outside automatic mode the cycle count is reset to zero and the folder is not read.
        txt.archivosCiclo = 0;
        return;
    }
    txt.archivosCiclo = txt.cuentaArchivos();
    if (txt.archivosCiclo <= 0) return;
    // Timer5 stays stopped while the wait and the cycle run; the cycle starts it again when it
    // ends.
    Timer5->stop();
    txtWaiting_ = true;
    // The wait lets a file being dropped be written whole; the GUI stays live.
    QTimer::singleShot(1000, this, [this] {
        txtWaiting_ = false;
        auto* form = GlobalForm<issuing::TVelmarTXTForma>::instance();
        // These are checked again after the wait, because the form may be gone, the bar closing,
        // or automatic mode switched off.
        if (!form || closing_ || !form->automatico()) return;
        Timer5->stop();
        // Before the new cycle starts, the previous pending list and log are cleared and the
        // folder is listed again.
        form->engine().pendientes.clear();
        form->Memo1->clear();
        form->listArchivosTXT();
        form->iniciaCiclo();
    });
}

void TForm1::liberaMemoria() { shell::liberaMemoria(); }

// Replaces the window kept in `slot` with the one `make` returns and shows
// it modally. These windows are a convenience: a failure shows nothing.
template <class Make>
static void showKeptModal(QPointer<QWidget>& slot, Make make) {
    try {
        // The previous window is deleted first, so at most one of each kind exists. If it was
        // destroyed elsewhere the QPointer is already null, and deleting null does nothing.
        delete slot.data();
        slot = make();
        if (!slot) return;
        slot->repaint();
        // A dialog blocks here in its own event loop. Any other widget is shown application-modal
        // and the call returns at once.
        if (auto* dialog = qobject_cast<QDialog*>(slot.data())) {
            dialog->exec();
        } else {
            slot->setWindowModality(Qt::ApplicationModal);
            slot->show();
        }
    } catch (...) {
    }
}

void TForm1::showVisorPDF(const std::string& pdfPath) {
    showKeptModal(visorPDF_, [&]() -> QWidget* {
        // When no factory is set, nullptr comes back and nothing is shown.
        return makeVisorPDF ? makeVisorPDF(this, pdfPath) : nullptr;
    });
}

void TForm1::showEnvioCorreo(const std::string& recipient, const std::string& reference,
                             const std::string& cfdName) {
    showKeptModal(envioCorreo_, [&]() -> QWidget* {
        return makeEnvioCorreo ? makeEnvioCorreo(this, recipient, reference, cfdName) : nullptr;
    });
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The bar does not close at once: it says so, stops taking orders, and
    // the program ends from the exit timer.
    event->ignore();
    // Ignoring the event keeps the bar open; a second close during shutdown does nothing.
    if (closing_) return;
    closing_ = true;
    // The preview is deleted first, so no modal preview stays up during shutdown.
    delete visorPDF_.data();
    setWindowTitle(QString::fromUtf8(TituloSistema) + QString::fromUtf8(kClosingSuffix));
    // Disables the item views of any top-level window named TForm2, so no new choice can be made
    // during shutdown.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "TForm2")
            for (QAbstractItemView* tree : w->findChildren<QAbstractItemView*>()) tree->setEnabled(false);
    ActionMainMenuBar1->setEnabled(false);
    ActionToolBar1->setEnabled(false);
    Timer1->start();
}

}  // namespace travesa::shell
