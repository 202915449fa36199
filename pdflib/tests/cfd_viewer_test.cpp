// One rendering seen through the page layout: which values the template's
// items print, where they land, and how the body flows over pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "PdfTestSupport.h"
#include "core/FileIO.h"
#include "core/StringCopyWarnings.h"
#include "render/CFDViewer.h"
#include "render/RenderError.h"
#include "render/Utils.h"
#include "support/PrintCopyCfdi.h"
#include "support/TempProgramFolder.h"

namespace fs = std::filesystem;
using namespace vistrel;
using travesa::test::PrintCopyCfdi;
using travesa::test::TempDir;

namespace {

struct Recorded : LayoutRecorder {
    std::vector<TLayoutPanel> pages;
    void record(const std::vector<TLayoutPanel>& p) override { pages = p; }
};

class Rendering {
public:
    TempDir dir;
    Recorded rec;

    // `layout`: a customisation's template, or empty for the built-in one.
    void render(const PrintCopyCfdi& cfdi, const std::string& layout = "") {
        travesa::writeFileAtomic(dir / "cfdi.xml", cfdi.toXml());
        TCFDViewer viewer;
        viewer.exePath = dir.path().string() + "/";
        viewer.xmlPath = (dir / "cfdi.xml").string();
        viewer.pdfPath = (dir / "out.pdf").string();
        viewer.rfcEmpresa = "AAA010101AAA";
        if (!layout.empty()) {
            fs::create_directories(dir / "Personalizaciones" / "T");
            travesa::writeFileAtomic(dir / "Personalizaciones" / "T" / "T.xml", layout);
            viewer.nombrePersonalizacion = "T";
        }
        viewer.recorder = &rec;
        ASSERT_EQ(viewer.PDF(), "0");
    }

    std::vector<const TextItem*> texts(size_t page) const {
        std::vector<const TextItem*> out;
        for (const auto& item : rec.pages.at(page).items)
            if (const auto* t = std::get_if<TextItem>(&item)) out.push_back(t);
        return out;
    }
    const TextItem* text(const std::string& value, size_t page = 0) const {
        for (const TextItem* t : texts(page))
            if (t->text == value) return t;
        return nullptr;
    }
    std::vector<const PictureItem*> pictures(size_t page = 0) const {
        std::vector<const PictureItem*> out;
        for (const auto& item : rec.pages.at(page).items)
            if (const auto* p = std::get_if<PictureItem>(&item)) out.push_back(p);
        return out;
    }
};

// A small template: the five body columns plus the given section items.
std::string layout(const std::string& allPages, const std::string& lastPage) {
    return "<c><allPages>" + allPages + "</allPages><lastPage>" + lastPage +
           "</lastPage><body nLineas=\"35\">"
           "<memo x=\"8\" y=\"503\" width=\"48\" size=\"8\"><field campo=\"cantidad\"/></memo>"
           "<memo x=\"56\" y=\"503\" width=\"85\" size=\"8\"><field campo=\"unidad\"/></memo>"
           "<memo x=\"141\" y=\"503\" width=\"293\" size=\"8\"><field campo=\"a\"/><field campo=\"b\"/></memo>"
           "<memo x=\"434\" y=\"503\" width=\"77\" size=\"8\"><field campo=\"valorUnitario\"/></memo>"
           "<memo x=\"511\" y=\"503\" width=\"90\" size=\"8\"><field campo=\"importe\"/></memo></body></c>";
}

std::string field(const std::string& campo, int y, const std::string& extra = "") {
    return "<field campo=\"" + campo + "\" x=\"10\" y=\"" + std::to_string(y) + "\" width=\"500\" size=\"8\"" + extra +
           "/>";
}

}  // namespace

