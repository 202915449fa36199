#include "render/XMLComprobante.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "core/AmountInWords.h"
#include "core/Format.h"
#include "core/XmlDocument.h"
#include "render/RenderError.h"

namespace vistrel {

namespace fs = std::filesystem;
using travesa::XmlElement;

std::string foldCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

std::string formatGeneral(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string out(buffer, result.ptr);
    if (out == "-0") out = "0";
    return out;
}

double toDecimal(std::string_view text, std::string_view what) {
    if (auto v = travesa::parseDecimal(text); v && std::isfinite(*v)) return *v;
    throw RenderError("'" + std::string(text) + "' no es un número válido (" + std::string(what) + ")");
}

std::string removeNoCase(std::string text, std::string_view pattern) {
    if (pattern.empty()) return text;
    const char first = foldAscii(pattern[0]), last = pattern.back();
    const bool lastIsLetter = foldAscii(last) != last || (last >= 'a' && last <= 'z');
    const NoCaseEqual same;
    // The first match at or after `from`, as a search of the folded text finds
    // it. The prefixes removed end in a separator, which is looked for first.
    auto find = [&](size_t from) {
        if (!lastIsLetter) {
            for (size_t end = from + pattern.size() - 1; end < text.size(); ++end) {
                const void* hit = std::memchr(text.data() + end, last, text.size() - end);
                if (!hit) break;
                end = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
                const size_t at = end + 1 - pattern.size();
                if (same(std::string_view(text).substr(at, pattern.size()), pattern)) return at;
            }
            return std::string::npos;
        }
        for (size_t at = from; at + pattern.size() <= text.size(); ++at)
            if (foldAscii(text[at]) == first && same(std::string_view(text).substr(at, pattern.size()), pattern))
                return at;
        return std::string::npos;
    };
    size_t match = find(0);
    if (match == std::string::npos) return text;
    // Each match is looked for where the previous one ended; what stays is
    // copied down over the removed text.
    size_t out = match;
    for (size_t from = match + pattern.size();; from = match + pattern.size()) {
        match = find(from);
        const size_t stop = match == std::string::npos ? text.size() : match;
        std::copy(text.begin() + static_cast<std::ptrdiff_t>(from), text.begin() + static_cast<std::ptrdiff_t>(stop),
                  text.begin() + static_cast<std::ptrdiff_t>(out));
        out += stop - from;
        if (match == std::string::npos) break;
    }
    text.resize(out);
    return text;
}

namespace {

std::string removeExact(std::string text, std::string_view pattern) {
    for (size_t at = 0; (at = text.find(pattern, at)) != std::string::npos;) text.erase(at, pattern.size());
    return text;
}

}  // namespace

std::string memoFieldKey(std::string key) {
    for (std::string_view p : {"Comprobante|", "cfdi:", "tfd:", "FacturaGlobal|"}) key = removeNoCase(std::move(key), p);
    key = removeExact(std::move(key), "SelloCFD|");
    for (std::string_view p : {"SelloSAT|", "CadenaOriginal|"}) key = removeNoCase(std::move(key), p);
    return key;
}

XmlElement childNamed(const XmlElement& parent, std::string_view name) {
    for (const XmlElement& c : parent.children())
        if (c.name() == name) return c;
    return {};
}

namespace {

std::string stripNodePrefixes(std::string name) {
    for (std::string_view p : {"cfdi:", "tfd:", "detallista:", "donat:", "leyendasFisc:"})
        if (name.find(':') != std::string::npos) name = removeNoCase(std::move(name), p);
    return name;
}

bool isBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

}  // namespace

void TXMLComprobante::addElemento(std::string key, std::string value) {
    slistaElementos.Add(std::move(key), TXMLComprobanteElement{std::move(value)});
}

std::string TXMLComprobante::getElemento(std::string_view nombreElemento) const {
    const TXMLComprobanteElement* e = slistaElementos.Find(nombreElemento);
    return e ? e->valor : std::string();
}

std::vector<std::string> TXMLComprobante::getElementosXml() const {
    std::vector<std::string> out;
    out.reserve(slistaElementos.Count());
    for (const auto& [key, element] : slistaElementos) out.push_back(key + " = " + element->valor);
    return out;
}

std::string TXMLComprobante::required(const std::string& key, const char* what) const {
    if (!slistaElementos.Find(key)) throw RenderError(std::string("El CFDI no tiene ") + what);
    return getElemento(key);
}

int TXMLComprobante::getDecimales(std::string_view text) {
    const size_t dot = text.find('.');
    return dot == std::string_view::npos ? 0 : static_cast<int>(text.size() - dot - 1);
}

std::string TXMLComprobante::padDecimales(std::string text, int n) {
    if (n <= 0) return text;
    if (text.find('.') == std::string::npos) text += '.';
    while (getDecimales(text) < n) text += '0';
    return text;
}

void TXMLComprobante::procesaComprobante(const fs::path& xmlPath) {
    sxmlPath = xmlPath;
    std::error_code ec;
    if (!fs::is_regular_file(xmlPath, ec)) return;

    travesa::XmlDocument doc;
    try {
        doc.loadFile(xmlPath);
    } catch (const travesa::XmlError& e) {
        throw RenderError(std::string("El CFDI no es un XML válido: ") + e.what());
    }
    const XmlElement root = doc.root();
    std::string key = removeNoCase(root.name(), "cfdi:");
    key.reserve(256);
    readNodos(root, key);
    readConceptos(childNamed(root, "cfdi:Conceptos"));

    addElemento("Comprobante|seriefolio", getElemento("Comprobante|serie") + " " + getElemento("Comprobante|folio"));

    const std::string tfd = "Comprobante|Complemento|TimbreFiscalDigital|";
    const std::string cadena = "||" + required(tfd + "version", "timbre fiscal (version)") + "|" +
                               required(tfd + "UUID", "timbre fiscal (UUID)") + "|" +
                               required(tfd + "FechaTimbrado", "timbre fiscal (FechaTimbrado)") + "|" +
                               required(tfd + "selloCFD", "timbre fiscal (selloCFD)") + "|" +
                               required(tfd + "noCertificadoSAT", "timbre fiscal (noCertificadoSAT)") + "||";
    uuid = getElemento(tfd + "UUID");

    auto present = [&](const char* key) { return slistaElementos.Find(key) != nullptr; };
    if (present("Comprobante|total")) totalComprobante = upperAscii(getElemento("Comprobante|total"));
    if (present("Comprobante|Emisor|rfc")) rfcEmisor = upperAscii(getElemento("Comprobante|Emisor|rfc"));
    if (present("Comprobante|Receptor|rfc")) rfcReceptor = upperAscii(getElemento("Comprobante|Receptor|rfc"));
    moneda = present("Comprobante|Moneda") ? upperAscii(getElemento("Comprobante|Moneda")) : "MXN";
    descuento = upperAscii(getElemento("Comprobante|descuento"));
    motivoDescuento = getElemento("Comprobante|motivoDescuento");
    if (present("Comprobante|Emisor|RegimenFiscal|Regimen"))
        regimen = upperAscii(getElemento("Comprobante|Emisor|RegimenFiscal|Regimen"));
    tipoCambio = upperAscii(getElemento("Comprobante|TipoCambio"));
    const bool pesos = moneda == "MXN" || moneda == "MN";
    if (pesos) tipoCambio.clear();

    addElemento(tfd + "CadenaOriginal", cadena);

    // The total in words, rounded to cents first. Only pesos get the
    // currency word; any other currency is named by its code alone.
    const std::string total = required("Comprobante|total", "total");
    const double value = toDecimal(total, "total del comprobante");
    const auto cents = travesa::Money::parse(travesa::formatFloat("########0.00", value));
    std::string words;
    try {
        if (!cents) throw travesa::AmountInWordsError();
        words = travesa::getCantidadConLetra(travesa::kWordsSpanish, travesa::kWordsMasculine, *cents,
                                             pesos ? "PESOS" : "");
    } catch (const travesa::AmountInWordsError&) {
        throw RenderError(std::string(travesa::kAmountInWordsErrorText) + ": el total " + total +
                          " no se puede escribir con letra");
    }
    addElemento("Comprobante|Total|CantidadConLetra", words + " " + moneda);

    // "<date>:<legend>": the date goes to the time limit, the legend to both keys.
    if (const int at = slistaElementos.IndexOf("Comprobante|condicionesDePago"); at >= 0) {
        const auto shared = slistaElementos.Shared(static_cast<size_t>(at));
        const std::string terms = shared->valor;
        const size_t colon = terms.find(':');
        const std::string limit = colon == std::string::npos ? "" : "Fecha Límite de Pago: " + terms.substr(0, colon);
        shared->valor = colon == std::string::npos ? terms : terms.substr(colon + 1);
        slistaElementos.Add("Comprobante|condicionesDePago|condicionesDePagoLeyenda", shared);
        addElemento("Comprobante|tiempoLimite", limit);
    }

    readImpuestos(root);
    readAddenda(root);
}

// `path` is the node's key; each level appends its part and takes it off
// again, so the walk builds no key but the ones it stores.
void TXMLComprobante::readNodos(const XmlElement& node, std::string& path) {
    const XmlElement first = node.firstChildElement();
    if (!first) {
        std::string text = node.text();
        if (!text.empty() && !isBlank(text)) addElemento(path, std::move(text));
    }
    const size_t base = path.size();
    for (auto& [name, value] : node.attributes()) {
        path.append(1, '|').append(name);
        addElemento(path, std::move(value));
        path.resize(base);
    }
    for (XmlElement child = first; child; child = child.nextSiblingElement()) {
        path.append(1, '|').append(stripNodePrefixes(child.name()));
        readNodos(child, path);
        path.resize(base);
    }
}

void TXMLComprobante::readConceptos(const XmlElement& conceptos) {
    listaConceptos.clear();
    for (const XmlElement& node : conceptos.children()) {
        TConcepto c;
        for (const auto& [name, value] : node.attributes()) {
            if (name == "cantidad") c.cantidad = value;
            else if (name == "unidad") c.unidad = value;
            else if (name == "descripcion") c.descripcion = value;
            else if (name == "valorUnitario") c.valorUnitario = value;
            else if (name == "importe") c.importe = value;
            else if (name == "noIdentificacion") c.noIdentificacion = value;
        }
        for (const XmlElement& part : node.children()) {
            const std::string partName = part.name();
            for (const auto& [name, value] : part.attributes()) {
                if (name == "numero" && partName == "cfdi:CuentaPredial") c.numeroCuentaPredial = value;
                else if (name == "numero" && partName == "cfdi:InformacionAduanera") c.numeroPedimento = value;
                else if (name == "fecha") c.fechaPedimento = value;
                else if (name == "aduana") c.aduana = value;
            }
        }
        listaConceptos.push_back(std::move(c));
    }
}

void TXMLComprobante::readImpuestos(const XmlElement& root) {
    listaDesglose.Clear();
    auto add = [&](std::string titulo, std::string valor) {
        std::string key = titulo;
        listaDesglose.Add(std::move(key), TXMLElementoDesglose{std::move(titulo), std::move(valor)});
    };
    std::string subTotal = root.attr("subTotal");
    if (!descuento.empty()) {
        add("Importe", subTotal);
        add("Descuento", descuento);
        const double net = toDecimal(subTotal, "subTotal") - toDecimal(descuento, "descuento");
        subTotal = padDecimales(formatGeneral(net), std::max(getDecimales(subTotal), getDecimales(descuento)));
        add("Subtotal", subTotal);
    } else {
        add("SubTotal", subTotal);
    }

    const XmlElement impuestos = childNamed(root, "cfdi:Impuestos");
    const XmlElement traslados = childNamed(impuestos, "cfdi:Traslados");
    auto readTax = [](const XmlElement& e) {
        TXMLImpuesto tax;
        for (const auto& [name, value] : e.attributes()) {
            if (name == "impuesto") tax.impuesto = value;
            else if (name == "tasa") tax.tasa = value;
            else if (name == "importe") tax.importe = value;
        }
        return tax;
    };

    double ieps = 0;
    bool anyIeps = false;
    for (const XmlElement& t : traslados.children()) {
        const TXMLImpuesto tax = readTax(t);
        if (tax.impuesto != "IEPS") continue;
        add(tax.impuesto + " " + tax.tasa + "%", tax.importe);
        std::string amount;
        for (size_t i = 0; i < tax.importe.size(); ++i) {
            if (tax.importe.compare(i, 2, "$ ") == 0) { ++i; continue; }
            if (tax.importe[i] != ',') amount += tax.importe[i];
        }
        ieps += toDecimal(amount, "importe de IEPS");
        anyIeps = true;
    }
    if (anyIeps) add("SubTotal IEPS", formatGeneral(toDecimal(subTotal, "subTotal") + ieps));
    for (const XmlElement& t : traslados.children()) {
        const TXMLImpuesto tax = readTax(t);
        if (tax.impuesto == "IVA") add(tax.impuesto + " (" + tax.tasa + "%)", tax.importe);
    }

    const XmlElement locales = childNamed(childNamed(root, "cfdi:Complemento"), "implocal:ImpuestosLocales");
    auto localLines = [&](const char* localName, const char* kind, const char* rate) {
        for (const XmlElement& e : locales.children())
            if (e.localName() == localName) add(e.attr(kind) + " " + e.attr(rate) + "%", e.attr("Importe"));
    };
    localLines("TrasladosLocales", "ImpLocTrasladado", "TasadeTraslado");
    for (const XmlElement& r : childNamed(impuestos, "cfdi:Retenciones").children()) {
        const TXMLImpuesto tax = readTax(r);
        add(tax.impuesto + " Retenido", tax.importe);
    }
    localLines("RetencionesLocales", "ImpLocRetenido", "TasadeRetencion");
}

void TXMLComprobante::readAddenda(const XmlElement& root) {
    for (TListaInformacion* list : {&slistaInformacionAdicional, &slistaLeyendas, &slistaEtiquetas, &slistaFirmas,
                                    &slistaDesglosePersonalizado, &slistaImagenes, &slistaColumnas})
        list->Clear();
    const XmlElement addenda = childNamed(childNamed(root, "cfdi:Addenda"), "addenda:Addenda");
    if (!addenda) return;
    stituloComprobante.clear();
    scantidadLetraComprobante.clear();
    for (const auto& [name, value] : addenda.attributes()) {
        if (name == "tituloComprobante") stituloComprobante = value;
        else if (name == "cantidadLetra") scantidadLetraComprobante = value;
    }

    enum Prop { Id, Valor, Titulo, Cargo, Area };
    struct Attr {
        const char* name;
        Prop prop;
    };
    struct Section {
        const char* element;
        TListaInformacion* list;
        std::vector<Attr> attrs;
        bool keyedByPosition;
    };
    const Section sections[] = {
        {"addenda:CamposAdicionales", &slistaInformacionAdicional, {{"id", Id}, {"valor", Valor}, {"titulo", Titulo}}, false},
        {"addenda:Leyendas", &slistaLeyendas, {{"id", Id}, {"valor", Valor}}, false},
        {"addenda:Etiquetas", &slistaEtiquetas, {{"id", Id}, {"valor", Valor}}, false},
        {"addenda:Firmas", &slistaFirmas,
         {{"id", Id}, {"titulo", Titulo}, {"nombre", Valor}, {"cargo", Cargo}, {"area", Area}}, false},
        {"addenda:Desglose", &slistaDesglosePersonalizado, {{"orden", Id}, {"titulo", Titulo}, {"cantidad", Valor}}, true},
        {"addenda:Imagenes", &slistaImagenes, {{"id", Id}, {"path", Valor}}, true},
        {"addenda:Columnas", &slistaColumnas, {{"id", Id}, {"valor", Valor}}, true},
    };
    for (const Section& s : sections) {
        int position = 0;
        for (const XmlElement& item : childNamed(addenda, s.element).children()) {
            TInformacionAdicional info;
            for (const auto& [name, value] : item.attributes())
                for (const Attr& a : s.attrs)
                    if (name == a.name) {
                        std::string* target[] = {&info.id, &info.Valor, &info.Titulo, &info.Cargo, &info.Area};
                        *target[a.prop] = value;
                    }
            std::string key = s.keyedByPosition ? std::to_string(position) : info.id;
            s.list->Add(std::move(key), std::move(info));
            ++position;
        }
        // A breakdown in the addenda replaces the computed one, in document order.
        if (s.list == &slistaDesglosePersonalizado && !slistaDesglosePersonalizado.Empty()) {
            listaDesglose.Clear();
            for (const auto& [key, item] : slistaDesglosePersonalizado)
                listaDesglose.Add(item->Titulo, TXMLElementoDesglose{item->Titulo, item->Valor});
        }
    }
}

}  // namespace vistrel
