// The built-in layout's seal block holds the seals of today's RSA-2048 seal
// certificates as well as the RSA-1024 ones of before: each seal and the
// stamp's cadena whole on the page, clear of their labels and of everything
// else printed there, read back with pdftotext.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "cfdi/SealCrypto.h"
#include "core/FileIO.h"
#include "render/CFDViewer.h"
#include "support/PrintCopyCfdi.h"
#include "support/RunProgram.h"
#include "support/SealFiles.h"
#include "support/TempProgramFolder.h"

namespace fs = std::filesystem;
using travesa::test::PrintCopyCfdi;
using travesa::test::TempDir;

namespace {

struct Word {
    double xMin, yMin, xMax, yMax;  // points, from the page's top left corner
    std::string text;
};

struct Page {
    double width = 0, height = 0;
    std::vector<Word> words;
};

// The words of the first page with their boxes (pdftotext -bbox).
Page readWords(const fs::path& pdf) {
    const std::string html =
        travesa::test::runProgram({"pdftotext", "-bbox", "-enc", "UTF-8", "-f", "1", "-l", "1", pdf.string(), "-"}).out;
    Page page;
    std::smatch m;
    if (std::regex_search(html, m, std::regex(R"re(<page width="([\d.]+)" height="([\d.]+)")re"))) {
        page.width = std::stod(m[1]);
        page.height = std::stod(m[2]);
    }
    const std::regex word(R"re(<word xMin="([\d.-]+)" yMin="([\d.-]+)" xMax="([\d.-]+)" yMax="([\d.-]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
        page.words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]),
                              (*it)[5]});
    return page;
}

bool overlap(const Word& a, const Word& b) {
    constexpr double slack = 0.01;  // boxes that only touch do not overlap
    return a.xMin + slack < b.xMax && b.xMin + slack < a.xMax && a.yMin + slack < b.yMax && b.yMin + slack < a.yMax;
}

std::string withoutBlanks(std::string s) {
    s.erase(std::remove_if(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); }), s.end());
    return s;
}

// A stamped printing copy whose seals are real RSA-SHA1 seals of `bits`-bit
// keys: the issuer's seal (sello, repeated as the stamp's selloCFD) and the
// stamping authority's (selloSAT, over the stamp's cadena).
struct SealedCopy {
    std::string sello, selloSAT, cadena, xml;
};

SealedCopy sealedCopy(const fs::path& dir, int bits) {
    travesa::test::SealOptions issuer;
    issuer.bits = bits;
    travesa::test::SealOptions sat;
    sat.bits = bits;
    sat.number = "20001000000100005761";
    sat.rfc = "SAT970701NN3";
    sat.stem = "sat";
    const auto issuerFiles = travesa::test::makeSealFiles(dir, issuer);
    const auto satFiles = travesa::test::makeSealFiles(dir, sat);
    const auto issuerKey = travesa::SealKey::load(issuerFiles.key, issuerFiles.password);
    const auto satKey = travesa::SealKey::load(satFiles.key, satFiles.password);
    if (!issuerKey || !satKey) return {};

    PrintCopyCfdi cfdi;
    // The donation legend is the longest text printed just above the seals.
    cfdi.extraComplemento =
        "<donat:Donatarias xmlns:donat=\"http://www.sat.gob.mx/donat\" version=\"1.1\" noAutorizacion=\"0\""
        " fechaAutorizacion=\"2026-01-01\" leyenda=\"Este comprobante ampara un donativo, el cual será destinado por"
        " la donataria a los fines propios de su objeto social. En el caso de que los bienes donados hayan sido"
        " deducidos previamente para los efectos del impuesto sobre la renta, este donativo no es deducible.\"/>\n";
    SealedCopy c;
    c.sello = issuerKey->signSha1("||3.2|A|17|2026-12-16T10:30:00|AAA010101AAA|BBB020202BB1|1160.00||");
    c.cadena = "||1.0|" + cfdi.uuid + "|2026-12-16T10:31:02|" + c.sello + "|" + sat.number + "||";
    c.selloSAT = satKey->signSha1(c.cadena);
    cfdi.extraRootAttributes = " sello=\"" + c.sello + "\"";
    c.xml = cfdi.toXml();
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"selloCFD=\"c2VsbG9DRkQ=\"", "selloCFD=\"" + c.sello + "\""},
                                   {"selloSAT=\"c2VsbG9TQVQ=\"", "selloSAT=\"" + c.selloSAT + "\""}}) {
        const size_t at = c.xml.find(from);
        if (at == std::string::npos) return {};
        c.xml.replace(at, from.size(), to);
    }
    return c;
}

}  // namespace

TEST(SealBlock, TheBuiltInLayoutHoldsTheSealsOfBothKeySizes) {
    const struct {
        int bits;
        size_t sealLength;
    } sizes[] = {{2048, 344}, {1024, 172}};
    const std::string labels[] = {"Sello Digital del CFDI:", "Sello del SAT:",
                                  "Cadena Original del complemento de certificación digital del SAT:"};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.bits) + " bits");
        TempDir dir;
        const SealedCopy copy = sealedCopy(dir.path(), size.bits);
        ASSERT_EQ(copy.sello.size(), size.sealLength);
        ASSERT_EQ(copy.selloSAT.size(), size.sealLength);
        travesa::writeFileAtomic(dir / "cfdi.xml", copy.xml);

        vistrel::TCFDViewer viewer;
        viewer.exePath = dir.path().string() + "/";
        viewer.xmlPath = (dir / "cfdi.xml").string();
        viewer.pdfPath = (dir / "factura.pdf").string();
        viewer.rfcEmpresa = "AAA010101AAA";
        ASSERT_EQ(viewer.PDF(), "0");

        // Each label, then its seal whole, in reading order.
        const std::string text = withoutBlanks(vistrel::test::pdfText(dir / "factura.pdf"));
        const std::string block = withoutBlanks(labels[0]) + copy.sello + withoutBlanks(labels[1]) + copy.selloSAT +
                                  withoutBlanks(labels[2]) + copy.cadena;
        EXPECT_NE(text.find(block), std::string::npos) << text;

        // Every line of a seal lies on the page and overlaps no other word:
        // neither a label nor anything else printed around the block.
        const Page page = readWords(dir / "factura.pdf");
        ASSERT_EQ(std::make_pair(page.width, page.height), std::make_pair(612.0, 792.0));
        size_t sealWords = 0;
        for (const Word& w : page.words) {
            if (copy.cadena.find(w.text) == std::string::npos && copy.selloSAT.find(w.text) == std::string::npos)
                continue;
            ++sealWords;
            EXPECT_TRUE(w.xMin >= 0 && w.yMin >= 0 && w.xMax <= page.width && w.yMax <= page.height)
                << w.text << " at " << w.xMin << "," << w.yMin << " - " << w.xMax << "," << w.yMax;
            for (const Word& other : page.words)
                if (&other != &w) EXPECT_FALSE(overlap(w, other)) << w.text << " over " << other.text;
        }
        EXPECT_GE(sealWords, 6u) << "every seal takes two lines at least";
    }
}
