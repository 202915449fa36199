#pragma once
// One global instance per form class: empty until the form is first opened,
// created then and shown non-modally; when the form closes it is released,
// its reference clears itself and the main bar is shown again.
#include <QPointer>
#include <QWidget>

#include "ui/Windows.h"

#include <functional>
#include <map>
#include <string>
#include <utility>

namespace travesa::ui {


// The main bar, once it exists (forms show it again when they close).
QWidget* mainBarWindow();
void setMainBarWindow(QWidget* bar);
void showMainBarAgain();

template <class T>
class GlobalForm {
public:
    static T* instance() { return ref().data(); }

    // Restores and shows the form, creating it first when it does not exist.
    template <class... Args>
    static T* open(Args&&... args) {
        T* form = create(std::forward<Args>(args)...);
        form->showNormal();
        form->raise();
        form->activateWindow();
        return form;
    }

    // The form, created hidden when it does not exist.
    template <class... Args>
    static T* create(Args&&... args) {
        if (!ref()) {
            T* form = new T(std::forward<Args>(args)...);
            form->setAttribute(Qt::WA_DeleteOnClose);
            QObject::connect(form, &QObject::destroyed, [] { showMainBarAgain(); });
            ref() = form;
        }
        return ref().data();
    }

    // A form that lives for the whole run once created (the long-lived
    // dialogs and the main bar): created hidden when it does not exist.
    template <class... Args>
    static T* createKept(Args&&... args) {
        if (!ref()) ref() = new T(std::forward<Args>(args)...);
        return ref().data();
    }

    // Releases the form now (end of the program, tests).
    static void release() { delete ref().data(); }

private:
    static QPointer<T>& ref() {
        static QPointer<T> r;
        return r;
    }
};

// Forms of other parts of the program that the main bar opens, by class name
// ("TForm4", "TVelmar"). A form registers its opener once it exists; the main
// bar's action for a form without an opener is disabled.
using FormOpener = std::function<void()>;
void registerFormOpener(const std::string& formClass, FormOpener opener);
void unregisterFormOpener(const std::string& formClass);
bool hasFormOpener(const std::string& formClass);
// Runs the opener; false when none is registered.
bool openRegisteredForm(const std::string& formClass);

// The main bar's PDF preview and mail form, for the forms of every part of
// the program. The main bar installs them while it exists; without it they
// return false and show nothing.
using PdfPreviewHook = std::function<void(const std::string& pdfPath)>;
using MailFormHook = std::function<void(const std::string& recipient, const std::string& reference,
                                        const std::string& cfdName)>;
void setPdfPreviewHook(PdfPreviewHook hook);
void setMailFormHook(MailFormHook hook);
bool showPdfPreview(const std::string& pdfPath);
bool showMailForm(const std::string& recipient, const std::string& reference, const std::string& cfdName);

}  // namespace travesa::ui
