#include "rendering/Kodrix.h"

#include <system_error>

#include "qrcodelib.h"

namespace fs = std::filesystem;

namespace travesa {

void createKodrixDeXml(const fs::path& xmlFile, const fs::path& bmpFile, std::string& uuid) {
    QrFields fields;
    std::string text;
    try {
        fields = readQrFields(xmlFile);
        text = buildQrText(fields);
    } catch (...) {
        // A bitmap of an earlier invoice must never be drawn for this one.
        std::error_code ec;
        fs::remove(bmpFile, ec);
        throw;
    }
    if (writeQrBitmap(text.c_str(), kKodrixSize, kKodrixSize, bmpFile.c_str()) != QRCODELIB_OK)
        throw BarcodeError("No se pudo escribir el código de barras " + bmpFile.string());
    uuid = fields.uuid;
}

}  // namespace travesa
