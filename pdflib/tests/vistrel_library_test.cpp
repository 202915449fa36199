// libVistrel.so as the main program calls it: a host program in a program
// folder, the library and the QR writer in its Lib/, outside checks of the PDF.
#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "PdfTestSupport.h"
#include "cfdi/QrText.h"
#include "core/FileIO.h"
#include "render/XmlFormato.h"
#include "support/HostileFiles.h"
#include "support/PrintCopyCfdi.h"
#include "support/RunProgram.h"
#include "support/TempProgramFolder.h"

namespace fs = std::filesystem;
using travesa::test::PrintCopyCfdi;
using travesa::test::runProgram;
using travesa::test::TempDir;

namespace {

class VistrelLibrary : public ::testing::Test {
protected:
    TempDir program;  // the host program's folder
    TempDir work;     // where the caller keeps its XML and PDF
    fs::path host = program / "Travesa";

    void SetUp() override {
        fs::create_directories(program / "Lib");
        fs::copy_file(VISTREL_TEST_HOST, host);
        for (const fs::path lib : {fs::path(VISTREL_LIBRARY), fs::path(QRCODELIB_LIBRARY)})
            fs::copy_file(lib, program / "Lib" / lib.filename());
    }

    fs::path writeXml(const std::string& xml, const std::string& name = "cfdi.xml") {
        travesa::writeFileAtomic(work / name, xml);
        return work / name;
    }

    travesa::test::ProgramRun render(const std::string& exePath, const std::string& xml, const std::string& pdf,
                                     const std::string& personalizacion = "", const std::string& rfc = "AAA010101AAA") {
        return runProgram({host.string(), exePath, xml, pdf, personalizacion, rfc}, {"TRAVESA_HOME", "LD_LIBRARY_PATH"});
    }

    // Every file under the program folder with its bytes.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(program.path()))
            if (e.is_regular_file()) out[e.path().string()] = travesa::readFile(e.path());
        return out;
    }

    void addCustomisation(const std::string& name, const std::string& templateXml, const std::string* png) {
        const fs::path folder = program / "Personalizaciones" / name;
        fs::create_directories(folder);
        travesa::writeFileAtomic(folder / (name + ".xml"), templateXml);
        if (png) travesa::writeFileAtomic(folder / (name + ".png"), *png);
    }
};

std::string pdfImages(const fs::path& pdf) { return runProgram({"pdfimages", "-list", pdf.string()}).out; }

std::string builtInWith(const std::string& from, const std::string& to) {
    std::string t(vistrel::builtInTemplate());
    const size_t at = t.find(from);
    if (at == std::string::npos) return "(no encontrado: " + from + ")";
    return t.replace(at, from.size(), to);
}

}  // namespace

TEST_F(VistrelLibrary, RendersTheBuiltInLayoutWithItsBarCode) {
    PrintCopyCfdi cfdi;
    cfdi.camposAdicionales = {{"Campo Adicional 1", "Ruta 5", "Ruta"}};
    const fs::path xml = writeXml(cfdi.toXml());
    const fs::path pdf = work / "factura.pdf";
    const auto before = snapshot();
    const auto r = render(program.path().string() + "/", xml.string(), pdf.string());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "") << "no reason after success";
    EXPECT_EQ(snapshot(), before) << "nothing is left in the program folder";

    const auto check = vistrel::test::qpdfCheck(pdf);
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    const std::string text = vistrel::test::pdfText(pdf);
    for (const char* expected : {"Página 1 de 1", "Factura", "Comercial Ñandú SA de CV", "AAA010101AAA",
                                 "6F8B2C1A-3D4E-4F50-8A9B-0C1D2E3F4A5B", "MIL CIENTO SESENTA PESOS 00/100 MXN",
                                 "MXN $ 1,160.00", "$ 1,000.00", "IVA (16.00%)", "Ruta: Ruta 5", "Servicio",
                                 "Sello del SAT:"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

    // The bar code on the page reads the published expression.
    ASSERT_EQ(runProgram({"pdftoppm", "-r", "200", "-png", "-singlefile", pdf.string(), (work / "page").string()})
                  .exitCode,
              0);
    const auto decoded = travesa::test::decodeQrImage(work / "page.png");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, travesa::buildQrText("AAA010101AAA", "BBB020202BB1", "1160.00",
                                             "6F8B2C1A-3D4E-4F50-8A9B-0C1D2E3F4A5B"));
    // The background once, the bar code once.
    const std::string images = pdfImages(pdf);
    EXPECT_NE(images.find("1251  1678"), std::string::npos) << images;
}

