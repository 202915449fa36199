// Settings files of any content: every section and key reads, and a value
// written into the file reads back as written, the rest kept.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "core/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    travesa::IniFile ini(fuzz::inputFile(data, size, "settings.ini"));
    const auto sections = ini.readSections();
    size_t keys = 0;
    for (const auto& s : sections) {
        for (const auto& k : ini.readSection(s)) {
            ++keys;
            (void)ini.readString(s, k);
            (void)ini.readInteger(s, k);
            (void)ini.readFloat(s, k);
            (void)ini.readBool(s, k);
        }
    }
    // Blanks at the ends, "=", brackets and ";" must all read back.
    const std::string value = " dato = con [corchetes] ; y otra cosa ";
    ini.writeString("Fuzz", "Clave", value);
    travesa::IniFile again(ini.path());
    if (again.readString("Fuzz", "Clave") != value) std::abort();
    if (again.readSections().size() < sections.size()) std::abort();
    (void)keys;
    return 0;
}
