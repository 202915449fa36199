#pragma once
// The CFDI reader of the PDF library: the whole stamped CFDI 3.2 as one flat
// list of "|"-joined paths ("Comprobante|Emisor|rfc") with their values, a few
// derived keys, nine public values, the concepts, the tax breakdown and the
// suite's own addenda.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/XmlDocument.h"
#include "render/StringList.h"

namespace vistrel {

struct TXMLComprobanteElement {
    std::string valor;
};

struct TConcepto {
    std::string cantidad, unidad, noIdentificacion, descripcion, valorUnitario, importe;
    std::string numeroPedimento, fechaPedimento, aduana, numeroCuentaPredial;
};

// One line of the tax breakdown printed above the total.
struct TXMLElementoDesglose {
    std::string titulo;
    std::string valor;  // as written in the CFDI or computed; formatted when printed
};

struct TXMLImpuesto {
    std::string impuesto, tasa, importe;
};

// One item of the suite's addenda.
struct TInformacionAdicional {
    std::string id, Valor, Titulo, Cargo, Area;
};

using TListaInformacion = TStringList<TInformacionAdicional>;

class TXMLComprobante {
public:
    TXMLComprobante() = default;

    // Reads the file. A path naming no file reads nothing (every list stays
    // empty). Throws RenderError for a file that is not well-formed, a CFDI
    // without its stamp or total, or a total the amount in words rejects.
    void procesaComprobante(const std::filesystem::path& xmlPath);

    // The first value under that key, letter case ignored; empty when absent.
    std::string getElemento(std::string_view nombreElemento) const;
    // "key = value", one line per entry of the flat list.
    std::vector<std::string> getElementosXml() const;

    const std::filesystem::path& xmlPath() const { return sxmlPath; }
    const std::string& tituloComprobante() const { return stituloComprobante; }
    const std::string& cantidadLetraComprobante() const { return scantidadLetraComprobante; }
    const TStringList<TXMLComprobanteElement>& listaElementos() const { return slistaElementos; }
    const TListaInformacion& listaInformacionAdicional() const { return slistaInformacionAdicional; }
    const TListaInformacion& listaEtiquetas() const { return slistaEtiquetas; }
    const TListaInformacion& listaLeyendas() const { return slistaLeyendas; }
    const TListaInformacion& listaFirmas() const { return slistaFirmas; }
    const TListaInformacion& listaImagenes() const { return slistaImagenes; }
    const TListaInformacion& listaDesglosePersonalizado() const { return slistaDesglosePersonalizado; }
    const TListaInformacion& listaColumnas() const { return slistaColumnas; }

    std::string moneda, tipoCambio, descuento, motivoDescuento, regimen, uuid, rfcEmisor, rfcReceptor,
        totalComprobante;
    std::vector<TConcepto> listaConceptos;
    TStringList<TXMLElementoDesglose> listaDesglose;

    // Helpers of the breakdown: decimals after the first "."; right-padding
    // with zeros up to n decimals (never shortening).
    static int getDecimales(std::string_view text);
    static std::string padDecimales(std::string text, int n);

private:
    void addElemento(std::string key, std::string value);
    void readNodos(const travesa::XmlElement& node, std::string& path);
    void readConceptos(const travesa::XmlElement& conceptos);
    void readImpuestos(const travesa::XmlElement& root);
    void readAddenda(const travesa::XmlElement& root);
    std::string required(const std::string& key, const char* what) const;

    std::filesystem::path sxmlPath;
    std::string stituloComprobante, scantidadLetraComprobante;
    TStringList<TXMLComprobanteElement> slistaElementos;
    TListaInformacion slistaInformacionAdicional, slistaEtiquetas, slistaLeyendas, slistaFirmas, slistaImagenes,
        slistaDesglosePersonalizado, slistaColumnas;
};

// Delphi-style general form of a double: at most 15 significant digits,
// no trailing zeros, "." for decimals.
std::string formatGeneral(double value);
// A decimal number as the reader takes it ("." decimals); RenderError naming
// `what` when it is not one.
double toDecimal(std::string_view text, std::string_view what);
// The first child whose qualified name is exactly `name`; a null handle when none.
travesa::XmlElement childNamed(const travesa::XmlElement& parent, std::string_view name);
// A memo field's "<memo campo>|<field campo>" without the prefixes the flat
// keys do not carry ("Comprobante|", "cfdi:", "tfd:", "FacturaGlobal|",
// "SelloSAT|", "CadenaOriginal|", any letter case; "SelloCFD|" as written).
std::string memoFieldKey(std::string key);
// Letters a-z to upper case, nothing else.
std::string upperAscii(std::string_view text);

}  // namespace vistrel