TEST(CFDViewer, ValuesOfTemplateItems) {
    struct Case {
        const char* name;
        std::function<void(PrintCopyCfdi&)> change;
        std::string allPages, lastPage;
        std::vector<std::string> printed;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"with and without the root name", nullptr, field("Emisor|rfc", 700) + field("Comprobante|Emisor|rfc", 690), "",
         {"AAA010101AAA"}, {}},
        {"egreso", [](PrintCopyCfdi& c) { c.tipoDeComprobante = "egreso"; }, field("Comprobante|tipoDeComprobante", 700), "",
         {"Nota de Crédito"}, {"egreso"}},
        {"addenda title", [](PrintCopyCfdi& c) { c.tipoDeComprobante = "egreso"; c.tituloComprobante = "Recibo"; },
         field("Comprobante|tipoDeComprobante", 700), "", {"Recibo"}, {"Nota de Crédito"}},
        {"exchange rate", [](PrintCopyCfdi& c) { c.moneda = "USD"; c.tipoCambio = "13.250000"; },
         field("Comprobante|TipoCambio", 700), field("Comprobante|TipoCambio", 100),
         {"13.250000", "1 USD  = 13.250000 MXN"}, {}},
        {"pesos have no rate", [](PrintCopyCfdi& c) {
             TRAVESA_STRING_COPY_WARNINGS_OFF
             c.tipoCambio = "1";
             TRAVESA_STRING_COPY_WARNINGS_ON
         }, "", field("Comprobante|TipoCambio", 100),
         {""}, {"1 MXN  = 1 MXN"}},
        {"currency and total", [](PrintCopyCfdi& c) { c.total = "11600.00"; }, "", field("Comprobante|monedatotal", 100),
         {"MXN $ 11,600.00"}, {}},
        {"amount in words of another currency", [](PrintCopyCfdi& c) { c.moneda = "USD"; c.total = "2.50"; }, "",
         "<memo campo=\"Total\" x=\"10\" y=\"100\" width=\"500\" size=\"8\"><field campo=\"CantidadConLetra\"/></memo>",
         {"DOS 50/100 USD"}, {}},
        {"amount in words of the addenda", [](PrintCopyCfdi& c) { c.cantidadLetra = "MIL PESOS"; }, "",
         "<memo campo=\"Total\" x=\"10\" y=\"100\" width=\"500\" size=\"8\"><field campo=\"CantidadConLetra\"/></memo>",
         {"MIL PESOS"}, {}},
        {"payment account", [](PrintCopyCfdi& c) { c.extraRootAttributes = " NumCtaPago=\"1234\""; },
         field("Comprobante|NumCtaPago", 700), "", {"Número de Cuenta de Pago: 1234"}, {}},
        {"global invoice memo", [](PrintCopyCfdi& c) { c.extraRootAttributes = " FolioFiscalOrig=\"F-1\" MontoFolioFiscalOrig=\"1500.5\""; },
         "<memo campo=\"Comprobante|FacturaGlobal\" x=\"10\" y=\"700\" width=\"500\" size=\"8\">"
         "<field campo=\"Comprobante|FolioFiscalOrig\"/><field campo=\"Comprobante|MontoFolioFiscalOrig\"/></memo>",
         "", {"Folio fiscal original: F-1, Monto original: $ 1,500.5"}, {}},
        {"receiver name through the alias", nullptr,
         "<memo campo=\"Receptor|Domicilio\" x=\"10\" y=\"700\" width=\"500\" size=\"8\"><field campo=\"Receptor|nombre\"/>"
         "<salto/><field campo=\"municipio\"/></memo>",
         "", {"Distribuidora del Norte SA de CV Saltillo"}, {}},
        {"donation complement", [](PrintCopyCfdi& c) {
             c.extraComplemento = "<donat:Donatarias xmlns:donat=\"http://www.sat.gob.mx/donat\" noAutorizacion=\"AUT-9\"/>"; },
         "", field("Comprobante|Complemento|Donatarias|noAutorizacion", 100), {"AUT-9"}, {}},
        {"label of a value missing", nullptr, "", field("SelloSATL", 100, " label=\"Sello del SAT: \""),
         {"Sello del SAT:"}, {}},
        {"business activity legend", [](PrintCopyCfdi& c) { c.regimen = "Actividad Empresarial y Profesional"; }, "",
         "<memo campo=\"CFDI\" x=\"10\" y=\"100\" width=\"500\" size=\"8\"><field campo=\"CFDI\" label=\"Impreso\"/>"
         "<field campo=\"EFP\" label=\"/ Efectos Fiscales al Pago\"/></memo>",
         {"Impreso / Efectos Fiscales al Pago"}, {}},
        {"other regime, no legend", nullptr, "",
         "<memo campo=\"CFDI\" x=\"10\" y=\"100\" width=\"500\" size=\"8\"><field campo=\"CFDI\" label=\"Impreso\"/>"
         "<field campo=\"EFP\" label=\"/ Efectos Fiscales al Pago\"/></memo>",
         {"Impreso"}, {"Impreso / Efectos Fiscales al Pago"}},
        {"addenda slots", [](PrintCopyCfdi& c) {
             c.camposAdicionales = {{"uno", "Ruta 5", "Ruta"}, {"dos", "sin título", ""}};
             c.etiquetas = {{"e", "Frágil"}}; },
         "", "<campoAdicional id=\"UNO\" x=\"1\" y=\"100\" width=\"200\" size=\"7\"/>"
             "<campoAdicional id=\"dos\" x=\"1\" y=\"90\" width=\"200\" size=\"7\"/>"
             "<campoAdicional id=\"tres\" x=\"1\" y=\"80\" width=\"200\" size=\"7\"/>"
             "<etiqueta id=\"e\" x=\"1\" y=\"70\" width=\"200\" size=\"7\"/>",
         {"Ruta: Ruta 5", "sin título", "Frágil"}, {}},
    };
    for (const Case& c : cases) {
        PrintCopyCfdi cfdi;
        if (c.change) c.change(cfdi);
        Rendering r;
        r.render(cfdi, layout(c.allPages, c.lastPage));
        if (::testing::Test::HasFatalFailure()) return;
        for (const auto& want : c.printed) EXPECT_TRUE(r.text(want)) << c.name << ": " << want;
        for (const auto& not_ : c.absent) EXPECT_FALSE(r.text(not_)) << c.name << ": " << not_;
    }
}

