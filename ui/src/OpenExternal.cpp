#include "ui/OpenExternal.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "ui/FormRegistry.h"

namespace travesa::ui {

namespace {

OpenExternalHook& hook() {
    static OpenExternalHook h;
    return h;
}

}  // namespace

void setOpenExternalHook(OpenExternalHook h) { hook() = std::move(h); }

bool openExternal(const std::string& urlOrPath) {
    if (OpenExternalHook h = hook()) return h(urlOrPath);
    const QString text = QString::fromStdString(urlOrPath);
    const QUrl url = urlOrPath.find("://") != std::string::npos ? QUrl(text) : QUrl::fromLocalFile(text);
    return QDesktopServices::openUrl(url);
}

bool openPdf(const std::string& path) { return openExternal(path) || showPdfPreview(path); }

}  // namespace travesa::ui
