#include "render/XmlFormato.h"

#include <algorithm>
#include <charconv>
#include <climits>

#include "core/XmlDocument.h"
#include "render/RenderError.h"
#include "render/TextMeasure.h"

namespace vistrel {

using travesa::XmlElement;

namespace {

// A whole decimal number, optionally signed; RenderError otherwise.
int wholeNumber(const std::string& text, std::string_view attribute, std::string_view element) {
    std::string_view v = text;
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    int out = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size())
        throw RenderError("Plantilla: '" + text + "' no es un número entero válido (atributo " +
                          std::string(attribute) + " de " + std::string(element) + ")");
    return out;
}

// Reads the element's attributes into the item through `set`, which returns
// the text or number property of a known attribute name (null otherwise).
struct Target {
    std::string* text = nullptr;
    int* number = nullptr;
};

template <class Item, class Map>
Item readItem(const XmlElement& e, Map map) {
    Item item;
    const std::string element = e.name();
    for (const auto& [name, value] : e.attributes()) {
        Target t = map(item, name);
        if (t.text) *t.text = value;
        else if (t.number) {
            *t.number = wholeNumber(value, name, element);
            // The page canvas takes letter sizes up to 300 points only; a
            // larger one would fail later, halfway through a page.
            if (name == "size" && (*t.number < 0 || *t.number > 300))
                throw RenderError("Plantilla: el tamaño de letra '" + value + "' no es válido (atributo size de " +
                                  element + ")");
        }
    }
    return item;
}

#define TEXT(attr, prop) if (n == attr) return Target{&i.prop, nullptr};
#define NUM(attr, prop) if (n == attr) return Target{nullptr, &i.prop};

// The placement and font attributes every text item carries.
template <class Item>
Target boxTarget(Item& i, const std::string& n) {
    NUM("x", x) NUM("y", y) NUM("width", width) NUM("size", size)
    TEXT("color", color) TEXT("fuente", fuente) TEXT("alineacion", alineacion) TEXT("tipoFuente", tipoFuente)
    return Target{};
}

// An addenda slot: a text item with an id and a default text.
template <class Item>
auto slotReader(std::string Item::*id) {
    return [id](Item& i, const std::string& n) {
        if (n == "id") return Target{&(i.*id), nullptr};
        TEXT("default", campoDefault)
        return boxTarget(i, n);
    };
}

TField readField(const XmlElement& e) {
    return readItem<TField>(e, [](TField& i, const std::string& n) {
        TEXT("campo", campo) TEXT("label", labelField)
        return boxTarget(i, n);
    });
}

TMemo readMemo(const XmlElement& e) {
    TMemo memo = readItem<TMemo>(e, [](TMemo& i, const std::string& n) {
        TEXT("campo", campo) NUM("renglon", renglon)
        return boxTarget(i, n);
    });
    for (const XmlElement& child : e.children()) {
        TField& field = memo.fields.emplace_back(readField(child));
        field.clave = memoFieldKey(memo.campo + "|" + field.campo);
    }
    return memo;
}

TImagen readImagen(const XmlElement& e) {
    return readItem<TImagen>(e, [](TImagen& i, const std::string& n) {
        NUM("width", width) NUM("height", height) TEXT("id", id) NUM("x", x) NUM("y", y) NUM("proportional", proporcional)
        return Target{};
    });
}

TFirma readFirma(const XmlElement& e) {
    return readItem<TFirma>(e, [slot = slotReader(&TFirma::idFirma)](TFirma& i, const std::string& n) {
        NUM("height", height) TEXT("campo", Campo)
        return slot(i, n);
    });
}

#undef TEXT
#undef NUM

void readSection(const XmlElement& section, TElementos& out) {
    for (const XmlElement& e : section.children()) {
        const std::string name = e.name();
        if (name == "image") out.listaImagen.push_back(readImagen(e));
        else if (name == "field") out.listaField.push_back(readField(e));
        else if (name == "campoAdicional")
            out.listaCampoAdicional.push_back(readItem<TCampoAdicional>(e, slotReader(&TCampoAdicional::idCampoAdicional)));
        else if (name == "etiqueta") out.listaEtiqueta.push_back(readItem<TEtiqueta>(e, slotReader(&TEtiqueta::idEtiqueta)));
        else if (name == "firma") out.listaFirma.push_back(readFirma(e));
        else if (name == "leyenda") out.listaLeyenda.push_back(readItem<TLeyenda>(e, slotReader(&TLeyenda::idLeyenda)));
        else if (name == "memo") out.listaMemo.push_back(readMemo(e));
    }
}

}  // namespace

