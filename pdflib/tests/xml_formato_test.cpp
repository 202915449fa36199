// The layout template: the built-in one read back, names compared exactly,
// and the wrapping of concepts into body rows.
#include <gtest/gtest.h>

#include "render/RenderError.h"
#include "render/TextMeasure.h"
#include "render/XmlFormato.h"

using namespace vistrel;

namespace {

TXmlFormato builtIn() {
    TXmlFormato f;
    f.readXmlFormatoImpresion({});
    return f;
}

TXmlFormato fromText(const std::string& xml) {
    TXmlFormato f;
    f.readXmlFormatoText(xml, "prueba");
    return f;
}

const std::string kBody =
    "<body nLineas=\"35\">"
    "<memo x=\"8\" y=\"503\" width=\"48\" size=\"8\"><field campo=\"cantidad\"/></memo>"
    "<memo x=\"56\" y=\"503\" width=\"85\" size=\"8\"><field campo=\"unidad\"/></memo>"
    "<memo x=\"141\" y=\"503\" width=\"293\" size=\"8\"><field campo=\"a\"/><field campo=\"b\"/></memo>"
    "<memo x=\"434\" y=\"503\" width=\"77\" size=\"8\"><field campo=\"valorUnitario\"/></memo>"
    "<memo x=\"511\" y=\"503\" width=\"90\" size=\"8\"><field campo=\"importe\"/></memo>"
    "</body>";

}  // namespace

TEST(XmlFormato, BuiltInTemplateReadsBack) {
    const std::string_view text = builtInTemplate();
    EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF") << "UTF-8 with a byte-order mark";
    EXPECT_NE(text.find("?>\r\n<comprobante>\r\n"), std::string_view::npos) << "CRLF line ends";

    const TXmlFormato f = builtIn();
    const struct {
        const char* section;
        const TElementos& e;
        size_t fields, memos, images, campos, firmas, leyendas, etiquetas;
    } counts[] = {
        {"allPages", f.sHead(), 15, 7, 3, 0, 0, 0, 0},
        {"lastPage", f.sFooter(), 7, 10, 1, 6, 2, 1, 2},
        {"body", f.sBody(), 0, 5, 0, 0, 0, 0, 0},
    };
    for (const auto& c : counts) {
        EXPECT_EQ(c.e.listaField.size(), c.fields) << c.section;
        EXPECT_EQ(c.e.listaMemo.size(), c.memos) << c.section;
        EXPECT_EQ(c.e.listaImagen.size(), c.images) << c.section;
        EXPECT_EQ(c.e.listaCampoAdicional.size(), c.campos) << c.section;
        EXPECT_EQ(c.e.listaFirma.size(), c.firmas) << c.section;
        EXPECT_EQ(c.e.listaLeyenda.size(), c.leyendas) << c.section;
        EXPECT_EQ(c.e.listaEtiqueta.size(), c.etiquetas) << c.section;
    }
    EXPECT_EQ(f.numeroLineas(), 35);

    const TField& pages = f.sHead().listaField.at(0);
    EXPECT_EQ(pages.campo, "Comprobante|Paginas");
    EXPECT_EQ(std::tie(pages.x, pages.y, pages.width, pages.size), std::make_tuple(500, 770, 100, 10));
    EXPECT_EQ(pages.color, "112233");
    EXPECT_EQ(pages.alineacion, "R");
    const TImagen& kodrix = f.sFooter().listaImagen.at(0);
    EXPECT_EQ(kodrix.id, "Kodrix");
    EXPECT_EQ(std::tie(kodrix.x, kodrix.y, kodrix.width, kodrix.height), std::make_tuple(13, 113, 105, 105));
    const TMemo& desglose = f.sFooter().listaMemo.at(2);
    EXPECT_EQ(desglose.campo, "Desglose");
    ASSERT_EQ(desglose.fields.size(), 15u);
    EXPECT_EQ(desglose.fields[0].labelField, "Sub Total");
    EXPECT_EQ(desglose.fields[0].campo, "");
    const TField& sello = f.sFooter().listaField.at(2);
    EXPECT_EQ(sello.labelField, "Sello del SAT: ");
    const TFirma& firma = f.sFooter().listaFirma.at(0);
    EXPECT_EQ(std::tie(firma.idFirma, firma.x, firma.y, firma.width, firma.height),
              std::make_tuple(std::string("Firma 2"), 259, 305, 119, 100));
    EXPECT_EQ(f.sBody().listaMemo.at(2).fields.size(), 6u);
}

TEST(XmlFormato, NamesAreCaseSensitiveAndTheRootNameIsFree) {
    const TXmlFormato f = fromText(
        "<plantilla><allPages>"
        "<Field campo=\"a\"/><field campo=\"b\" X=\"5\" x=\"7\"/><imagen id=\"c\"/><!-- nota --><image id=\"d\"/>"
        "</allPages><LastPage><field campo=\"z\"/></LastPage>" + kBody + "</plantilla>");
    ASSERT_EQ(f.sHead().listaField.size(), 1u);
    EXPECT_EQ(f.sHead().listaField[0].campo, "b");
    EXPECT_EQ(f.sHead().listaField[0].x, 7);
    EXPECT_EQ(f.sHead().listaImagen.size(), 1u);
    EXPECT_TRUE(f.sFooter().listaField.empty()) << "a misspelt section is empty";
}

