#pragma once
// The bar code bitmap of a stamped invoice, drawn by the renderer and shown by
// the stored-invoice viewer.
#include <filesystem>
#include <string>

#include "cfdi/QrText.h"

namespace travesa {

// The bar code sides, in pixels, of the main program's bitmap.
inline constexpr int kKodrixSize = 119;

// Writes the bar code bitmap of the stamped CFDI `xmlFile` at `bmpFile`,
// replacing any file there, and sets `uuid` to the stamp's UUID. Throws
// BarcodeError when the CFDI cannot be read, lacks a value, or the bitmap
// cannot be written; then no bitmap is left at `bmpFile` and `uuid` is
// unchanged.
void createKodrixDeXml(const std::filesystem::path& xmlFile, const std::filesystem::path& bmpFile,
                       std::string& uuid);

}  // namespace travesa
