// The safe XML layer: any text either loads or throws XmlError, and every
// handle on a loaded document can be walked.
#include "FuzzSupport.h"
#include "core/XmlDocument.h"

namespace {

void walk(const travesa::XmlElement& e, int depth) {
    (void)e.name();
    (void)e.namespaceUri();
    (void)e.attributes();
    (void)e.attribute("xmlns");
    (void)e.text();
    (void)e.child("Emisor");
    (void)e.childNs("Complemento", "http://www.sat.gob.mx/cfd/3");
    if (depth > 64) return;
    for (const auto& c : e.children()) walk(c, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    travesa::XmlDocument doc;
    try {
        doc.loadText(fuzz::bytes(data, size));
    } catch (const travesa::XmlError&) {
        return 0;
    }
    walk(doc.root(), 0);
    return 0;
}
