#pragma once
// The main bar: a strip across the top of the work area carrying the menu of
// the program's actions, each behind the permission gate where it is
// guarded. It owns the program's timers, the PDF preview and mail windows it
// opened last, the single-instance guard and the closing sequence.
#include <QAction>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <map>
#include <string>

namespace travesa::ui {
class SingleInstanceGuard;
}

namespace travesa::shell {


class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    TForm1();
    ~TForm1() override;

    QMenuBar* ActionMainMenuBar1;
    QToolBar* ActionToolBar1;  // hidden
    QTimer* Timer1;            // exit, 100 ms
    QTimer* Timer2;            // update check, once after 10 s
    QTimer* Timer4;            // working-set trim: 200 ms, then every minute
    QTimer* Timer5;            // TXT drop-folder poll, every second while on

    QAction* action(const std::string& name) const;

    // Enables the actions whose forms exist (they register their openers).
    void refreshActions();

    void showVisorPDF(const std::string& pdfPath);
    void showEnvioCorreo(const std::string& recipient, const std::string& reference,
                         const std::string& cfdName);
    void liberaMemoria();

    // The guard this program's copy holds; armed when the bar is created.
    static void setInstanceGuard(ui::SingleInstanceGuard* guard);

    // What the TXT drop-folder cycle runs on each tick of Timer5 (the bar's
    // own poll unless a test sets another).
    std::function<void()> txtPoll;
    // The poll: in automatic mode, when the folder holds TXT files, Timer5
    // stops and one cycle runs 1000 ms later (the event loop goes on
    // meanwhile); the cycle starts Timer5 again at its end.
    void pollTxt();
    // Hands the TXT drop-folder form the switch of Timer5.
    void conectaTxt();
    bool txtWaiting() const { return txtWaiting_; }
    // The windows showVisorPDF and showEnvioCorreo create (their forms set
    // these); each returns the new window, owned by the bar.
    static inline std::function<QWidget*(QWidget* owner, const std::string& pdf)> makeVisorPDF;
    static inline std::function<QWidget*(QWidget* owner, const std::string& recipient,
                                         const std::string& reference, const std::string& cfdName)>
        makeEnvioCorreo;

    bool closing() const { return closing_; }

public slots:
    void executeAction(const QString& name);
    void Timer1Timer();
    void Timer2Timer();
    void Timer4Timer();
    void Timer5Timer();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate();
    void FormResize();
    void openForm(const char* formClass);
    void bringToFront();
    void keepFrameInWorkArea();

    std::map<std::string, QAction*> actions_;
    QPointer<QWidget> visorPDF_;
    QPointer<QWidget> envioCorreo_;
    bool closing_ = false;
    bool txtWaiting_ = false;  // a poll found files; its cycle starts soon
    bool fullHeight_ = false;
    QMdiArea* workspace_ = nullptr;  // the work area under the menu in "Vista tradicional"
};

}  // namespace travesa::shell
