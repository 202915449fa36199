// The CFDI reader: counts and indexed getters, the three path readers with
// their rules, the free attribute search, the amount rounding, and reading
// back the writer's golden document.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "CfdiGolden.h"
#include "cfdi/CFDReader.h"
#include "core/FileIO.h"
#include "core/XmlDocument.h"
#include "support/TempProgramFolder.h"

namespace fs = std::filesystem;
using namespace travesa;

namespace {

// The stamp's UUID as written in kStamped; the attribute readers and the search must return it
// unchanged.
constexpr const char* kUuid = "6F1D3C2A-9B8E-4D7F-A1B2-C3D4E5F60718";

// A stamped invoice with white space between elements, a foreign element
// named like a CFDI one, a stamp in its own namespace and an addenda.
const std::string kStamped = R"(<?xml version="1.0" encoding="UTF-8"?>
<cfdi:Comprobante xmlns:cfdi="http://www.sat.gob.mx/cfd/3"
    xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
    xmlns:implocal="http://www.sat.gob.mx/implocal"
    xmlns:tfd="http://www.sat.gob.mx/TimbreFiscalDigital"
    xmlns:p="urn:travesa:addenda"
    xsi:schemaLocation="http://www.sat.gob.mx/cfd/3 http://www.sat.gob.mx/sitio_internet/cfd/3/cfdv32.xsd"
    version="3.2" serie="A" folio="7" total="1160.00" Moneda="MXN" sello="" certificado="">
  <x:Emisor xmlns:x="urn:otro" rfc="FOREIGN"/>
  <cfdi:Emisor rfc="AAA010101AAA" nombre="Emisor &amp; Cía">
    <cfdi:DomicilioFiscal calle="Reforma" codigoPostal="06600"/>
    <cfdi:RegimenFiscal Regimen="General"/>
  </cfdi:Emisor>
  <cfdi:Receptor rfc="XAXX010101000">
    <cfdi:Domicilio calle="Juárez" pais="México"/>
  </cfdi:Receptor>
  <c2:Extra xmlns:c2="HTTP://WWW.SAT.GOB.MX/CFD/3" a="mayusculas"/>
  <cfdi:Conceptos>
    <cfdi:Concepto cantidad="1" descripcion="Uno" importe="100.00">
      <cfdi:InformacionAduanera numero="A-1" fecha="2026-01-02" aduana="Veracruz"/>
      <cfdi:Parte cantidad="1" descripcion="Pieza">
        <cfdi:InformacionAduanera numero="P-1" fecha="2026-01-03"/>
      </cfdi:Parte>
    </cfdi:Concepto>
    <cfdi:Concepto cantidad="2" descripcion="Dos" importe="200.00">
      <cfdi:CuentaPredial numero="CP-9"/>
    </cfdi:Concepto>
  </cfdi:Conceptos>
  <cfdi:Impuestos totalImpuestosRetenidos="10.00" totalImpuestosTrasladados="48.00">
    <cfdi:Retenciones>
      <cfdi:Retencion impuesto="ISR" importe="10.00"/>
    </cfdi:Retenciones>
    <cfdi:Traslados>
      <cfdi:Traslado impuesto="IVA" tasa="16.00" importe="48.00"/>
    </cfdi:Traslados>
  </cfdi:Impuestos>
  <cfdi:Complemento>
    <implocal:ImpuestosLocales version="1.0" TotaldeRetenciones="5.00" TotaldeTraslados="3.00">
      <implocal:RetencionesLocales ImpLocRetenido="Obra" TasadeRetencion="0.50" Importe="5.00"/>
      <implocal:TrasladosLocales ImpLocTrasladado="Hospedaje" TasadeTraslado="3.00" Importe="3.00"/>
    </implocal:ImpuestosLocales>
    <tfd:TimbreFiscalDigital version="1.0" UUID="6F1D3C2A-9B8E-4D7F-A1B2-C3D4E5F60718"
        FechaTimbrado="2026-12-17T09:31:00" selloCFD="abc" noCertificadoSAT="20001000000200001428" selloSAT="def"/>
  </cfdi:Complemento>
  <cfdi:Addenda>
    <p:A>
      <p:B valor="bee"/>
      <p:Nota>Entregar en almacén &amp; andén</p:Nota>
      <p:Vacia/>
      <p:C><p:D><p:E x="profundo"/></p:D></p:C>
    </p:A>
    <q:Otra xmlns:q="urn:otra">texto</q:Otra>
  </cfdi:Addenda>
</cfdi:Comprobante>
)";

