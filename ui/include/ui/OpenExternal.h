#pragma once
// Hands a web address or a file to the desktop: the default browser, the
// PDF viewer. Tests put a recorder in its place.
#include <functional>
#include <string>

namespace travesa::ui {

// A text with "://" is a web address; anything else is a local file path.
// False when the desktop could not open it.
bool openExternal(const std::string& urlOrPath);

// A PDF file: the desktop's viewer, else the program's own preview (the main
// bar's, showPdfPreview) when the desktop has no launcher for it. False when
// neither could show it.
bool openPdf(const std::string& path);

// Replaces what openExternal does; an empty hook restores the desktop's.
using OpenExternalHook = std::function<bool(const std::string& urlOrPath)>;
void setOpenExternalHook(OpenExternalHook hook);

}  // namespace travesa::ui