TEST_F(VistrelLibrary, ConceptsFlowOntoASecondPage) {
    const fs::path xml = writeXml(PrintCopyCfdi::withConcepts(18).toXml());
    const fs::path pdf = work / "dos.pdf";
    const auto r = render(program.path().string(), xml.string(), pdf.string());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(vistrel::test::qpdfCheck(pdf).exitCode, 0);
    const std::string text = vistrel::test::pdfText(pdf);
    EXPECT_NE(text.find("Página 1 de 2"), std::string::npos) << text;
    EXPECT_NE(text.find("Página 2 de 2"), std::string::npos) << text;
    EXPECT_NE(text.find("Concepto 18"), std::string::npos);
    // One image object per picture however many pages show it.
    // pdfimages lists each use; the object number (column 11) is the same.
    std::set<std::string> objects;
    size_t uses = 0;
    std::istringstream list(pdfImages(pdf));
    for (std::string line; std::getline(list, line);) {
        if (line.find("1251  1678") == std::string::npos) continue;
        std::istringstream columns(line);
        std::vector<std::string> c{std::istream_iterator<std::string>(columns), {}};
        ASSERT_GT(c.size(), 11u) << line;
        objects.insert(c[10]);
        ++uses;
    }
    EXPECT_EQ(uses, 2u);
    EXPECT_EQ(objects.size(), 1u) << "one image object for the background of both pages";
    EXPECT_NE(travesa::readFile(pdf).find("/Count 2"), std::string::npos);
}

TEST_F(VistrelLibrary, FailuresLeaveTheEarlierPdfAndTheProgramFolderAlone) {
    PrintCopyCfdi noConcepts;
    noConcepts.conceptos.clear();
    PrintCopyCfdi unstamped;
    unstamped.stamped = false;
    PrintCopyCfdi negative;
    negative.total = "-1.00";
    addCustomisation("Cero", builtInWith("nLineas=\"35\"", "nLineas=\"0\""), nullptr);
    addCustomisation("SinImporte", builtInWith("<field campo=\"importe\"/>", "<field campo=\"total\"/>"), nullptr);
    addCustomisation("Color", builtInWith("color=\"112233\"", "color=\"11223\""), nullptr);
    addCustomisation("Rota", "<comprobante><body nLineas=\"3\">", nullptr);
    addCustomisation("Ancho", builtInWith("x=\"8\" y=\"503\"", "x=\"8.5\" y=\"503\""), nullptr);

    const fs::path pdf = work / "anterior.pdf";
    travesa::writeFileAtomic(pdf, "%PDF-1.2 anterior");
    const fs::path good = writeXml(PrintCopyCfdi().toXml(), "bueno.xml");
    const fs::path huge = writeXml(PrintCopyCfdi().toXml(), "enorme.xml");
    fs::resize_file(huge, travesa::kXmlSizeLimit + 1);  // sparse: refused before it is read
    const struct {
        const char* name;
        std::string xml, pdf, personalizacion, rfc;
        int status;
        const char* reason;
    } cases[] = {
        {"xml missing", (work / "falta.xml").string(), pdf.string(), "", "AAA010101AAA", 2, "No existe el archivo XML"},
        {"oversize", huge.string(), pdf.string(), "", "R", 2, "es demasiado grande (más de 32 MB)"},
        {"malformed", writeXml("<cfdi:Comprobante><a>", "roto.xml").string(), pdf.string(), "", "R", 2, "no es un XML válido"},
        {"unstamped", writeXml(unstamped.toXml(), "sin.xml").string(), pdf.string(), "", "R", 2, "timbre fiscal"},
        {"no concepts", writeXml(noConcepts.toXml(), "vacio.xml").string(), pdf.string(), "", "R", 2, "no tiene conceptos"},
        {"negative total", writeXml(negative.toXml(), "neg.xml").string(), pdf.string(), "", "R", 2, "ERROR EN ARGUMENTOS"},
        {"nLineas 0", good.string(), pdf.string(), "Cero", "R", 2, "nLineas"},
        {"no importe column", good.string(), pdf.string(), "SinImporte", "R", 2, "columna importe"},
        {"bad colour", good.string(), pdf.string(), "Color", "R", 2, "Color no válido"},
        {"malformed template", good.string(), pdf.string(), "Rota", "R", 2, "plantilla no es un XML válido"},
        {"number not whole", good.string(), pdf.string(), "Ancho", "R", 2, "no es un número entero"},
        {"customisation outside", good.string(), pdf.string(), "..", "R", 2, "personalización no válido"},
        {"rfc with a slash", good.string(), pdf.string(), "", "A/B", 2, "RFC de la empresa no válido"},
        {"pdf in a missing folder", good.string(), (work / "no" / "x.pdf").string(), "", "R", 2, ""},
        {"no xml path", "", pdf.string(), "", "R", 1, ""},
        {"no pdf path", good.string(), "", "", "R", 1, ""},
        {"null xml path", "@null", pdf.string(), "@null", "@null", 1, ""},
    };
    const auto before = snapshot();
    for (const auto& c : cases) {
        const auto r = render(program.path().string(), c.xml, c.pdf, c.personalizacion, c.rfc);
        EXPECT_EQ(r.exitCode, c.status) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.name << ": " << r.err;
        if (c.status == 2) EXPECT_FALSE(r.err.empty()) << c.name;
        EXPECT_EQ(travesa::readFile(pdf), "%PDF-1.2 anterior") << c.name;
        EXPECT_EQ(snapshot(), before) << c.name;
    }
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(work.path())) left.push_back(e.path().filename().string());
    for (const auto& name : left) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST_F(VistrelLibrary, ACustomisationWithAndWithoutItsBackground) {
    const std::string png = vistrel::test::makePng(60, 40);
    const std::string custom = builtInWith("<field campo=\"Emisor|nombre\"", "<field campo=\"Emisor|nombre\" label=\"Emisor:\"");
    addCustomisation("Propia", custom, &png);
    addCustomisation("SinFondo", custom, nullptr);
    const fs::path xml = writeXml(PrintCopyCfdi().toXml());
    for (const char* name : {"Propia", "SinFondo", "NoExiste"}) {
        const fs::path pdf = work / (std::string(name) + ".pdf");
        // An empty exePath: the program folder, here the host's own folder.
        const auto r = render("", xml.string(), pdf.string(), name);
        ASSERT_EQ(r.exitCode, 0) << name << ": " << r.err;
        EXPECT_EQ(vistrel::test::qpdfCheck(pdf).exitCode, 0) << name;
        const std::string text = vistrel::test::pdfText(pdf);
        EXPECT_EQ(text.find("Emisor: Comercial Ñandú") != std::string::npos, std::string(name) != "NoExiste")
            << name << "\n" << text;
        const std::string images = pdfImages(pdf);
        EXPECT_EQ(images.find("  60    40 ") != std::string::npos, std::string(name) == "Propia") << name << images;
        EXPECT_EQ(images.find("1251  1678") != std::string::npos, std::string(name) != "Propia") << name << images;
    }
}