// SetUp writes kStamped to a file and builds the reader over the fixture's own document. reader_
// sits in an optional because it can only be built once the file exists. Being declared after
// doc_, it is destroyed before the document it was handed.
class CfdiReader : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = folder_ / "timbrado.xml";
        // Binary mode keeps the bytes exactly as in kStamped.
        std::ofstream(file_, std::ios::binary) << kStamped;
        reader_.emplace(file_, doc_);
    }
    test::TempProgramFolder folder_;
    std::filesystem::path file_;
    XmlDocument doc_;
    std::optional<TCFDReader> reader_;
};

// What a path reader gives: a value, or CFDReaderException.
struct PathCase {
    std::string path;
    std::optional<std::string> value;  // nullopt: raises CFDReaderException
};

// Takes a pointer to a const member so one loop checks ValueByPath, ValueByNsPath and AttrByNsPath
// alike. Each case either compares the result or requires CFDReaderException, and the path is
// printed on failure.
void checkPaths(const TCFDReader& r, std::string (TCFDReader::*read)(std::string_view) const,
                const std::vector<PathCase>& cases) {
    for (const auto& c : cases) {
        if (c.value) {
            EXPECT_EQ((r.*read)(c.path), *c.value) << "path: " << c.path;
        } else {
            EXPECT_THROW((r.*read)(c.path), CFDReaderException) << "path: " << c.path;
        }
    }
}

}  // namespace

// The cases pin how a bar-separated path resolves. The last part is an attribute, and earlier
// parts are child elements in the cfdi namespace, named bare or with the cfdi prefix. Elements of
// other namespaces are passed over, and namespace URIs match regardless of letter case.
TEST_F(CfdiReader, ValueByPathRules) {
    // Up to five parts are read, and six give empty. Root namespace declarations and prefixed
    // attributes are read under their written name. An empty path or a lone blank reads as empty,
    // while an empty or all-digit part raises, checked before the part-count limit.
    checkPaths(*reader_, &TCFDReader::ValueByPath,
               {
                   {"total", "1160.00"},
                   {"rfc", ""},  // the root has none
                   {"Emisor|rfc", "AAA010101AAA"},  // the foreign x:Emisor before it is skipped
                   {"cfdi:Emisor|rfc", "AAA010101AAA"},
                   {"Emisor|nombre", "Emisor & Cía"},
                   {"Emisor|DomicilioFiscal|calle", "Reforma"},
                   {"Receptor|Domicilio|calle", "Juárez"},
                   {"Conceptos|Concepto|importe", "100.00"},
                   {"Conceptos|Concepto|Parte|InformacionAduanera|numero", "P-1"},  // five parts
                   {"Conceptos|Concepto|Parte|InformacionAduanera|numero|x", ""},  // six parts
                   {"Extra|a", "mayusculas"},  // namespace URIs compare without letter case
                   {"Complemento|tfd:TimbreFiscalDigital|UUID", ""},  // another namespace
                   {"Addenda|p:A|p:B|valor", ""},
                   {"Nada|rfc", ""},
                   {"Emisor|nada", ""},
                   {"xmlns:tfd", "http://www.sat.gob.mx/TimbreFiscalDigital"},
                   {"xmlns:nada", ""},
                   {"xsi:schemaLocation",
                    "http://www.sat.gob.mx/cfd/3 http://www.sat.gob.mx/sitio_internet/cfd/3/cfdv32.xsd"},
                   {"schemaLocation", ""},
                   {"sello", ""},
                   {"", ""},
                   {" ", ""},
                   {"Conceptos|0|importe", std::nullopt},
                   {"Emisor|", std::nullopt},
                   {"|rfc", std::nullopt},
                   {"Emisor||rfc", std::nullopt},
                   {"123", std::nullopt},
                   {"|", std::nullopt},
                   {"a|b|c|d|e|f|7", std::nullopt},  // parts are checked before the count
               });
}

