// The cadena a page prints (written straight from the parsed document while
// the shipped stylesheet is in place) against the one the stylesheet gives
// when run, which the seal signs: any document on which they differ is a
// fault.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "cfdi/CadenaOriginal.h"
#include "core/XmlDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::scratch();  // the program folder with the shipped stylesheet
    const std::string_view text = fuzz::bytes(data, size);
    std::string shown, signed_;
    try {
        travesa::XmlDocument parsed;
        parsed.loadText(text, "del comprobante");
        shown = travesa::cadenaOriginal(parsed);
        signed_ = travesa::cadenaOriginal(text);
    } catch (const travesa::XmlError&) {
        return 0;
    } catch (const travesa::SignerError&) {
        return 0;
    }
    if (shown != signed_) std::abort();
    return 0;
}