TEST_F(VistrelLibrary, LogoOfTheCompanyFromTheProgramFolder) {
    const std::string png = vistrel::test::makePng(60, 40);
    fs::create_directories(program / "Logo" / "AAA010101AAA");
    travesa::writeFileAtomic(program / "Logo" / "AAA010101AAA" / "logo.png", png);
    const fs::path xml = writeXml(PrintCopyCfdi().toXml());
    const fs::path pdf = work / "logo.pdf";
    ASSERT_EQ(render(program.path().string(), xml.string(), pdf.string()).exitCode, 0);
    EXPECT_NE(pdfImages(pdf).find("  60    40 "), std::string::npos);
    const fs::path other = work / "otro.pdf";
    ASSERT_EQ(render(program.path().string(), xml.string(), other.string(), "", "ZZZ010101ZZZ").exitCode, 0);
    EXPECT_EQ(pdfImages(other).find("  60    40 "), std::string::npos) << "another company has no logo";
}

// A logo or a page background is read like every file of the program
// folder: what is no picture file in its place fails the call with a message
// naming it, at once, and leaves the earlier PDF and the folder as they were.
TEST_F(VistrelLibrary, WhatStandsInPlaceOfAPictureFailsTheCallWithItsName) {
    const auto hostile = travesa::test::hostileFiles(vistrel::test::makePng(8, 8), travesa::kPictureSizeLimit);
    const struct {
        const char* slot;
        fs::path picture;
        const char* personalizacion;
    } slots[] = {
        {"company logo", program / "Logo" / "AAA010101AAA" / "logo.png", ""},
        {"customisation's background", program / "Personalizaciones" / "T" / "T.png", "T"},
    };
    addCustomisation("T", std::string(vistrel::builtInTemplate()), nullptr);
    fs::create_directories(program / "Logo" / "AAA010101AAA");
    const fs::path xml = writeXml(PrintCopyCfdi().toXml());
    const fs::path pdf = work / "anterior.pdf";
    travesa::writeFileAtomic(pdf, "%PDF-1.2 anterior");
    for (const auto& s : slots)
        for (const auto& h : hostile) {
            SCOPED_TRACE(std::string(s.slot) + ": " + h.name);
            h.lay(s.picture);
            const auto before = snapshot();
            // The limit only catches a hang: the call answers at once.
            const auto r = travesa::test::runProgramWatched(
                {host.string(), program.path().string() + "/", xml.string(), pdf.string(), s.personalizacion,
                 "AAA010101AAA"},
                h.said, std::chrono::seconds(60));
            EXPECT_TRUE(r.seen) << r.err;
            if (r.ended) EXPECT_EQ(r.exitCode, 2) << r.err;
            EXPECT_NE(r.err.find(s.picture.string()), std::string::npos) << r.err;
            EXPECT_EQ(travesa::readFile(pdf), "%PDF-1.2 anterior");
            EXPECT_EQ(snapshot(), before);
            fs::remove(s.picture);
        }
    // With the picture gone, the call renders as before: no logo, the
    // built-in background.
    for (const auto& s : slots) {
        const auto r = render(program.path().string() + "/", xml.string(), pdf.string(), s.personalizacion);
        EXPECT_EQ(r.exitCode, 0) << s.slot << ": " << r.err;
        EXPECT_NE(pdfImages(pdf).find("1251  1678"), std::string::npos) << s.slot;
    }
}