// Reads the text of an element rather than an attribute. A prefix declared on the root limits the
// match to that namespace, while an undeclared one such as q matches in any namespace. A missing
// element, a single part or six parts give empty text, and so does an element with empty content.
TEST_F(CfdiReader, ValueByNsPathRules) {
    // Digit and empty parts raise CFDReaderException here too, as in ValueByPath.
    checkPaths(*reader_, &TCFDReader::ValueByNsPath,
               {
                   {"Addenda|p:A|p:Nota", "Entregar en almacén & andén"},
                   {"cfdi:Addenda|p:A|p:Nota", "Entregar en almacén & andén"},
                   {"Addenda|p:A|p:Vacia", ""},
                   {"Addenda|q:Otra", "texto"},  // q is not declared on the root: any namespace
                   {"Addenda|p:Otra", ""},       // p is, and Otra is not in it
                   {"Addenda|p:A|p:Falta", ""},
                   {"Addenda", ""},  // one part
                   {"Addenda|p:A|p:C|p:D|p:E|p:F", ""},  // six parts
                   {"Addenda|p:A|0", std::nullopt},
                   {"Addenda||p:A", std::nullopt},
               });
    // The text of an element that holds elements is refused.
    EXPECT_THROW(reader_->ValueByNsPath("Addenda|p:A"), XmlError);
}

// Here the last part names an attribute of the element the earlier parts reach, with at most six
// parts: six read, seven and two give empty. Prefixes work as in ValueByNsPath, so a declared
// prefix of the wrong namespace finds nothing, while an undeclared one falls back to the local
// name. Attribute names keep their letter case.
TEST_F(CfdiReader, AttrByNsPathRules) {
    // A final part that is empty or all digits raises.
    checkPaths(*reader_, &TCFDReader::AttrByNsPath,
               {
                   {"Complemento|tfd:TimbreFiscalDigital|UUID", kUuid},
                   {"cfdi:Complemento|tfd:TimbreFiscalDigital|UUID", kUuid},
                   {"Complemento|zz:TimbreFiscalDigital|UUID", kUuid},  // undeclared prefix: local name
                   {"Complemento|implocal:TimbreFiscalDigital|UUID", ""},  // wrong namespace
                   {"Complemento|tfd:TimbreFiscalDigital|uuid", ""},
                   {"Complemento|implocal:ImpuestosLocales|TotaldeTraslados", "3.00"},
                   {"Addenda|p:A|p:B|valor", "bee"},
                   {"Addenda|p:A|p:C|p:D|p:E|x", "profundo"},  // six parts
                   {"Addenda|p:A|p:C|p:D|p:E|p:F|x", ""},     // seven parts
                   {"Complemento|UUID", ""},                  // two parts
                   {"Emisor|cfdi:DomicilioFiscal|calle", "Reforma"},
                   {"Complemento|tfd:TimbreFiscalDigital|2", std::nullopt},
                   {"Complemento|tfd:TimbreFiscalDigital|", std::nullopt},
               });
}