TEST(CFDViewer, PositionsOnTheBuiltInLayout) {
    PrintCopyCfdi cfdi = PrintCopyCfdi::withConcepts(2);
    cfdi.firmas = {{"Firma 1", "Ana Pérez", "Autorizó", "Gerente", "Ventas"}};
    cfdi.desglose = {{"1", "1500", "Subtotal"}, {"2", "N/A", "IVA"}, {"3", "240.5", "Total"}};
    Rendering r;
    r.render(cfdi);
    ASSERT_EQ(r.rec.pages.size(), 1u);

    // The background first, 7 points lower than the page.
    const auto pictures = r.pictures();
    ASSERT_GE(pictures.size(), 2u);
    EXPECT_EQ(pictures[0], std::get_if<PictureItem>(&r.rec.pages[0].items.front()));
    EXPECT_EQ(std::tie(pictures[0]->left, pictures[0]->top, pictures[0]->width, pictures[0]->height),
              std::make_tuple(0.0f, 7.0f, 612.0f, 792.0f));
    // The bar code sits 5 points lower than its box says.
    const PictureItem* barcode = pictures.back();
    EXPECT_EQ(std::tie(barcode->left, barcode->top, barcode->width, barcode->height),
              std::make_tuple(13.0f, 684.0f, 105.0f, 105.0f));

    // Body rows at 289 + 8 r.
    const struct {
        const char* text;
        float left, top;
    } rows[] = {{"Concepto 1", 141, 289}, {"Concepto 2", 141, 305}, {"$ 10.00", 434, 289}};
    for (const auto& row : rows) {
        const TextItem* t = r.text(row.text);
        ASSERT_TRUE(t) << row.text;
        EXPECT_EQ(std::tie(t->left, t->top), std::tie(row.left, row.top)) << row.text;
        EXPECT_EQ(t->fontSize, 8);
    }

    // Signature 1 (y 304, height 100): title, rule at +59, name +62, post +75, area +87.
    const struct {
        const char* text;
        float top;
    } firma[] = {{"Autorizó", 488}, {"Ana Pérez", 550}, {"Gerente", 563}, {"Ventas", 575}};
    for (const auto& f : firma) {
        const TextItem* t = r.text(f.text);
        ASSERT_TRUE(t) << f.text;
        EXPECT_EQ(std::tie(t->left, t->top, t->width), std::make_tuple(50.0f, f.top, 100.0f)) << f.text;
        EXPECT_EQ(t->alignment, TPdfAlignment::paCenter);
    }
    const RectItem* rule = nullptr;
    for (const auto& item : r.rec.pages[0].items)
        if (const auto* rect = std::get_if<RectItem>(&item)) rule = rect;
    ASSERT_TRUE(rule);
    EXPECT_EQ(std::tie(rule->left, rule->top, rule->width, rule->height), std::make_tuple(50.0f, 547.0f, 113.0f, 1.0f));

    // The addenda's breakdown replaces the taxes, one line every 8 points.
    const struct {
        const char* title;
        const char* amount;
        float top;
    } lines[] = {{"Subtotal", "$ 1,500", 599}, {"IVA", "N/A", 607}, {"Total", "$ 240.5", 615}};
    for (const auto& l : lines) {
        const TextItem* title = r.text(l.title);
        const TextItem* amount = r.text(l.amount);
        ASSERT_TRUE(title && amount) << l.title;
        EXPECT_EQ(std::tie(title->left, title->top), std::make_tuple(433.0f, l.top));
        EXPECT_EQ(std::tie(amount->left, amount->top, amount->alignment),
                  std::make_tuple(514.0f, l.top, TPdfAlignment::paRightJustify));
    }
    EXPECT_FALSE(r.text("IVA (16.00%)"));

    const TextItem* page = r.text("Página 1 de 1");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->color, PdfRGB(0x11, 0x22, 0x33));
    EXPECT_EQ(r.text("A 17")->color, PdfRGB(255, 0, 0));
}

