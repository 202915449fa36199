// libVistrel's rendering, run by hand (never a timed test).
//
// BM_Render/N: one invoice of N one-line concepts through the whole pipeline
// (reader, template, wrapping, page layout, bar code, PDF written to
// memory-backed storage). The "per_page" counter is the cost of one page;
// target: at 2,000 concepts at most 1.5 x the cost per page at 200.
//
// BM_OnePage against BM_OnePageFloor: a one-page invoice against its floor,
// the bar code made in memory plus the same items (recorded once from a
// rendering, the background already a JPEG) drawn straight through TPdfDoc.
// Target: at most 1.3 x. No scratch file is written on the way.
// BM_OnePageReadFloor is the same floor that also reads and parses the
// invoice file (libxml2, nothing looked up), which no rendering can skip;
// the README gives the page against both.
//
// The built-in background is turned into a JPEG once per process and a
// customisation's once per rendering; every page and every call reuse it.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <unistd.h>

#include <filesystem>

#include "core/FileIO.h"
#include "render/CFDViewer.h"
#include "support/PrintCopyCfdi.h"
#include "support/TempProgramFolder.h"

namespace fs = std::filesystem;
using namespace vistrel;
using travesa::test::PrintCopyCfdi;

namespace {

fs::path scratch() {
    fs::path dir = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    return dir / ("vistrel-bench-" + std::to_string(::getpid()));
}

struct Invoice {
    travesa::test::TempDir dir;
    fs::path xml = dir / "cfdi.xml";
    fs::path out = scratch();
    explicit Invoice(int concepts) { travesa::writeFileAtomic(xml, PrintCopyCfdi::withConcepts(concepts).toXml()); }
    ~Invoice() {
        std::error_code ec;
        fs::remove(out.string() + ".pdf", ec);
    }
    void render(LayoutRecorder* recorder = nullptr) const {
        TCFDViewer viewer;
        viewer.exePath = dir.path().string();
        viewer.xmlPath = xml.string();
        viewer.pdfPath = out.string() + ".pdf";
        viewer.rfcEmpresa = "AAA010101AAA";
        viewer.recorder = recorder;
        viewer.PDF();
    }
};

struct Pages : LayoutRecorder {
    std::vector<TLayoutPanel> pages;
    void record(const std::vector<TLayoutPanel>& p) override { pages = p; }
};

void BM_Render(benchmark::State& state) {
    const Invoice invoice(static_cast<int>(state.range(0)));
    Pages pages;
    invoice.render(&pages);
    for (auto _ : state) invoice.render();
    state.counters["pages"] = static_cast<double>(pages.pages.size());
    state.counters["per_page"] = benchmark::Counter(static_cast<double>(pages.pages.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_Render)->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_OnePage(benchmark::State& state) {
    const Invoice invoice(1);
    for (auto _ : state) invoice.render();
}
BENCHMARK(BM_OnePage)->Unit(benchmark::kMillisecond);

// `read`: the invoice file is also read and parsed, as every rendering must.
void onePageFloor(benchmark::State& state, bool read) {
    const Invoice invoice(1);
    Pages pages;
    invoice.render(&pages);
    const PrintCopyCfdi cfdi = PrintCopyCfdi::withConcepts(1);
    for (auto _ : state) {
        if (read) {
            const std::string text = travesa::readFile(invoice.xml);
            xmlDocPtr doc =
                xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET);
            if (!doc) state.SkipWithError("the invoice does not parse");
            xmlFreeDoc(doc);
        }
        benchmark::DoNotOptimize(bitmapPicture(kodrixBitmap(cfdi.uuid, cfdi.rfcEmisor, cfdi.rfcReceptor, cfdi.total)));
        TPReport::Print(pages.pages, invoice.out.string() + ".pdf");
    }
}

void BM_OnePageFloor(benchmark::State& state) { onePageFloor(state, false); }
BENCHMARK(BM_OnePageFloor)->Unit(benchmark::kMillisecond);

void BM_OnePageReadFloor(benchmark::State& state) { onePageFloor(state, true); }
BENCHMARK(BM_OnePageReadFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
