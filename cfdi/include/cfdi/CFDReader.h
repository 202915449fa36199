#pragma once
// The reader of one stamped CFDI 3.2 file: its cadena original, the counts and
// attributes of its concepts and tax lines, and any value addressed by a CFDI
// path ("Emisor|DomicilioFiscal|calle": node names joined by "|", starting
// below the root element, which is never named). Results are UTF-8 text;
// whatever is missing comes back as empty text, and only a malformed path
// raises CFDReaderException.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/XmlDocument.h"

namespace travesa {

// A path part that is a number or empty.
class CFDReaderException : public std::runtime_error {
public:
    CFDReaderException();
};

class TCFDReader {
public:
    // Computes the file's cadena original, then opens the file in the
    // caller's document, which stays open and owned by the caller. Throws
    // (XmlError, or the cadena's error) when the file or the stylesheet
    // cannot be read or the file is not well-formed.
    TCFDReader(const std::filesystem::path& file, XmlDocument& document);
    // The same with a document of the reader's own.
    explicit TCFDReader(const std::filesystem::path& file);
    ~TCFDReader();
    TCFDReader(const TCFDReader&) = delete;
    TCFDReader& operator=(const TCFDReader&) = delete;

    // "||...||" as the sealing computes it, UTF-8.
    std::string CadenaOriginal;

    const XmlDocument& document() const { return *doc_; }

    // Element children of Conceptos, Impuestos/Traslados, Impuestos/Retenciones
    // and of the local-taxes element; 0 when the element is missing.
    int ConceptCount() const;
    int TrasladoCount() const;
    int RetencionCount() const;
    int ImpLocalCount() const;

    // Attribute `name` of the i-th line (from 1). Empty when the attribute or
    // the list's element is missing; an index outside 1..count of an existing
    // list throws std::out_of_range.
    std::string ConceptAttr(int i, std::string_view name) const;
    std::string AduanaAttr(int i, std::string_view name) const;
    std::string CuentaPredialAttr(int i, std::string_view name) const;
    std::string TrasladoAttr(int i, std::string_view name) const;
    std::string RetencionAttr(int i, std::string_view name) const;
    // The i-th local-tax line's attribute when that line is a transfer (a
    // retention), else empty.
    std::string TrasladoLocalAttr(int i, std::string_view name) const;
    std::string RetencionLocalAttr(int i, std::string_view name) const;

    // An attribute addressed by one to five parts; the elements are found by
    // their qualified or local name in the parent's own namespace.
    std::string ValueByPath(std::string_view path) const;
    // The text of the element named by two to five parts, the second and
    // later with a namespace prefix that the root declares. Throws XmlError
    // when that element holds child elements.
    std::string ValueByNsPath(std::string_view path) const;
    // As ValueByNsPath with three to six parts, the last naming an attribute:
    // "Complemento|tfd:TimbreFiscalDigital|UUID".
    std::string AttrByNsPath(std::string_view path) const;

    // 0 for the empty text, else the number of separators plus one.
    static int PathPartCount(std::string_view text, char separator);
    // The n-th part (from 1); the whole text when it has no separator; the
    // last part when it has fewer than n parts.
    static std::string PathPart(std::string_view text, char separator, int n);
    // True when every character is a digit 0-9 (and for the empty text).
    static bool IsAllDigits(std::string_view text);

private:
    void load(const std::filesystem::path& file);
    XmlElement root() const;
    XmlElement impuestosLocales() const;
    XmlElement line(XmlElement list, int i) const;

    std::unique_ptr<XmlDocument> ownDoc_;
    XmlDocument* doc_ = nullptr;
};

// The amount rounded half away from zero to two decimals (six with the
// flag), working on the decimal text of the stored value (18 significant
// digits), so 0.125 gives 0.13 and 2.675, stored just below, gives 2.67.
double redondeaImporte(bool seisDecimales, double importe);
// The same to four decimals.
double redondeaImporte4(double importe);

// The attribute `attrName` of the root, else of the root's child `nodeName`,
// else of the last element named exactly `nodeName` found below the root's
// children (depth first, in document order); "no encontrado" when none.
// Throws XmlError when the file cannot be read or is not well-formed.
std::string searchXmlAttribute(std::string_view nodeName, std::string_view attrName,
                               const std::filesystem::path& file);
// The same in a document already open.
std::string searchXmlAttribute(std::string_view nodeName, std::string_view attrName, const XmlDocument& doc);

}  // namespace travesa