TEST(CFDViewer, TheBodyFlowsOverPagesAndTheLastPageComesOnce) {
    for (const auto& [concepts, extraRow, pages] : {std::tuple{17, true, 1u}, std::tuple{18, false, 2u}}) {
        PrintCopyCfdi cfdi = PrintCopyCfdi::withConcepts(concepts);
        if (extraRow) cfdi.conceptos[0].descripcion = "Concepto 1|segunda fila";  // 35 rows in all
        Rendering r;
        r.render(cfdi);
        ASSERT_EQ(r.rec.pages.size(), pages) << concepts;
        for (size_t p = 0; p < pages; ++p) {
            const std::string number = "Página " + std::to_string(p + 1) + " de " + std::to_string(pages);
            EXPECT_TRUE(r.text(number, p)) << number;
            EXPECT_EQ(r.text("MXN $ " + cfdi.total, p) != nullptr, p + 1 == pages) << "the total only on the last page";
            EXPECT_TRUE(r.text("Comercial Ñandú SA de CV", p)) << "the header on every page";
        }
        if (pages == 2) {
            const TextItem* last = r.text("Concepto 18", 0);
            ASSERT_TRUE(last);
            EXPECT_EQ(last->top, 561) << "the last row of page 1";
            // Row 36, the empty row after it, is row 0 of page 2.
            const auto second = r.texts(1);
            EXPECT_TRUE(std::any_of(second.begin(), second.end(),
                                    [](const TextItem* t) { return t->left == 141 && t->top == 289 && t->text.empty(); }));
            EXPECT_FALSE(std::any_of(second.begin(), second.end(),
                                     [](const TextItem* t) { return t->left == 141 && t->top == 297; }));
        }
    }
}

TEST(CFDViewer, PicturesAndMissingItems) {
    Rendering r;
    const std::string small = vistrel::test::makePng(6, 4);
    fs::create_directories(r.dir / "Logo" / "AAA010101AAA");
    travesa::writeFileAtomic(r.dir / "Logo" / "AAA010101AAA" / "logo.png", small);
    travesa::writeFileAtomic(r.dir / "logo.png", vistrel::test::makePng(8, 8));
    travesa::writeFileAtomic(r.dir / "GRANDE.PNG", vistrel::test::makePng(9, 9));
    travesa::writeFileAtomic(r.dir / "foto.tif", small);
    fs::create_directories(r.dir / "sub");
    travesa::writeFileAtomic(r.dir / "sub" / "a.png", small);
    auto image = [](const std::string& id, int y) {
        return "<image id=\"" + id + "\" x=\"1\" y=\"" + std::to_string(y) + "\" width=\"10\" height=\"10\"/>";
    };
    const std::string outside = (r.dir / "logo.png").string();
    r.render(PrintCopyCfdi(),
             layout(image("logo.png", 790) + image("GRANDE.PNG", 780) + image("foto.tif", 770) + image("sub\\a.png", 760) +
                        image("../logo.png", 750) + image(outside, 740) + image("no-existe.png", 730) +
                        "<field campo=\"Emisor|rfc\" x=\"1\" y=\"700\" width=\"100\" size=\"8\"/>",
                    image("logo.png", 100)));
    std::vector<std::string> sources;
    for (const PictureItem* p : r.pictures()) sources.push_back(p->source);
    const std::string dir = r.dir.path().string() + "/";
    EXPECT_EQ(sources, (std::vector<std::string>{"FACT", dir + "Logo/AAA010101AAA/logo.png", dir + "GRANDE.PNG",
                                                 dir + "sub/a.png", dir + "logo.png"}));
    EXPECT_EQ(r.pictures()[1]->top, 2) << "a logo at y 790";
    EXPECT_FALSE(r.text("Página 1 de 1")) << "no page-number field, no page number";
    const TextItem* rfc = r.text("AAA010101AAA");
    ASSERT_TRUE(rfc);
    EXPECT_EQ(rfc->color, 0) << "a missing colour is black";
    EXPECT_FALSE(r.text("SubTotal")) << "no breakdown memos, no breakdown";
}

