#include "kodrix.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/ProgramFolder.h"
#include "cfdi/QrText.h"
#include "qrcodelib.h"

namespace fs = std::filesystem;

namespace {

// A generic-public invoice with a zero total, so a scan of the test bitmap
// shows the same shape as a real one.
constexpr const char* kTestRfc = "XAXX010101000";
constexpr const char* kTestUuid = "00000000-0000-0000-0000-000000000000";

int32_t writeBeside(const std::string& text, int32_t width, int32_t height, const char* name) {
    const fs::path target = travesa::programFolder() / name;
    return travesa::writeQrBitmap(text.c_str(), width, height, target.c_str()) == QRCODELIB_OK
               ? KODRIX_OK
               : KODRIX_NOT_WRITTEN;
}

void removeStale(const char* name) {
    std::error_code ec;
    fs::remove(travesa::programFolder() / name, ec);
}

}  // namespace

extern "C" int32_t GeneraKodrix(const char* xmlPath, int32_t width, int32_t height) {
    constexpr const char* kName = "Kodrix.bmp";
    try {
        if (!xmlPath) {
            removeStale(kName);
            return KODRIX_BAD_CFDI;
        }
        std::string text;
        try {
            text = travesa::buildQrText(travesa::readQrFields(xmlPath));
        } catch (const travesa::BarcodeError&) {
            removeStale(kName);
            return KODRIX_BAD_CFDI;
        }
        return writeBeside(text, width, height, kName);
    } catch (...) {
        removeStale(kName);
        return KODRIX_NOT_WRITTEN;
    }
}

extern "C" int32_t GeneraKodrixPrueba(int32_t width, int32_t height) {
    try {
        std::fprintf(stderr, "%d - %d\n", static_cast<int>(width), static_cast<int>(height));
        return writeBeside(travesa::buildQrText(kTestRfc, kTestRfc, "0", kTestUuid), width, height,
                           "KodrixPrueba.bmp");
    } catch (...) {
        removeStale("KodrixPrueba.bmp");
        return KODRIX_NOT_WRITTEN;
    }
}