TEST_F(CfdiReader, CountsAndLines) {
    const TCFDReader& r = *reader_;
    EXPECT_EQ(r.ConceptCount(), 2);  // white space between elements is no line
    EXPECT_EQ(r.TrasladoCount(), 1);
    EXPECT_EQ(r.RetencionCount(), 1);
    // The local count covers retentions and transfers together in document order, one of each
    // here.
    EXPECT_EQ(r.ImpLocalCount(), 2);

    // Lines are numbered from 1; an attribute the line lacks reads as empty.
    EXPECT_EQ(r.ConceptAttr(2, "descripcion"), "Dos");
    EXPECT_EQ(r.ConceptAttr(1, "noIdentificacion"), "");
    // The concept's own customs entry counts, not the one inside its Parte, and a concept without
    // one reads empty.
    EXPECT_EQ(r.AduanaAttr(1, "aduana"), "Veracruz");
    EXPECT_EQ(r.AduanaAttr(2, "aduana"), "");
    EXPECT_EQ(r.CuentaPredialAttr(2, "numero"), "CP-9");
    EXPECT_EQ(r.CuentaPredialAttr(1, "numero"), "");
    EXPECT_EQ(r.TrasladoAttr(1, "tasa"), "16.00");
    EXPECT_EQ(r.RetencionAttr(1, "impuesto"), "ISR");

    EXPECT_EQ(r.TrasladoLocalAttr(1, "Importe"), "");  // the first line is a retention
    EXPECT_EQ(r.RetencionLocalAttr(1, "Importe"), "5.00");
    EXPECT_EQ(r.TrasladoLocalAttr(2, "ImpLocTrasladado"), "Hospedaje");
    EXPECT_EQ(r.RetencionLocalAttr(2, "ImpLocRetenido"), "");

    // Index 0, one past the count, and negatives raise out_of_range, unlike missing attributes,
    // which read empty.
    for (int bad : {0, 3, -1}) EXPECT_THROW(r.ConceptAttr(bad, "importe"), std::out_of_range) << bad;
    EXPECT_THROW(r.TrasladoAttr(2, "tasa"), std::out_of_range);
    EXPECT_THROW(r.TrasladoLocalAttr(3, "Importe"), std::out_of_range);

    // The caller's document is the reader's and stays open for the caller.
    EXPECT_EQ(doc_.root().attr("Moneda"), "MXN");
    // child finds Receptor by its local name, without the prefix.
    EXPECT_EQ(doc_.root().child("Receptor").attr("rfc"), "XAXX010101000");
}

TEST(CfdiReaderSmall, MissingListsCountZeroAndReadEmpty) {
    test::TempProgramFolder folder;
    auto file = folder / "vacio.xml";
    std::ofstream(file) << "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" version=\"3.2\">"
                           "<cfdi:Complemento/></cfdi:Comprobante>";
    // The one-argument constructor takes no caller document.
    TCFDReader r(file);
    EXPECT_EQ(r.ConceptCount(), 0);
    EXPECT_EQ(r.TrasladoCount(), 0);
    EXPECT_EQ(r.RetencionCount(), 0);
    EXPECT_EQ(r.ImpLocalCount(), 0);
    EXPECT_EQ(r.ConceptAttr(1, "importe"), "");
    EXPECT_EQ(r.AduanaAttr(1, "numero"), "");
    EXPECT_EQ(r.TrasladoLocalAttr(1, "Importe"), "");
    EXPECT_EQ(r.RetencionLocalAttr(1, "Importe"), "");
    EXPECT_EQ(r.ValueByPath("version"), "3.2");
}