TEST(CFDViewer, TheBarCodeIsMadeInMemoryOnceAndDrawnOnEveryPage) {
    // Any scratch file would land in TMPDIR: it must stay empty.
    TempDir scratch;
    Rendering r;
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    setenv("TMPDIR", scratch.path().c_str(), 1);
    r.render(PrintCopyCfdi::withConcepts(18),
             layout("<image id=\"Kodrix\" x=\"500\" y=\"780\" width=\"50\" height=\"50\"/>", ""));
    if (old) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");

    EXPECT_TRUE(fs::is_empty(scratch.path())) << "no scratch file for the bar code";
    ASSERT_EQ(r.rec.pages.size(), 2u);
    for (size_t page = 0; page < 2; ++page) {
        const auto pictures = r.pictures(page);
        ASSERT_EQ(pictures.size(), 2u) << "background and bar code on page " << page + 1;
        EXPECT_EQ(pictures[1]->top, 17) << "797 - y";
        EXPECT_EQ(pictures[1]->source, "Kodrix");
        EXPECT_EQ(pictures[1]->picture, r.pictures(0)[1]->picture) << "one picture for every page";
    }
    const auto& code = r.pictures(0)[1]->picture;
    ASSERT_TRUE(code->bitmap);
    EXPECT_EQ(std::make_pair(code->bitmap->Width(), code->bitmap->Height()), std::make_pair(119, 119));
    EXPECT_EQ(code->bitmap->Pixel(0, 0), code->bitmap->Pixel(118, 118)) << "a white quiet zone";
}

TEST(CFDViewer, BackgroundsAreDecodedOncePerRenderingAndTheBuiltInOncePerProcess) {
    Rendering first, second;
    first.render(PrintCopyCfdi::withConcepts(18));
    second.render(PrintCopyCfdi());
    EXPECT_EQ(first.pictures(0)[0]->picture, first.pictures(1)[0]->picture);
    EXPECT_EQ(first.pictures(0)[0]->picture, second.pictures(0)[0]->picture);

    Rendering custom;
    fs::create_directories(custom.dir / "Personalizaciones" / "T");
    travesa::writeFileAtomic(custom.dir / "Personalizaciones" / "T" / "T.png", vistrel::test::makePng(30, 20));
    custom.render(PrintCopyCfdi::withConcepts(18), layout("", ""));
    ASSERT_EQ(custom.rec.pages.size(), 2u);
    EXPECT_EQ(custom.pictures(0)[0]->picture, custom.pictures(1)[0]->picture);
    ASSERT_TRUE(custom.pictures(0)[0]->picture->jpeg);
    EXPECT_EQ(custom.pictures(0)[0]->picture->jpeg->Width(), 30);
}

TEST(CFDViewer, Helpers) {
    EXPECT_EQ(TCFDViewer::stripPrefijos("Comprobante|FacturaGlobal|Comprobante|FolioFiscalOrig"), "FolioFiscalOrig");
    EXPECT_EQ(TCFDViewer::stripPrefijos("SelloCFD|Complemento|TimbreFiscalDigital|selloCFD"),
              "Complemento|TimbreFiscalDigital|selloCFD");
    EXPECT_EQ(TCFDViewer::stripPrefijos("sellocfd|x"), "sellocfd|x") << "SelloCFD| only in its own case";
    EXPECT_EQ(TCFDViewer::stripPrefijos("cadenaoriginal|cfdi:x"), "x");

    TExcepcionComprobante alias;
    EXPECT_EQ(alias.getValor("comprobante|MONEDATOTAL"), "Comprobante|total");
    EXPECT_EQ(alias.getValor("Comprobante|total"), "");

    const std::pair<const char*, const char*> amounts[] = {
        {"1500", "$ 1,500"}, {"1234.5", "$ 1,234.5"}, {".75", "$ 0.75"}, {"1234567.125", "$ 1,234,567.125"},
        {"-1500.00", "$ -1,500.00"}, {"0", "$ 0"}};
    for (const auto& [in, out] : amounts) EXPECT_EQ(formatImporte(in), out) << in;
    for (const char* bad : {"N/A", "1,500", "", "12a.5"})
        if (std::string(bad).empty()) EXPECT_EQ(formatImporte(bad), "$ 0");
        else EXPECT_THROW(formatImporte(bad), RenderError) << bad;

    EXPECT_EQ(hexToColor("112233"), 0x11 + 0x22 * 256 + 0x33 * 65536);
    EXPECT_EQ(hexToColor("ff0000"), 255);
    EXPECT_EQ(hexToColor(""), 0);
    for (const char* bad : {"12345", "1234567", "gg0000", "#11223"}) EXPECT_THROW(hexToColor(bad), RenderError) << bad;
}
