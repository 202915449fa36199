/*
 * Reads a company's view options from its own INI file in the db folder, named after the company
 * key. Keys that are not a single plain path segment are refused: the path builder throws, while
 * the reader returns defaults.
 */
#include "company/ViewConfig.h"

#include <stdexcept>

#include "core/IniFile.h"
#include "core/ProgramFolder.h"

namespace travesa {

std::filesystem::path configAdvancePath(const std::string& claveEmpresa) {
    if (!isPlainSegment(claveEmpresa))
        throw std::invalid_argument("company key is not a plain name: " + claveEmpresa);
    return programFolder() / "db" / (claveEmpresa + "CONFIGADVANCE.ini");
}

ViewConfig readViewConfig(const std::string& claveEmpresa) {
    ViewConfig c;
    if (!isPlainSegment(claveEmpresa)) return c;
    const IniFile ini(configAdvancePath(claveEmpresa));
    c.uses = ini.readBool(kViewConfigSection, "uses", c.uses);
    c.templateFile = ini.readString(kViewConfigSection, "template", c.templateFile);
    c.invoiceFormat = ini.readString(kViewConfigSection, "invoiceFormat", c.invoiceFormat);
    c.precision = ini.readBool(kViewConfigSection, "precision", c.precision);
    // sufijo becomes "MN" only when the file says exactly that; any other value keeps the default.
    if (ini.readString(kViewConfigSection, "sufijo", c.sufijo) == "MN") c.sufijo = "MN";
    return c;
}

}  // namespace travesa
