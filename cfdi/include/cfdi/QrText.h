#pragma once
// The text of an invoice's two-dimensional bar code, in the form the tax
// authority's verification reads for CFDI 3.2:
//   ?re=<issuer RFC>&rr=<receiver RFC>&tt=<total>&id=<UUID>
// The total has 17 characters (10 integer digits padded with zeros, ".", six
// decimals), an "&" inside an RFC is written "&amp;", and the text is
// single-byte windows-1252 (so "Ñ" is the byte D1). Every writer of the bar
// code (main program, Kodrix, the PDF library) builds it here.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace travesa {

class BarcodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The four values of a stamped CFDI that go into the bar code, as UTF-8 text
// with XML escapes already resolved.
struct QrFields {
    std::string rfcEmisor;
    std::string rfcReceptor;
    std::string total;
    std::string uuid;
};

// A decimal total ("1160", "1160.5", "0.01") written as the bar code wants it:
// "0000001160.000000". More than six decimals round half up. Throws
// BarcodeError for text that is not a non-negative decimal, or a total with
// more than ten integer digits.
std::string formatQrTotal(std::string_view total);

// The bar code text as windows-1252 bytes. RFCs and UUID are UTF-8; throws
// BarcodeError when the total is not a number (see formatQrTotal).
std::string buildQrText(std::string_view rfcEmisor, std::string_view rfcReceptor,
                        std::string_view total, std::string_view uuid);
std::string buildQrText(const QrFields& fields);

// Reads the four values from a stamped CFDI 3.2 file: the root's `total`, the
// `rfc` of its Emisor and Receptor children, and the `UUID` of the
// TimbreFiscalDigital inside its Complemento. The file is parsed without
// network access and may not declare a DTD or entities. Throws BarcodeError
// when the file cannot be read or parsed, or a value is missing or empty.
QrFields readQrFields(const std::filesystem::path& xmlFile);

}  // namespace travesa