// Each bad file must raise XmlError while the caller's document keeps its earlier content.
// Missing, truncated and empty files fail, and so does any DOCTYPE that declares an entity,
// internal or external.
TEST(CfdiReaderSmall, BadFilesRaiseAndLeaveTheCallersDocument) {
    test::TempProgramFolder folder;
    XmlDocument doc;
    doc.loadText("<previo a=\"1\"/>");
    struct Case {
        const char* name;
        std::optional<std::string> content;  // nullopt: no file at all
    } cases[] = {
        {"missing", std::nullopt},
        {"truncated", "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\"><cfdi:Emisor>"},
        {"empty", ""},
        {"doctype with entity",
         "<!DOCTYPE c [<!ENTITY e \"x\">]><c a=\"&e;\"/>"},
        {"external entity",
         "<!DOCTYPE c [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><c>&e;</c>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = folder / (std::string(c.name) + ".xml");
        // The missing case writes nothing, so the reader meets no file at all.
        if (c.content) std::ofstream(file, std::ios::binary) << *c.content;
        EXPECT_THROW(TCFDReader(file, doc), XmlError);
        // The attribute of the earlier <previo a="1"/> shows the document was neither replaced nor
        // cleared.
        EXPECT_EQ(doc.root().attr("a"), "1");
    }
}

// What is no plain document of a sane size is refused before it is read,
// with the reason, and never waits on a pipe or reads a device.
TEST(CfdiReaderSmall, OversizePipesAndLinksAreRefusedWithTheirReason) {
    test::TempProgramFolder folder;
    XmlDocument doc;
    doc.loadText("<previo a=\"1\"/>");
    // Three paths that would block or never end if read: an oversized file, a named pipe, and a
    // link to an endless device.
    const fs::path huge = folder / "enorme.xml", pipe = folder / "tubo.xml", link = folder / "cero.xml";
    writeFileAtomic(huge, "<c/>");
    fs::resize_file(huge, kXmlSizeLimit + 1);  // sparse: nothing to read if refused first
    // ASSERT stops the test if the pipe cannot be made, since the cases below depend on it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", link);
    const std::pair<fs::path, const char*> cases[] = {
        {huge, "es demasiado grande (más de 32 MB)"},
        {pipe, "no es un archivo normal"},
        {link, "no es un archivo normal"},  // what the link names counts
    };
    for (const auto& [file, said] : cases) {
        SCOPED_TRACE(file.filename().string());
        // Both ways of opening, through the reader and through XmlDocument::loadFile, must refuse
        // each case with the same reason.
        for (int way = 0; way < 2; ++way) {
            try {
                if (way == 0) TCFDReader(file, doc);
                else XmlDocument().loadFile(file);
                // Reaching this line means the file was read instead of refused.
                ADD_FAILURE() << "read";
            } catch (const XmlError& e) {
                // Only part of the message is checked: it must contain the reason text.
                EXPECT_NE(std::string(e.what()).find(said), std::string::npos) << e.what();
            }
        }
        // The refusal leaves the caller's document as it was.
        EXPECT_EQ(doc.root().attr("a"), "1");
    }
}

// With ostring.xsl removed from the program folder, construction raises runtime_error. The fresh
// document it was given reports not active afterwards.
TEST(CfdiReaderSmall, MissingStylesheetRaises) {
    test::TempProgramFolder folder;
    auto file = folder / "ok.xml";
    std::ofstream(file) << "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" version=\"3.2\"/>";
    std::filesystem::remove(folder / "ostring.xsl");
    XmlDocument doc;
    EXPECT_THROW(TCFDReader(file, doc), std::runtime_error);
    EXPECT_FALSE(doc.active());
}

// PathPartCount is the number of separators plus one for non-empty text and 0 for empty text, so a
// trailing separator adds an empty part: "a|b|" gives 3. PathPart numbers parts from 1 and returns
// the last one when asked past the end.
TEST(CfdiReaderHelpers, PathPartsAndDigits) {
    EXPECT_EQ(TCFDReader::PathPartCount("", '|'), 0);
    EXPECT_EQ(TCFDReader::PathPartCount("a", '|'), 1);
    EXPECT_EQ(TCFDReader::PathPartCount("a|b|", '|'), 3);
    EXPECT_EQ(TCFDReader::PathPart("a|b|c", '|', 2), "b");
    EXPECT_EQ(TCFDReader::PathPart("a|b|c", '|', 9), "c");  // fewer parts: the last
    EXPECT_EQ(TCFDReader::PathPart("abc", '|', 3), "abc");  // no separator: the whole text
    EXPECT_EQ(TCFDReader::PathPart("tfd:UUID:x", ':', 2), "UUID");
    // An empty last part comes back empty, not skipped.
    EXPECT_EQ(TCFDReader::PathPart("a|", '|', 2), "");
    // Empty text counts as all digits. Only ASCII 0–9 qualify, so a sign or a digit from another
    // script fails.
    EXPECT_TRUE(TCFDReader::IsAllDigits(""));
    EXPECT_TRUE(TCFDReader::IsAllDigits("0123456789"));
    EXPECT_FALSE(TCFDReader::IsAllDigits("12a"));
    EXPECT_FALSE(TCFDReader::IsAllDigits("-1"));
    EXPECT_FALSE(TCFDReader::IsAllDigits("١"));  // other scripts' digits are names
}

TEST(CfdiReaderHelpers, RoundingOnTheDecimalText) {
    struct Case {
        bool six;
        double in, out;
    } two[] = {
        {false, 1.005, 1.00},       // stored just below 1.005
        {false, 0.125, 0.13},       // exact half: away from zero
        {false, 2.675, 2.67},       // stored just below 2.675
        {false, -0.125, -0.13},
        {false, 999.995, 1000.00},  // stored just above: carries over
        {false, 0.005, 0.01},
        {false, 0.004, 0.0},
        {false, 1234567.891, 1234567.89},
        {false, 0.0, 0.0},
        {true, 0.0000005, 0.0},  // stored just below
        {true, 1.23456749, 1.234567},
        {true, 2.675, 2.675},
    };
    // EXPECT_EQ compares doubles exactly, so each result must be the very double the rounded
    // decimal parses to.
    for (const auto& c : two) EXPECT_EQ(redondeaImporte(c.six, c.in), c.out) << c.in;
    struct Four {
        double in, out;
    } four[] = {{0.12345, 0.1235}, {1.00005, 1.0001}, {-0.00005, -0.0001}, {16.004999, 16.005}};
    // redondeaImporte4 rounds to four places the same way: 0.12345 gives 0.1235, and 16.004999
    // gives 16.005.
    for (const auto& c : four) EXPECT_EQ(redondeaImporte4(c.in), c.out) << c.in;
}

// searchXmlAttribute opens the file by path itself, apart from the fixture's reader. When the root
// has the attribute, that value wins whatever node is named. Otherwise a deeper element matches
// only under its written qualified name, and the later of two matches wins. An element without the
// attribute gives empty, and no match gives "no encontrado".
TEST_F(CfdiReader, SearchXmlAttribute) {
    struct Case {
        const char* node;
        const char* attr;
        std::string value;
    } cases[] = {
        {"cfdi:Emisor", "rfc", "AAA010101AAA"},  // the root's child
        {"Emisor", "rfc", "AAA010101AAA"},
        {"cualquiera", "folio", "7"},  // the root's own attribute comes first
        {"cfdi:Nada", "rfc", "no encontrado"},
        {"cfdi:InformacionAduanera", "numero", "P-1"},  // the later of two wins
        {"tfd:TimbreFiscalDigital", "UUID", kUuid},
        {"TimbreFiscalDigital", "UUID", "no encontrado"},  // the walk compares the whole name
        {"cfdi:Traslado", "nada", ""},  // found, without the attribute
        {"p:E", "x", "profundo"},
    };
    for (const auto& c : cases) EXPECT_EQ(searchXmlAttribute(c.node, c.attr, file_), c.value) << c.node;
    // A missing file raises XmlError rather than returning the not-found text.
    EXPECT_THROW(searchXmlAttribute("a", "b", folder_ / "no-existe.xml"), XmlError);
}

// Writes the golden invoice and reads it back, so every value the writer escaped must come back
// from the reader exactly as the model holds it.
TEST(CfdiReaderGolden, WritersDocumentReadsBackByPaths) {
    test::TempProgramFolder folder;
    test::GoldenInvoice g = test::makeGoldenInvoice();
    auto file = folder / "golden.xml";
    std::ofstream(file, std::ios::binary) << g.write();
    // Expected values come from the model's getters, so changing a value in makeGoldenInvoice
    // needs no change here.
    TCFDReader r(file);
    const TComprobante& c = g.comprobante;
    const TEmisor& e = c.getEmisor();

    struct Expect {
        std::string path, value;
    } byPath[] = {
        {"version", "3.2"},
        {"serie", c.getSerie()},
        {"folio", c.getFolio()},
        {"fecha", c.getFecha()},
        {"formaDePago", c.getFormaDePago()},
        {"noCertificado", c.getNoCertificado()},
        {"condicionesDePago", c.getCondicionesDePago()},
        {"subTotal", c.getSubTotal()},
        {"descuento", c.getDescuento()},
        {"motivoDescuento", c.getMotivoDescuento()},
        {"TipoCambio", c.getTipoCambio()},
        {"Moneda", c.getMoneda()},
        {"total", c.getTotal()},
        {"tipoDeComprobante", c.getTipoDeComprobante()},
        {"metodoDePago", c.getMetodoDePago()},
        {"LugarExpedicion", c.getLugarExpedicion()},
        {"NumCtaPago", c.getNumCtaPago()},
        {"FolioFiscalOrig", c.getFolioFiscalOrig()},
        {"SerieFolioFiscalOrig", c.getSerieFolioFiscalOrig()},
        {"FechaFolioFiscalOrig", c.getFechaFolioFiscalOrig()},
        {"MontoFolioFiscalOrig", c.getMontoFolioFiscalOrig()},
        {"Emisor|rfc", e.getRfc()},
        {"Emisor|nombre", e.getNombre()},
        {"Emisor|RegimenFiscal|Regimen", e.getRegimenFiscal().getRegimen()},
        {"Receptor|rfc", g.receptor.getRfc()},
        {"Receptor|nombre", g.receptor.getNombre()},
        {"Impuestos|totalImpuestosRetenidos", c.getTotalImpuestosRetenidos()},
        {"Impuestos|totalImpuestosTrasladados", c.getTotalImpuestosTrasladados()},
    };
    for (const auto& x : byPath) EXPECT_EQ(r.ValueByPath(x.path), x.value) << x.path;

    // Each prefix ends in a bar so that the field name completes a three-part path. The tag given
    // to makeDomicilio makes a swapped address fail.
    struct Address {
        std::string path;
        const TDomicilio& d;
    } addresses[] = {{"Emisor|DomicilioFiscal|", e.getDomicilioFiscal()},
                     {"Emisor|ExpedidoEn|", e.getExpedidoEn()},
                     {"Receptor|Domicilio|", g.domicilioReceptor}};
    for (const auto& a : addresses) {
        EXPECT_EQ(r.ValueByPath(a.path + "calle"), a.d.getCalle());
        EXPECT_EQ(r.ValueByPath(a.path + "noExterior"), a.d.getNoExterior());
        EXPECT_EQ(r.ValueByPath(a.path + "noInterior"), a.d.getNoInterior());
        EXPECT_EQ(r.ValueByPath(a.path + "colonia"), a.d.getColonia());
        EXPECT_EQ(r.ValueByPath(a.path + "localidad"), a.d.getLocalidad());
        EXPECT_EQ(r.ValueByPath(a.path + "referencia"), a.d.getReferencia());
        EXPECT_EQ(r.ValueByPath(a.path + "municipio"), a.d.getMunicipio());
        EXPECT_EQ(r.ValueByPath(a.path + "estado"), a.d.getEstado());
        EXPECT_EQ(r.ValueByPath(a.path + "pais"), a.d.getPais());
        EXPECT_EQ(r.ValueByPath(a.path + "codigoPostal"), a.d.getCodigoPostal());
    }

    // ASSERT stops the test before the model's vector is indexed past its size. Reader lines count
    // from 1 and the vector from 0.
    ASSERT_EQ(r.ConceptCount(), static_cast<int>(c.getConceptos().size()));
    for (int i = 1; i <= r.ConceptCount(); ++i) {
        const TConcepto& k = c.getConceptos()[static_cast<std::size_t>(i - 1)];
        EXPECT_EQ(r.ConceptAttr(i, "cantidad"), k.getCantidad());
        EXPECT_EQ(r.ConceptAttr(i, "unidad"), k.getUnidad());
        EXPECT_EQ(r.ConceptAttr(i, "noIdentificacion"), k.getNoIdentificacion());
        EXPECT_EQ(r.ConceptAttr(i, "descripcion"), k.getDescripcion());
        EXPECT_EQ(r.ConceptAttr(i, "valorUnitario"), k.getValorUnitario());
        EXPECT_EQ(r.ConceptAttr(i, "importe"), k.getImporte());
        EXPECT_EQ(r.AduanaAttr(i, "numero"), k.getAduanaNumero());
        EXPECT_EQ(r.AduanaAttr(i, "fecha"), k.getAduanaFecha());
        EXPECT_EQ(r.AduanaAttr(i, "aduana"), k.getAduanaNombre());
        EXPECT_EQ(r.CuentaPredialAttr(i, "numero"), k.getPredialNumero());
    }

    const TImpuestos& imp = c.getImpuestos();
    // The model has two retentions and two transfers, so the loop reads both lines of each list.
    ASSERT_EQ(r.RetencionCount(), 2);
    ASSERT_EQ(r.TrasladoCount(), 2);
    for (int i = 1; i <= 2; ++i) {
        const TRetencion& ret = imp.getRetenciones()[static_cast<std::size_t>(i - 1)];
        EXPECT_EQ(r.RetencionAttr(i, "impuesto"), ret.getImpuesto());
        EXPECT_EQ(r.RetencionAttr(i, "importe"), ret.getImporte());
        const TTraslado& t = imp.getTraslados()[static_cast<std::size_t>(i - 1)];
        EXPECT_EQ(r.TrasladoAttr(i, "impuesto"), t.getImpuesto());
        EXPECT_EQ(r.TrasladoAttr(i, "tasa"), t.getTasa());
        EXPECT_EQ(r.TrasladoAttr(i, "importe"), t.getImporte());
    }

    const TImpLocal& loc = c.getComplemento().getImpLocal();
    ASSERT_EQ(r.ImpLocalCount(), 2);
    EXPECT_EQ(r.RetencionLocalAttr(1, "ImpLocRetenido"), loc.getRetencionesLocales()[0].getImpLocRetenido());
    EXPECT_EQ(r.RetencionLocalAttr(1, "TasadeRetencion"), loc.getRetencionesLocales()[0].getTasadeRetencion());
    EXPECT_EQ(r.RetencionLocalAttr(1, "Importe"), loc.getRetencionesLocales()[0].getImporte());
    EXPECT_EQ(r.TrasladoLocalAttr(2, "ImpLocTrasladado"), loc.getTrasladosLocales()[0].getImpLocTrasladado());
    EXPECT_EQ(r.TrasladoLocalAttr(2, "TasadeTraslado"), loc.getTrasladosLocales()[0].getTasadeTraslado());
    EXPECT_EQ(r.TrasladoLocalAttr(2, "Importe"), loc.getTrasladosLocales()[0].getImporte());
    EXPECT_EQ(r.AttrByNsPath("Complemento|implocal:ImpuestosLocales|TotaldeRetenciones"),
              c.getTotalRetencionesLocales());
    EXPECT_EQ(r.AttrByNsPath("Complemento|implocal:ImpuestosLocales|TotaldeTraslados"),
              c.getTotalTrasladosLocales());
    // No legend is set directly in makeGoldenInvoice, so its text is checked only for being
    // non-empty.
    EXPECT_EQ(r.AttrByNsPath("Complemento|leyendasFisc:LeyendasFiscales|version"), "1.0");
    EXPECT_FALSE(r.AttrByNsPath("Complemento|leyendasFisc:LeyendasFiscales|leyendasFisc:Leyenda|textoLeyenda")
                     .empty());
}
