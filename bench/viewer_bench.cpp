// The invoice renderer with the shipped layout files. Targets, as ratios
// measured in the same run (bench/viewer_ratios.sh checks them):
// - 1,000 concepts cost at most 12 x 100 concepts (no work grows faster
//   than the pages);
// - a 30-page invoice with the background blurred costs at most 1.3 x the
//   same with it sharp (the background is prepared once per rendering);
// - a one-page invoice costs at most 1.5 x its floor: the same page's texts
//   and pictures drawn straight through TPrintPDF, the background deflated
//   beforehand as the renderer keeps it (so re-compressing it shows).
// The PDFs are written to memory-backed storage (/dev/shm, or
// VIEWER_BENCH_OUT) so the numbers measure the renderer, not the disk.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "core/Bitmap.h"
#include "core/Encoding.h"
#include "core/FileIO.h"
#include "core/XmlDocument.h"
#include "rendering/CFDViewer.h"
#include "rendering/Kodrix.h"
#include "rendering/PrintPDF.h"
#include "support/TempProgramFolder.h"

// The read-back of the rendering tests gives the floor its page.
#include "../rendering/tests/PdfReadBack.h"

namespace fs = std::filesystem;
using namespace travesa;

namespace {

// A stamped invoice of `concepts` lines; every fifth one wraps.
std::string invoice(int concepts) {
    std::string x =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" "
        "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" version=\"3.2\" serie=\"A\" folio=\"17\" "
        "fecha=\"2026-12-16T10:30:00\" sello=\"U2VsbG8=\" formaDePago=\"PAGO EN UNA SOLA EXHIBICION\" "
        "noCertificado=\"20001000000200001428\" subTotal=\"1000.00\" Moneda=\"MXN\" total=\"1160.00\" "
        "tipoDeComprobante=\"ingreso\" metodoDePago=\"01\" LugarExpedicion=\"Monterrey, N.L.\">"
        "<cfdi:Emisor rfc=\"AAA010101AAA\" nombre=\"Comercial Ñandú SA de CV\">"
        "<cfdi:RegimenFiscal Regimen=\"General de Ley Personas Morales\"/></cfdi:Emisor>"
        "<cfdi:Receptor rfc=\"BBB020202BBB\" nombre=\"Cliente Uno\"/><cfdi:Conceptos>";
    for (int i = 1; i <= concepts; ++i)
        x += "<cfdi:Concepto cantidad=\"1\" unidad=\"PZA\" descripcion=\"Articulo " + std::to_string(i) +
             (i % 5 == 0 ? " con una descripcion larga que ocupa dos renglones de la tabla de conceptos de la factura"
                         : "") +
             "\" valorUnitario=\"10.00\" importe=\"10.00\"/>";
    x += "</cfdi:Conceptos><cfdi:Impuestos><cfdi:Traslados><cfdi:Traslado impuesto=\"IVA\" tasa=\"16.00\" "
         "importe=\"160.00\"/></cfdi:Traslados></cfdi:Impuestos><cfdi:Complemento><tfd:TimbreFiscalDigital "
         "version=\"1.0\" UUID=\"6F8B2C1A-3D4E-4F50-8A9B-0C1D2E3F4A5B\" FechaTimbrado=\"2026-12-16T10:31:02\" "
         "selloCFD=\"U2VsbG8=\" noCertificadoSAT=\"20001000000100005761\" selloSAT=\"U2VsbG8=\"/>"
         "</cfdi:Complemento></cfdi:Comprobante>";
    return x;
}

struct Fixture {
    test::TempProgramFolder prog;
    fs::path out;
    fs::path kodrix = prog / "certikey" / "CFDAAA010101AAA.bmp";

    Fixture() {
        const char* o = std::getenv("VIEWER_BENCH_OUT");
        fs::path memory = o && *o ? fs::path(o) : fs::path("/dev/shm");
        if (!fs::is_directory(memory)) memory = prog.path();
        out = memory / ("viewer-" + std::to_string(::getpid()) + ".pdf");
        fs::create_directories(prog / "certikey");
        // The shipped layout with the background blurred, beside the sharp one.
        std::string layout = readFile(prog / "invoiceFormat.xml");
        writeFileAtomic(prog / "blurred.xml", ReplaceFirst(layout, "blur=\"FALSE\"", "blur=\"TRUE\""));
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove(out, ec);
    }
    fs::path cfdi(int concepts) {
        const fs::path p = prog / ("factura-" + std::to_string(concepts) + ".xml");
        if (!fs::exists(p)) {
            writeFileAtomic(p, invoice(concepts));
            std::string uuid;
            createKodrixDeXml(p, kodrix, uuid);
        }
        return p;
    }
    void render(const fs::path& xml, const fs::path& layout) {
        XmlDocument doc;
        TCFDViewer viewer(xml, doc);
        viewer.setRutaKodrix(kodrix);
        viewer.createPdfConFormato(out, prog / "templates.xml", layout);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_Concepts(benchmark::State& state) {
    Fixture& f = fixture();
    const fs::path xml = f.cfdi(static_cast<int>(state.range(0)));
    for (auto _ : state) f.render(xml, f.prog / "invoiceFormat.xml");
}
BENCHMARK(BM_Concepts)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// About 30 pages: 420 concepts.
void BM_ThirtyPages(benchmark::State& state) {
    Fixture& f = fixture();
    const fs::path xml = f.cfdi(420);
    const fs::path layout = state.range(0) ? f.prog / "blurred.xml" : f.prog / "invoiceFormat.xml";
    for (auto _ : state) f.render(xml, layout);
}
BENCHMARK(BM_ThirtyPages)->Arg(0)->Arg(1)->ArgNames({"blur"})->Unit(benchmark::kMillisecond);

void BM_OnePage(benchmark::State& state) {
    Fixture& f = fixture();
    const fs::path xml = f.cfdi(5);
    for (auto _ : state) f.render(xml, f.prog / "invoiceFormat.xml");
}
BENCHMARK(BM_OnePage)->Unit(benchmark::kMillisecond);

// The floor of BM_OnePage: what its page shows, read back from the PDF the
// renderer wrote (every text run at its place and size, the background and
// the bar code), drawn straight through the writer and the file written. The
// background is deflated once, outside the loop; the bar code, read from its
// file by the renderer for every document, is deflated in the loop too.
void BM_OnePageFloor(benchmark::State& state) {
    Fixture& f = fixture();
    const fs::path xml = f.cfdi(5);
    f.render(xml, f.prog / "invoiceFormat.xml");
    const pdftest::DrawnPages page = pdftest::readDrawn(readFile(f.out));
    XmlDocument templates;
    templates.loadFile(f.prog / "templates.xml");
    const TPDFPicture background(decodeBmp(Base64Decode(templates.root().children().front().text())));
    const Bitmap code = loadBmp(f.kodrix);
    for (auto _ : state) {
        TPrintPDF out;
        out.FileName = f.out.string();
        out.BeginDoc();
        for (const auto& image : page.images) {
            if (image.width > 200) out.DrawPicture(int(image.x), int(image.y), background);
            else out.DrawImage(int(image.x), int(image.y), code);
        }
        out.Font.Index = 1;
        for (const auto& t : page.texts) {
            out.Font.Size = t.size;
            out.TextOut(int(t.x), int(t.y), t.text, 0, 0, 0);
        }
        out.EndDoc();
    }
    state.counters["texts"] = double(page.texts.size());
}
BENCHMARK(BM_OnePageFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
