#pragma once
// Where the PDF of a stored CFDI goes: beside it in the sibling of its
// `xmlexped` folder. The renderer writes it there; the mail form and the
// issued-invoice browser look for it there.
#include <filesystem>
#include <stdexcept>

namespace travesa {

// The path would overwrite the CFDI itself.
class PdfPathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The CFDI path with its last folder named `xmlexped` turned into `pdfexped`
// and its extension ".xml" (any letter case) turned into ".pdf"; nothing
// else changes, so "A-xml.XML" keeps the "xml" of its name. Throws
// PdfPathError when the result would be the CFDI path itself. Touches no file.
std::filesystem::path pdfPathForXml(const std::filesystem::path& xml);

}  // namespace travesa
