#include "rendering/PdfPath.h"

#include <vector>

#include "core/Encoding.h"

namespace fs = std::filesystem;

namespace travesa {

fs::path pdfPathForXml(const fs::path& xml) {
    std::vector<fs::path> parts(xml.begin(), xml.end());
    if (parts.empty()) throw PdfPathError("La ruta del CFDI está vacía");
    // Only folders count: the file name itself is the last part.
    for (size_t i = parts.size() - 1; i-- > 0;) {
        if (parts[i] == "xmlexped") {
            parts[i] = "pdfexped";
            break;
        }
    }
    fs::path name = parts.back();
    if (iequals(name.extension().string(), ".xml")) name.replace_extension(".pdf");
    parts.back() = name;

    fs::path out;
    for (const fs::path& p : parts) out /= p;
    if (out == xml)
        throw PdfPathError("El PDF de " + xml.string() +
                           " se escribiría sobre el propio CFDI; se necesita la extensión .xml o la carpeta xmlexped");
    return out;
}

}  // namespace travesa
