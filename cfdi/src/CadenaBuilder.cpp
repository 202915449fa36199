/*
 * Produces the cadena original's fields by walking a parsed libxml2 document directly, and tells
 * whether given bytes are the shipped stylesheet by their SHA-256. A Builder appends "|" and a
 * normalized value for each field to one string: comprobante visits the head's attributes in a
 * fixed order, then each kind of child in its own pass, descending through issuer, receiver,
 * concepts, taxes and complements. Elements are matched by namespace URI and local name, so the
 * prefixes a document uses do not matter. cadenaFields creates a Builder, runs it over the
 * top-level Comprobante and takes the text.
 */
#include "CadenaBuilder.h"

#include <libxml/tree.h>
#include <openssl/evp.h>

#include <cstdio>

namespace travesa::detail {

namespace {

// Namespace URIs compared with each element's href; an element in any other namespace, or in none,
// never matches.
constexpr std::string_view kCfdi = "http://www.sat.gob.mx/cfd/3";
constexpr std::string_view kImpLocal = "http://www.sat.gob.mx/implocal";
constexpr std::string_view kLeyendas = "http://www.sat.gob.mx/leyendasFiscales";

std::string_view view(const xmlChar* s) {
    return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

// An element of exactly this namespace URI and local name (XPath "p:name").
bool is(const xmlNode* n, std::string_view uri, std::string_view local) {
    // Compares the resolved URI, not the prefix, so an Emisor under any prefix bound to kCfdi
    // matches.
    return n->type == XML_ELEMENT_NODE && n->ns && view(n->ns->href) == uri && view(n->name) == local;
}

class Builder {
public:
    explicit Builder(const xmlDoc* doc) : doc_(doc) { out_.reserve(1024); }

    // Moves the text out, so it is called once, after the walk.
    std::string take() { return std::move(out_); }

    void comprobante(const xmlNode* c) {
        required(c, "version");
        required(c, "fecha");
        required(c, "tipoDeComprobante");
        required(c, "formaDePago");
        optional(c, "condicionesDePago");
        required(c, "subTotal");
        optional(c, "descuento");
        optional(c, "TipoCambio");
        optional(c, "Moneda");
        required(c, "total");
        required(c, "metodoDePago");
        required(c, "LugarExpedicion");
        optional(c, "NumCtaPago");
        optional(c, "FolioFiscalOrig");
        optional(c, "SerieFolioFiscalOrig");
        optional(c, "FechaFolioFiscalOrig");
        optional(c, "MontoFolioFiscalOrig");
        // Each kind of child gets its own pass, so fields follow the fixed sequence issuer,
        // receiver, concepts, taxes, complement whatever the document's order, and repeated
        // elements of one kind come out in document order.
        for (const xmlNode* e = c->children; e; e = e->next)
            if (is(e, kCfdi, "Emisor")) emisor(e);
        for (const xmlNode* r = c->children; r; r = r->next)
            if (is(r, kCfdi, "Receptor")) receptor(r);
        for (const xmlNode* list = c->children; list; list = list->next)
            if (is(list, kCfdi, "Conceptos"))
                for (const xmlNode* k = list->children; k; k = k->next)
                    if (is(k, kCfdi, "Concepto")) concepto(k);
        for (const xmlNode* i = c->children; i; i = i->next)
            if (is(i, kCfdi, "Impuestos")) impuestos(i);
        for (const xmlNode* list = c->children; list; list = list->next)
            if (is(list, kCfdi, "Complemento")) complementos(list);
    }

private:
    // The unprefixed attribute `name` (XPath "@name"); null when absent.
    static const xmlAttr* attr(const xmlNode* n, std::string_view name) {
        // Only attributes with no namespace match, so a prefixed attribute with the same local
        // name is not a field.
        for (const xmlAttr* a = n->properties; a; a = a->next)
            if (!a->ns && view(a->name) == name) return a;
        return nullptr;
    }

    // "|" + normalize-space(value): XML blanks trimmed, inner runs made one space.
    void field(const xmlAttr* a) {
        // The separator is written unconditionally: a missing required attribute still adds an
        // empty field, keeping the field count fixed.
        out_ += '|';
        if (!a) return;
        const xmlNode* t = a->children;
        // A single plain text child is read in place; a value split over several nodes, such as
        // around entity references, is joined by xmlNodeListGetString into a copy freed right
        // after, and a null result reads as empty through view.
        if (t && t->type == XML_TEXT_NODE && !t->next) {
            normalized(view(t->content));
            return;
        }
        xmlChar* joined = xmlNodeListGetString(const_cast<xmlDoc*>(doc_), a->children, 1);
        normalized(view(joined));
        xmlFree(joined);
    }

    // Leading blanks never set `blank` because nothing has started, and trailing ones are never
    // followed by a character, so "  a \t b  " becomes "a b".
    void normalized(std::string_view v) {
        bool started = false, blank = false;
        for (char ch : v) {
            if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
                blank = started;
                continue;
            }
            if (blank) out_ += ' ';
            out_ += ch;
            started = true;
            blank = false;
        }
    }

    void required(const xmlNode* n, std::string_view name) { field(attr(n, name)); }

    // Written whenever the attribute is there, even empty.
    void optional(const xmlNode* n, std::string_view name) {
        if (const xmlAttr* a = attr(n, name)) field(a);
    }

    void emisor(const xmlNode* e) {
        required(e, "rfc");
        optional(e, "nombre");
        for (const xmlNode* d = e->children; d; d = d->next)
            if (is(d, kCfdi, "DomicilioFiscal")) domicilioFiscal(d);
        for (const xmlNode* d = e->children; d; d = d->next)
            if (is(d, kCfdi, "ExpedidoEn")) domicilio(d);
        for (const xmlNode* r = e->children; r; r = r->next)
            if (is(r, kCfdi, "RegimenFiscal")) required(r, "Regimen");
    }

    // The issuer's fiscal address: street, municipality, state, country and postal code are
    // required.
    void domicilioFiscal(const xmlNode* d) {
        required(d, "calle");
        optional(d, "noExterior");
        optional(d, "noInterior");
        optional(d, "colonia");
        optional(d, "localidad");
        optional(d, "referencia");
        required(d, "municipio");
        required(d, "estado");
        required(d, "pais");
        required(d, "codigoPostal");
    }

    // ExpedidoEn and the receiver's Domicilio: only the country is required.
    void domicilio(const xmlNode* d) {
        optional(d, "calle");
        optional(d, "noExterior");
        optional(d, "noInterior");
        optional(d, "colonia");
        optional(d, "localidad");
        optional(d, "referencia");
        optional(d, "municipio");
        optional(d, "estado");
        required(d, "pais");
        optional(d, "codigoPostal");
    }

    void receptor(const xmlNode* r) {
        required(r, "rfc");
        optional(r, "nombre");
        for (const xmlNode* d = r->children; d; d = d->next)
            if (is(d, kCfdi, "Domicilio")) domicilio(d);
    }

    // Every InformacionAduanera below `n`, at any depth, in document order.
    void aduanas(const xmlNode* n) {
        // Recurses into every element child, even one that matched, so an InformacionAduanera
        // nested anywhere inside the concept, complements included, adds its fields, always before
        // the concept's CuentaPredial.
        for (const xmlNode* c = n->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            if (is(c, kCfdi, "InformacionAduanera")) {
                required(c, "numero");
                required(c, "fecha");
                optional(c, "aduana");
            }
            aduanas(c);
        }
    }

    // Fields in order: the concept's own attributes, every customs record below it, its direct
    // CuentaPredial children, then its complements.
    void concepto(const xmlNode* k) {
        required(k, "cantidad");
        required(k, "unidad");
        optional(k, "noIdentificacion");
        required(k, "descripcion");
        required(k, "valorUnitario");
        required(k, "importe");
        aduanas(k);
        for (const xmlNode* p = k->children; p; p = p->next)
            if (is(p, kCfdi, "CuentaPredial")) required(p, "numero");
        for (const xmlNode* list = k->children; list; list = list->next)
            if (is(list, kCfdi, "ComplementoConcepto")) complementos(list);
    }

    // Retentions and their total come before transfers and theirs; each total is written only when
    // its attribute exists.
    void impuestos(const xmlNode* i) {
        for (const xmlNode* list = i->children; list; list = list->next)
            if (is(list, kCfdi, "Retenciones"))
                for (const xmlNode* r = list->children; r; r = r->next)
                    if (is(r, kCfdi, "Retencion")) {
                        required(r, "impuesto");
                        required(r, "importe");
                    }
        optional(i, "totalImpuestosRetenidos");
        for (const xmlNode* list = i->children; list; list = list->next)
            if (is(list, kCfdi, "Traslados"))
                for (const xmlNode* t = list->children; t; t = t->next)
                    if (is(t, kCfdi, "Traslado")) {
                        required(t, "impuesto");
                        required(t, "tasa");
                        required(t, "importe");
                    }
        optional(i, "totalImpuestosTrasladados");
    }

    // The element children of a Complemento or ComplementoConcepto: local
    // taxes and fiscal legends add their fields, every other one nothing.
    void complementos(const xmlNode* list) {
        // Only ImpuestosLocales and LeyendasFiscales add fields; within local taxes every
        // retention comes before every transfer whatever the document's order, while legends keep
        // document order.
        for (const xmlNode* c = list->children; c; c = c->next) {
            if (is(c, kImpLocal, "ImpuestosLocales")) {
                required(c, "version");
                required(c, "TotaldeRetenciones");
                required(c, "TotaldeTraslados");
                for (const xmlNode* r = c->children; r; r = r->next)
                    if (is(r, kImpLocal, "RetencionesLocales")) {
                        required(r, "ImpLocRetenido");
                        required(r, "TasadeRetencion");
                        required(r, "Importe");
                    }
                for (const xmlNode* t = c->children; t; t = t->next)
                    if (is(t, kImpLocal, "TrasladosLocales")) {
                        required(t, "ImpLocTrasladado");
                        required(t, "TasadeTraslado");
                        required(t, "Importe");
                    }
            } else if (is(c, kLeyendas, "LeyendasFiscales")) {
                required(c, "version");
                for (const xmlNode* l = c->children; l; l = l->next)
                    if (is(l, kLeyendas, "Leyenda")) {
                        optional(l, "disposicionFiscal");
                        optional(l, "norma");
                        required(l, "textoLeyenda");
                    }
            }
        }
    }

    const xmlDoc* doc_;
    std::string out_;
};

}  // namespace

// A null document, or one without a top-level Comprobante in kCfdi, gives empty text.
std::string cadenaFields(const _xmlDoc* doc) {
    Builder b(doc);
    if (doc)
        for (const xmlNode* n = doc->children; n; n = n->next)
            if (is(n, kCfdi, "Comprobante")) b.comprobante(n);
    return b.take();
}

bool isShippedCadenaSheet(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // A failing digest reports the bytes as not the shipped sheet.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1) return false;
    char hex[2 * EVP_MAX_MD_SIZE + 1] = {};
    // Lowercase hexadecimal, two characters per byte; the zeroed buffer keeps the text terminated,
    // and the size 3 leaves room for both digits and snprintf's terminator.
    for (unsigned int i = 0; i < size; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    // The comparison is exact text, so the expected digest must be lowercase hexadecimal of the
    // same length.
    return std::string_view(hex) == TRAVESA_CADENA_SHEET_SHA256;
}

}  // namespace travesa::detail
