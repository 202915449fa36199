#pragma once
// The layout template of the PDF library: three sections of items placed in
// PDF points (allPages on every page, lastPage once, body for the concept
// rows), read from a customisation's XML file or from the built-in template.
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "render/StringList.h"
#include "render/XMLComprobante.h"

namespace travesa {
class XmlElement;
}

namespace vistrel {

class TextMeasure;

struct TImagen {
    std::string idImagen, Imagen;
    int width = 0, height = 0;
    std::string id;
    int x = 0, y = 0, proporcional = 0;
};

struct TField {
    std::string campo;
    int x = 0, y = 0;
    std::string color, fuente;
    int size = 0;
    std::string alineacion, labelField, idField, tipoFuente;
    int width = 0;
    // In a memo: memoFieldKey of the memo's and the field's campo, made
    // when the template is read.
    std::string clave;
};

struct TMemo {
    std::string campo;
    int x = 0, y = 0;
    std::string color, fuente;
    int size = 0;
    std::string alineacion, labelMemo, idMemo, tipoFuente;
    int width = 0, renglon = 0;
    std::vector<TField> fields;
};

struct TFirma {
    std::string idFirma, titulo, nombre, puesto, area;
    int x = 0, y = 0;
    std::string color, fuente;
    int size = 0;
    std::string alineacion;
    int width = 0, height = 0;
    std::string campoDefault, tipoFuente, Campo;
};

struct TCampoAdicional {
    std::string idCampoAdicional;
    int x = 0, y = 0;
    std::string color, fuente;
    int size = 0;
    std::string alineacion, campoDefault, tipoFuente, nombreCampoAdicional, titulo, valor;
    int width = 0;
};

struct TEtiqueta {
    std::string idEtiqueta;
    int x = 0, y = 0;
    std::string color, fuente;
    int size = 0;
    std::string alineacion, campoDefault, tipoFuente, textoEtiqueta;
    int width = 0;
};

struct TLeyenda {
    std::string idLeyenda;
    int x = 0, y = 0;
    std::string color, fuente;
    int size = 0;
    std::string alineacion;
    int width = 0;
    std::string campoDefault, tipoFuente, textoLeyenda;
};

// The items of one section, by kind, each in template order.
struct TElementos {
    std::vector<TCampoAdicional> listaCampoAdicional;
    std::vector<TEtiqueta> listaEtiqueta;
    std::vector<TField> listaField;
    std::vector<TFirma> listaFirma;
    std::vector<TImagen> listaImagen;
    std::vector<TLeyenda> listaLeyenda;
    std::vector<TMemo> listaMemo;
};

using TLineas = std::deque<std::string>;

// The concept columns of one rendering: column key to the body memo that
// formats it, and the same key to the column's printed lines.
struct TColumnasConceptos {
    TStringList<const TMemo*> memoConceptos;
    TStringList<TLineas> columnas;
};

// What a template says; a rendering reads it and changes nothing in it, so
// every rendering of the built-in template shares one copy.
class TXmlFormato {
public:
    const TElementos& sHead() const { return FSections->head; }
    const TElementos& sBody() const { return FSections->body; }
    const TElementos& sFooter() const { return FSections->footer; }
    int numeroLineas() const { return FSections->numeroLineas; }

    // Reads the template file, or the built-in template when the path is
    // empty. Throws RenderError for a file that is not well-formed or a
    // number that is not a whole number (nLineas: at least 1).
    void readXmlFormatoImpresion(const std::filesystem::path& xmlFile);
    void readXmlFormatoText(std::string_view text, std::string_view name);

    // Every concept wrapped into the columns of the body's memos; each
    // concept takes its longest column's rows plus one empty row.
    TColumnasConceptos getLineasConceptos(const std::vector<TConcepto>& listaConceptos,
                                          TextMeasure& measure) const;
    // One concept's lines in one column, appended; returns how many.
    static int nLineas(const TMemo& memo, const TConcepto& concepto, std::string_view key, TLineas& column,
                       TextMeasure& measure);

private:
    void readRoot(const travesa::XmlElement& root);
    struct Sections {
        TElementos head, body, footer;
        int numeroLineas = 0;
    };
    std::shared_ptr<const Sections> FSections = std::make_shared<const Sections>();
};

// The built-in template's text (UTF-8 with BOM, CRLF).
std::string_view builtInTemplate();
// The built-in background picture (PNG, 1251 x 1678 with transparency).
std::string_view builtInBackground();

}  // namespace vistrel
