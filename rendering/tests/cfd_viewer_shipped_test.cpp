// The shipped layout files end to end: real outside tools read the PDFs.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "RenderFixture.h"
#include "core/Encoding.h"
#include "rendering/Kodrix.h"
#include "rendering/PrintPDF.h"

namespace fs = std::filesystem;

namespace travesa::test {
namespace {

std::string run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
    return out;
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

class ShippedLayoutTest : public RenderTest {
protected:
    // Renders with the shipped files, the bar code made from the invoice.
    pdftest::DrawnPages renderShipped(const Invoice& inv) {
        const fs::path xml = writeInvoice(inv);
        fs::create_directories(folder / "certikey");
        kodrix = folder / "certikey" / ("CFD" + inv.rfcEmisor + ".bmp");
        std::string uuid;
        createKodrixDeXml(xml, kodrix, uuid);
        return renderPdf(inv);
    }

    void expectCleanAndReadable(const pdftest::DrawnPages& d, const std::vector<std::string>& words) {
        const std::string check = run("qpdf --check " + quoted(lastPdf) + " 2>&1");
        EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
        const std::string text = run("pdftotext -layout " + quoted(lastPdf) + " - 2>/dev/null");
        for (const std::string& w : words) EXPECT_NE(text.find(w), std::string::npos) << w << "\n" << text;
        for (const auto& t : d.texts) {
            EXPECT_GE(t.x, 0) << t.text;
            EXPECT_GE(t.y, 0) << t.text;
            EXPECT_LE(t.y, 792) << t.text;
            const double width = double(t.size) * [&] {
                long long units = 0;
                for (char c : Utf8ToWin1252(t.text)) units += TPrintPDF::charWidth(uint8_t(c));
                return units;
            }() / 1000.0;
            EXPECT_LE(t.x + width, 612.5) << "page " << t.page << ": " << t.text;
        }
    }

    std::string qrOfFirstPage() {
        const fs::path png = folder / "pagina";
        run("pdftoppm -r 200 -f 1 -l 1 -png " + quoted(lastPdf) + " " + quoted(png));
        for (const auto& e : fs::directory_iterator(folder.path()))
            if (e.path().filename().string().rfind("pagina", 0) == 0)
                return run("zbarimg -q --raw -Sbinary " + quoted(e.path()) + " 2>/dev/null");
        return {};
    }
};

TEST_F(ShippedLayoutTest, OnePageInvoice) {
    Invoice inv;
    inv.conceptos[0].descripcion = "Tornillo de acero inoxidable";
    auto d = renderShipped(inv);
    EXPECT_EQ(d.pageCount, 1) << dump(d);
    expectCleanAndReadable(d, {"AAA010101AAA", "BBB020202BBB", inv.uuid, "Tornillo de acero inoxidable", "1,160.00",
                               "MIL CIENTO SESENTA", "PESOS 00/100 MXN"});
    fs::copy_file(lastPdf, "/tmp/i23-one.pdf", fs::copy_options::overwrite_existing);
    const std::string qr = qrOfFirstPage();
    EXPECT_NE(qr.find("id=" + inv.uuid), std::string::npos) << qr;
    EXPECT_NE(qr.find("re=AAA010101AAA&rr=BBB020202BBB"), std::string::npos) << qr;
}

}  // namespace
}  // namespace travesa::test
