// The layout template as the renderer reads it: carried values, keys per
// section, value sources and the errors that name the faulty attribute.
#include <gtest/gtest.h>

#include "RenderFixture.h"

namespace fs = std::filesystem;

namespace travesa::test {
namespace {

class LayoutReaderTest : public RenderTest {};

TEST_F(LayoutReaderTest, AttributesCarryToTheNextElementOfTheSection) {
    auto d = renderFormato(Invoice{}, layout(R"(
        <field posx="50" posy="100" size="8" aling="L" label="Uno: " xmlField="serie"/>
        <field label="Dos: " xmlField="folio"/>
        <field posx="300" posy="120" size="10" aling="CE" xmlField="serie"/>
        <field label="Sigue " xmlField="folio"/>)",
                                             R"(<field posx="300" posy="400" size="10" aling="CE" xmlField="serie"/>)"));
    auto uno = d.find("Uno: A"), dos = d.find("Dos: 17");
    ASSERT_EQ(uno.size(), 1u);
    ASSERT_EQ(dos.size(), 1u);
    EXPECT_EQ(std::tuple(dos[0].x, dos[0].y, dos[0].size), std::tuple(50.0, 100.0, 8));
    // "CE" centres "A" (7 points at size 10) on 300, and the shifted x and
    // "L" carry to the next item.
    auto centred = d.find("A", 1);
    ASSERT_EQ(centred.size(), 2u) << dump(d);
    EXPECT_EQ(std::tuple(centred[0].x, centred[0].y), std::tuple(297.0, 120.0));
    EXPECT_EQ(xOf(d, "Sigue 17"), 297.0);
    // In the body "CE" is no alignment: the text starts at x 0.
    EXPECT_EQ(std::tuple(centred[1].x, centred[1].y), std::tuple(0.0, 400.0));
}

TEST_F(LayoutReaderTest, KeysBelongToTheirSections) {
    const std::string item = R"(<field posx="10" posy="%" size="8" aling="L" xmlField="CFDI_STRING"/>)";
    auto at = [&](const char* y) {
        std::string s = item;
        return s.replace(s.find('%'), 1, y);
    };
    auto d = renderFormato(Invoice{}, layout(at("100") + R"(<field posy="110" xmlField="uuid"/>)", at("200"), at("300")));
    // A path in the header and the body (no root attribute of that name),
    // the stamp's selloCFD in the footer; keys are read without letter case.
    ASSERT_EQ(d.find("", 1).size(), 2u) << dump(d);
    EXPECT_EQ(d.find("U2VsbG9DRkQ=").size(), 1u);
    EXPECT_EQ(yOf(d, "U2VsbG9DRkQ="), 300.0);
    EXPECT_EQ(d.find("6F8B2C1A-3D4E-4F50-8A9B-0C1D2E3F4A5B").size(), 1u);
}

TEST_F(LayoutReaderTest, TheLastValueSourceOfAnElementWins) {
    auto d = renderFormato(Invoice{}, layout(R"(
        <field posx="10" posy="100" size="8" aling="L" xmlField="serie" xmlFieldNS="Complemento|tfd:TimbreFiscalDigital|UUID"/>
        <field posy="110" xmlFieldNS="Complemento|tfd:TimbreFiscalDigital|UUID" xmlField="folio"/>
        <field posy="120" xmlFieldNS="Complemento|tfd:TimbreFiscalDigital|UUID" xmlNodeNS="cfdi:Complemento|tfd:TimbreFiscalDigital" xmlField="Emisor|rfc"/>)"));
    EXPECT_EQ(yOf(d, "6F8B2C1A-3D4E-4F50-8A9B-0C1D2E3F4A5B"), 100.0);
    EXPECT_EQ(yOf(d, "17"), 110.0);
    EXPECT_EQ(yOf(d, "AAA010101AAA"), 120.0);
}

TEST_F(LayoutReaderTest, AnEditedLayoutIsReadAgain) {
    auto one = renderFormato(Invoice{}, layout(R"(<fieldlbl posx="10" posy="100" size="8" aling="L" label="uno"/>)"));
    auto two = renderFormato(Invoice{}, layout(R"(<fieldlbl posx="10" posy="100" size="8" aling="L" label="dos"/>)"));
    EXPECT_EQ(yOf(one, "uno"), 100);
    EXPECT_EQ(yOf(two, "dos"), 100);
    EXPECT_EQ(yOf(two, "uno"), -1);
}

struct BadLayout {
    const char* name;
    std::string text;
    std::string message;
};

class BadLayoutTest : public RenderTest, public ::testing::WithParamInterface<BadLayout> {};

TEST_P(BadLayoutTest, EndsTheRenderingNamingTheFault) {
    try {
        renderFormato(Invoice{}, GetParam().text);
        FAIL() << "rendered";
    } catch (const LayoutError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
    EXPECT_FALSE(fs::exists(folder / "salida.pdf"));
    EXPECT_FALSE(document.active());
}

std::string rows(int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += R"(<fieldtax type="DESC"/>)";
    return "<fieldtaxes>" + r + "</fieldtaxes>";
}

std::string columns(int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += R"(<fieldconcept type="importe"/>)";
    return "<fieldconcepts>" + r + "</fieldconcepts>";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadLayoutTest,
    ::testing::Values(
        BadLayout{"NotAnInteger",
                  RenderTest::layout("", "",
                                     R"(<fieldtaxes posy="1"><fieldtax type="SUBTOTAL"/><fieldtax/><fieldtax posy="x"/></fieldtaxes>)"),
                  R"(custom.xml: footer/fieldtaxes[1]/fieldtax[3]: posy "x" no es un número entero)"},
        BadLayout{"ItemSize", RenderTest::layout(R"(<field/><field size="8pt"/>)"),
                  R"(custom.xml: header/field[2]: size "8pt" no es un número entero)"},
        BadLayout{"NoColor", "<factura blur=\"FALSE\"><cnfg total_row=\"40\"/></factura>",
                  "custom.xml: factura: falta el atributo color"},
        BadLayout{"NoBlur", "<factura color=\"TRUE\"><cnfg total_row=\"40\"/></factura>",
                  "custom.xml: factura: falta el atributo blur"},
        BadLayout{"NoTotalRow", "<factura color=\"TRUE\" blur=\"TRUE\"/>",
                  "custom.xml: cnfg: total_row \"0\" debe ser mayor que 0"},
        BadLayout{"NegativeTotalRow",
                  RenderTest::layout("", "", "", "", R"(<cnfg total_row="-3"/>)"),
                  "custom.xml: cnfg: total_row \"-3\" debe ser mayor que 0"},
        BadLayout{"TwelveColumns", RenderTest::layout("", columns(12)),
                  "custom.xml: body/fieldconcepts[1]: tiene 12 columnas; el máximo es 11"},
        BadLayout{"TwentyTwoRows", RenderTest::layout("", "", rows(22)),
                  "custom.xml: footer/fieldtaxes[1]: tiene 22 renglones; el máximo es 21"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayoutReaderTest, ElevenColumnsAndTwentyOneRowsAreTaken) {
    EXPECT_NO_THROW(renderFormato(Invoice{}, layout("", columns(11), rows(21))));
}

}  // namespace
}  // namespace travesa::test
