#include "issuing/Editores.h"

#include <sstream>

#include "core/Encoding.h"
#include "core/FileIO.h"

namespace travesa {

namespace {

// Characters the description never holds (typed keys are dropped).
constexpr std::u32string_view kTeclasDescartadas =
    U"\"¡¿ÁÄáäÉËéëÍÏíïÓÖóöÚÜúü´*¨<>&";

}  // namespace

bool muestraTABs(std::string& text) {
    bool found = text.find('\t') != std::string::npos;
    text = replaceAll(replaceAll(text, "\t", "^"), "^", "[TAB]");
    return found;
}

std::optional<char32_t> filtraTeclaDescripcion(char32_t key) {
    if (key >= U'a' && key <= U'z') key = key - U'a' + U'A';
    if (key == U'ñ') key = U'Ñ';
    if (kTeclasDescartadas.find(key) != std::u32string_view::npos) return std::nullopt;
    return key;
}

DescripcionLimpia limpiaDescripcion(std::string_view input) {
    static const std::pair<const char*, const char*> kCambios[] = {
        {"\"", ""}, {"¡", ""}, {"¿", ""},
        {"Á", "A"}, {"Ä", "A"}, {"á", "A"}, {"ä", "A"},
        {"É", "E"}, {"Ë", "E"}, {"é", "E"}, {"ë", "E"},
        {"Í", "I"}, {"Ï", "I"}, {"í", "I"}, {"ï", "I"},
        {"Ó", "O"}, {"Ö", "O"}, {"ó", "O"}, {"ö", "O"},
        {"Ú", "U"}, {"Ü", "U"}, {"ú", "U"}, {"ü", "U"},
        {"´", ""},  {"*", ""},  {"¨", ""},  {"<", ""}, {">", ""}, {"Â", ""}, {"&", ""},
    };
    DescripcionLimpia out{std::string(input), false};
    for (;;) {
        std::string s = asciiUpper(out.texto);
        for (const auto& [from, to] : kCambios) s = replaceAll(s, from, to);
        if (muestraTABs(s)) out.tabulacion = true;
        s = replaceAll(s, "[TAB]", " ");
        if (s == out.texto) return out;
        out.texto = std::move(s);
    }
}

const std::vector<std::string>& lineasIEPSGPorOmision() {
    static const std::vector<std::string> lines = {
        "MAGNA=7.72",    "MAGNA=7.36",       "MAGNA=0.36",     "PREMIUM=9.57", "PREMIUM=9.1308",
        "PREMIUM=0.493", "DIESEL=7.83",      "DISSEL=7.5312",  "DISSEL=0.2988"};
    return lines;
}

std::vector<std::string> preparaIEPSG(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        std::string text;
        for (const auto& l : lineasIEPSGPorOmision()) text += l + "\r\n";
        try {
            writeFileAtomic(file, text);
        } catch (const FileError&) {
            return lineasIEPSGPorOmision();  // a read-only program folder
        }
    }
    std::optional<std::string> text = readRegularFile(file, kIniSizeLimit);  // never waits on a pipe
    if (!text) return lineasIEPSGPorOmision();
    std::vector<std::string> lines;
    std::istringstream in(*text);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

}  // namespace travesa