void TXmlFormato::readXmlFormatoImpresion(const std::filesystem::path& xmlFile) {
    if (xmlFile.empty()) {
        // The built-in template never changes: read once per process and
        // shared by every rendering.
        static const TXmlFormato builtIn = [] {
            TXmlFormato f;
            f.readXmlFormatoText(builtInTemplate(), "FormatoFactura");
            return f;
        }();
        *this = builtIn;
        return;
    }
    travesa::XmlDocument doc;
    try {
        doc.loadFile(xmlFile);
    } catch (const travesa::XmlError& e) {
        throw RenderError(std::string("La plantilla no es un XML válido: ") + e.what());
    }
    readRoot(doc.root());
}

void TXmlFormato::readXmlFormatoText(std::string_view text, std::string_view name) {
    travesa::XmlDocument doc;
    try {
        doc.loadText(text, name);
    } catch (const travesa::XmlError& e) {
        throw RenderError(std::string("La plantilla no es un XML válido: ") + e.what());
    }
    readRoot(doc.root());
}

void TXmlFormato::readRoot(const XmlElement& root) {
    auto sections = std::make_shared<Sections>();
    readSection(childNamed(root, "allPages"), sections->head);
    readSection(childNamed(root, "lastPage"), sections->footer);
    const XmlElement body = childNamed(root, "body");
    readSection(body, sections->body);
    const auto lines = body.attribute("nLineas");
    if (!lines) throw RenderError("Plantilla: la sección body no tiene nLineas");
    sections->numeroLineas = wholeNumber(*lines, "nLineas", "body");
    if (sections->numeroLineas < 1) throw RenderError("Plantilla: nLineas debe ser al menos 1, no " + *lines);
    FSections = std::move(sections);
}

int TXmlFormato::nLineas(const TMemo& memo, const TConcepto& c, std::string_view key, TLineas& column,
                         TextMeasure& measure) {
    std::string text;
    if (key == "cantidad") text = c.cantidad;
    else if (key == "unidad") text = c.unidad;
    else if (key == "valorUnitario") text = c.valorUnitario;
    else if (key == "importe") text = c.importe;
    else if (key == "noIdentificacion") text = c.noIdentificacion;
    else if (key == "descripcion") {
        text = c.descripcion;
        if (!c.numeroPedimento.empty()) text += "|Número de Pedimento: " + c.numeroPedimento;
        if (!c.fechaPedimento.empty()) text += " Fecha Pedimento: " + c.fechaPedimento;
        if (!c.aduana.empty()) text += " Aduana: " + c.aduana;
        if (!c.numeroCuentaPredial.empty()) text += "|Número de Cuenta Predial: " + c.numeroCuentaPredial;
    } else {
        return 0;
    }
    std::vector<std::string> lines = measure.wrap(text, memo.size, memo.width, TextMeasure::Breaks::Pipe);
    for (std::string& l : lines) column.push_back(std::move(l));
    return static_cast<int>(lines.size());
}

TColumnasConceptos TXmlFormato::getLineasConceptos(const std::vector<TConcepto>& listaConceptos,
                                                   TextMeasure& measure) const {
    TColumnasConceptos out;
    for (const TMemo& memo : FSections->body.listaMemo) {
        if (memo.fields.empty()) continue;
        const std::string key = memo.fields.size() == 1 ? memo.fields.front().campo : "descripcion";
        out.memoConceptos.Add(key, std::make_shared<const TMemo*>(&memo));
        out.columnas.Add(key, TLineas{});
    }
    size_t before = 0;
    for (const TConcepto& c : listaConceptos) {
        int rows = 0;
        for (size_t k = 0; k < out.memoConceptos.Count(); ++k) {
            // Columns are found by key without letter case, so a repeated key
            // always fills the first column of that key.
            const std::string& key = out.memoConceptos.Key(k);
            TLineas& column = *out.columnas.Find(key);
            rows = std::max(rows, nLineas(*out.memoConceptos.Object(k), c, key, column, measure));
        }
        before += static_cast<size_t>(rows) + 1;
        for (size_t k = 0; k < out.columnas.Count(); ++k) out.columnas.Object(k).resize(before);
    }
    return out;
}

}  // namespace vistrel
