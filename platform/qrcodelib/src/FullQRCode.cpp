/*
 * Implements the exported BMP writer on top of makeQrBitmap. The symbol is drawn in memory,
 * encoded as BMP and written atomically to path. Every failure, including an exception, becomes a
 * result code, and then whatever is at path is removed unless it is a directory.
 */
#include "qrcodelib.h"

#include <filesystem>
#include <system_error>

#include "QrSymbol.h"
#include "core/Bitmap.h"
#include "core/FileIO.h"

namespace {

int32_t writeSymbol(const char* text, int32_t width, int32_t height, const char* path) {
    travesa::Bitmap picture;
    if (const int32_t result = travesa::makeQrBitmap(text, width, height, picture); result != QRCODELIB_OK)
        return result;
    try {
        travesa::writeFileAtomic(path, travesa::encodeBmp(picture));
    } catch (...) {
        // Encoding or writing failures arrive as exceptions and are reported as one code.
        return QRCODELIB_NOT_WRITTEN;
    }
    return QRCODELIB_OK;
}

}  // namespace

extern "C" int32_t FullQRCode(int32_t, int32_t, int32_t, int32_t, const char* text, int32_t,
                              int32_t, int32_t, int32_t, int32_t width, int32_t height,
                              const char* path) {
    if (!path || !*path) return QRCODELIB_BAD_ARGUMENT;
    int32_t result;
    try {
        result = writeSymbol(text, width, height, path);
    } catch (...) {
        result = QRCODELIB_NOT_WRITTEN;
    }
    // A bitmap of an earlier text must not stay behind to be printed as this one.
    if (result != QRCODELIB_OK) {
        std::error_code ec;
        // symlink_status means a link at path is itself removed, not its target. ec keeps a
        // missing file or a failed removal from throwing.
        if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, ec)))
            std::filesystem::remove(path, ec);
    }
    return result;
}
