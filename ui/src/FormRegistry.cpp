#include "ui/FormRegistry.h"

namespace travesa::ui {

namespace {

QPointer<QWidget>& mainBarRef() {
    static QPointer<QWidget> bar;
    return bar;
}

std::map<std::string, FormOpener>& openers() {
    static std::map<std::string, FormOpener> map;
    return map;
}

PdfPreviewHook& previewHook() {
    static PdfPreviewHook hook;
    return hook;
}

MailFormHook& mailHook() {
    static MailFormHook hook;
    return hook;
}

}  // namespace

void setPdfPreviewHook(PdfPreviewHook hook) { previewHook() = std::move(hook); }
void setMailFormHook(MailFormHook hook) { mailHook() = std::move(hook); }

bool showPdfPreview(const std::string& pdfPath) {
    PdfPreviewHook hook = previewHook();  // the hook may replace itself
    if (!hook) return false;
    hook(pdfPath);
    return true;
}

bool showMailForm(const std::string& recipient, const std::string& reference, const std::string& cfdName) {
    MailFormHook hook = mailHook();
    if (!hook) return false;
    hook(recipient, reference, cfdName);
    return true;
}

QWidget* mainBarWindow() { return mainBarRef().data(); }
void setMainBarWindow(QWidget* bar) { mainBarRef() = bar; }

void showMainBarAgain() {
    QWidget* bar = mainBarWindow();
    if (!bar) return;
    bar->show();
    bar->raise();
}

void registerFormOpener(const std::string& formClass, FormOpener opener) {
    openers()[formClass] = std::move(opener);
}

void unregisterFormOpener(const std::string& formClass) { openers().erase(formClass); }

bool hasFormOpener(const std::string& formClass) { return openers().count(formClass) != 0; }

bool openRegisteredForm(const std::string& formClass) {
    auto it = openers().find(formClass);
    if (it == openers().end()) return false;
    FormOpener opener = it->second;  // the opener may re-register
    opener();
    return true;
}

}  // namespace travesa::ui
