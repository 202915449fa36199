#include "issuing/Addenda.h"

#include "core/Encoding.h"

namespace travesa {

namespace {

bool xmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

std::string attr(const std::string& value) {
    std::u32string kept;
    for (char32_t c : utf8ToUtf32(value))
        if (xmlChar(c)) kept += c;
    std::string out;
    for (char c : utf32ToUtf8(kept)) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            case '>': out += "&gt;"; break;
            case '<': out += "&lt;"; break;
            default: out += c;
        }
    }
    return out;
}

void group(std::string& out, const char* groupName, const char* itemName,
           const std::vector<TInformacionAdicional>& items,
           const std::vector<std::pair<const char*, const std::string& (TInformacionAdicional::*)() const>>& attrs) {
    if (items.empty()) return;
    out += "<addenda:";
    out += groupName;
    out += ">";
    for (const TInformacionAdicional& item : items) {
        out += "<addenda:";
        out += itemName;
        for (const auto& [name, get] : attrs) {
            out += ' ';
            out += name;
            out += "=\"" + attr((item.*get)()) + "\"";
        }
        out += " />";
    }
    out += "</addenda:";
    out += groupName;
    out += ">";
}

}  // namespace

std::string buildAddenda(const InformacionAdicional& info) {
    if (info.campos.empty() && info.leyendas.empty() && info.etiquetas.empty() && info.firmas.empty() &&
        info.desglose.empty() && info.imagenes.empty())
        return {};
    using T = TInformacionAdicional;
    const std::string ns = kAddendaNamespace;
    std::string out = "<cfdi:Addenda xmlns:addenda=\"" + ns + "\" xsi:schemaLocation=\"" + ns + " " + ns +
                      ".xsd\"><addenda:Addenda ";
    if (!info.tituloComprobante.empty()) out += "tituloComprobante=\"" + attr(info.tituloComprobante) + "\" ";
    if (!info.cantidadLetra.empty()) out += "cantidadLetra=\"" + attr(info.cantidadLetra) + "\" ";
    out += ">";
    group(out, "CamposAdicionales", "CampoAdicional", info.campos,
          {{"titulo", &T::getTitulo}, {"valor", &T::getValor}, {"id", &T::getId}});
    group(out, "Leyendas", "Leyenda", info.leyendas, {{"valor", &T::getValor}, {"id", &T::getId}});
    group(out, "Etiquetas", "Etiqueta", info.etiquetas, {{"valor", &T::getValor}, {"id", &T::getId}});
    group(out, "Firmas", "Firma", info.firmas,
          {{"nombre", &T::getValor}, {"id", &T::getId}, {"titulo", &T::getTitulo}, {"cargo", &T::getCargo},
           {"area", &T::getArea}});
    group(out, "Desglose", "ElementoDesglose", info.desglose,
          {{"titulo", &T::getTitulo}, {"cantidad", &T::getValor}, {"orden", &T::getId}});
    group(out, "Imagenes", "Imagen", info.imagenes, {{"path", &T::getValor}, {"id", &T::getId}});
    out += "</addenda:Addenda></cfdi:Addenda>";
    return out;
}

}  // namespace travesa