TEST(XmlFormato, RefusedTemplates) {
    const std::pair<const char*, std::string> cases[] = {
        {"nLineas", "<c><body/></c>"},
        {"nLineas", "<c><allPages/></c>"},
        {"nLineas", "<c><body nLineas=\"0\"/></c>"},
        {"nLineas", "<c><body nLineas=\"-3\"/></c>"},
        {"número entero", "<c><body nLineas=\"3.5\"/></c>"},
        {"atributo y de field", "<c><allPages><field y=\"1e3\"/></allPages><body nLineas=\"3\"/></c>"},
        {"XML válido", "<c><body nLineas=\"3\"></c>"},
        {"tamaño de letra '80000' no es válido (atributo size de memo)",
         "<c><body nLineas=\"3\"><memo size=\"80000\"/></body></c>"},
        {"tamaño de letra '-1'", "<c><allPages><field size=\"-1\"/></allPages><body nLineas=\"3\"/></c>"},
    };
    for (const auto& [reason, xml] : cases) {
        try {
            fromText(xml);
            ADD_FAILURE() << xml;
        } catch (const RenderError& e) {
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << xml << ": " << e.what();
        }
    }
}

TEST(XmlFormato, ConceptsWrapIntoRows) {
    TextMeasure measure;
    const TXmlFormato f = builtIn();
    const TMemo& description = f.sBody().listaMemo.at(2);  // 293 points, size 8
    auto wrap = [&](const TConcepto& c) {
        TLineas column;
        TXmlFormato::nLineas(description, c, "descripcion", column, measure);
        return column;
    };
    TConcepto plain;
    plain.descripcion = "uno|dos||tres";
    EXPECT_EQ(wrap(plain), (TLineas{"uno", "dos", "", "tres"}));

    TConcepto customs;
    customs.descripcion = "Motor";
    customs.numeroPedimento = "10 47 3807 8003832";
    customs.fechaPedimento = "2026-11-02";
    customs.aduana = "Nuevo Laredo";
    customs.numeroCuentaPredial = "CP-778";
    EXPECT_EQ(wrap(customs), (TLineas{"Motor", "Número de Pedimento: 10 47 3807 8003832 Fecha Pedimento: 2026-11-02 Adua",
                                      "na: Nuevo Laredo", "Número de Cuenta Predial: CP-778"}));
    TConcepto dateOnly;
    dateOnly.descripcion = "Motor";
    dateOnly.fechaPedimento = "2026-11-02";
    EXPECT_EQ(wrap(dateOnly), (TLineas{"Motor Fecha Pedimento: 2026-11-02"})) << "no pedimento, no new row";

    // Every line is narrower than the column, and joined they give the text back.
    TConcepto longText;
    for (int i = 0; i < 40; ++i) longText.descripcion += "palabra" + std::to_string(i) + " ";
    const TLineas lines = wrap(longText);
    ASSERT_GT(lines.size(), 2u);
    std::string joined;
    for (const auto& l : lines) {
        EXPECT_LT(measure.width(l, 8), 293.0f) << l;
        joined += l;
    }
    EXPECT_EQ(joined, longText.descripcion);

    // A character wider than its column: an empty line, then the character.
    TMemo narrow;
    narrow.size = 8;
    narrow.width = 3;
    TConcepto wide;
    wide.unidad = "W";
    TLineas column;
    EXPECT_EQ(TXmlFormato::nLineas(narrow, wide, "unidad", column, measure), 2);
    EXPECT_EQ(column, (TLineas{"", "W"}));
    EXPECT_EQ(TXmlFormato::nLineas(narrow, wide, "Unidad", column, measure), 0) << "keys compare exactly";
}

TEST(XmlFormato, EveryConceptTakesItsLongestColumnPlusAnEmptyRow) {
    TextMeasure measure;
    const TXmlFormato f = builtIn();
    std::vector<TConcepto> concepts(17);
    for (size_t i = 0; i < concepts.size(); ++i) {
        concepts[i].cantidad = "1";
        concepts[i].descripcion = "Concepto " + std::to_string(i);
        concepts[i].importe = "10.00";
    }
    concepts[3].descripcion = "dos|filas";
    TColumnasConceptos c = f.getLineasConceptos(concepts, measure);
    ASSERT_EQ(c.columnas.Count(), 5u);
    for (size_t k = 0; k < c.columnas.Count(); ++k) EXPECT_EQ(c.columnas.Object(k).size(), 35u) << c.columnas.Key(k);
    EXPECT_EQ(c.columnas.Key(2), "descripcion");
    const TLineas& cantidad = *c.columnas.Find("CANTIDAD");
    EXPECT_EQ(cantidad[6], "1");
    EXPECT_EQ(cantidad[7], "") << "the second row of the two-row concept";
    EXPECT_EQ(cantidad[8], "");
    EXPECT_EQ(cantidad[9], "1");

    concepts.pop_back();
    concepts[3].descripcion = "una fila";
    EXPECT_EQ(f.getLineasConceptos(concepts, measure).columnas.Object(0).size(), 32u) << "16 concepts, 32 rows";

    // A memo without fields is no column; one holding only a break is a
    // column with an empty key that gets no lines.
    const TXmlFormato odd = fromText(
        "<c><body nLineas=\"3\"><memo/><memo><salto/></memo><memo width=\"90\" size=\"8\"><field campo=\"importe\"/></memo></body></c>");
    TColumnasConceptos oc = odd.getLineasConceptos({concepts[0]}, measure);
    ASSERT_EQ(oc.columnas.Count(), 2u);
    EXPECT_EQ(oc.columnas.Key(0), "");
    EXPECT_EQ(oc.columnas.Object(0), (TLineas{"", ""}));
    EXPECT_EQ(oc.columnas.Object(1), (TLineas{"10.00", ""}));
}
