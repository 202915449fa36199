// The bar code library and the bar code text it shares with the main program.
#include <gtest/gtest.h>

#include <string>

#include "core/FileIO.h"
#include "cfdi/QrText.h"
#include "kodrix.h"
#include "support/Bitmap.h"
#include "support/RunProgram.h"
#include "support/SampleCfdi.h"
#include "support/TempProgramFolder.h"

namespace fs = std::filesystem;
using travesa::test::decodeQrImage;
using travesa::test::readBitmap;
using travesa::test::runProgram;
using travesa::test::SampleCfdi;
using travesa::test::TempDir;
using travesa::test::TempProgramFolder;

namespace {

const std::string kUuid = "6F8B2C1A-3D4E-4F50-8A9B-0C1D2E3F4A5B";

fs::path writeCfdi(const fs::path& folder, const std::string& xml) {
    const fs::path file = folder / "cfdi.xml";
    travesa::writeFileAtomic(file, xml);
    return file;
}

}  // namespace

TEST(QrTotal, WrittenWithTenIntegerDigitsAndSixDecimals) {
    const std::pair<const char*, const char*> cases[] = {
        {"1160", "0000001160.000000"},
        {"1160.00", "0000001160.000000"},
        {"1160.5", "0000001160.500000"},
        {"0.01", "0000000000.010000"},
        {"1234567.891", "0001234567.891000"},
        {".5", "0000000000.500000"},
        {"0.0000005", "0000000000.000001"},
        {"0.0000004999", "0000000000.000000"},
        {"9.9999995", "0000000010.000000"},
        {"9999999999.999999", "9999999999.999999"},
        {"000001160.10", "0000001160.100000"},
    };
    for (const auto& [total, expected] : cases) EXPECT_EQ(travesa::formatQrTotal(total), expected) << total;
}

TEST(QrTotal, RefusesWhatIsNotAnAmountThatFits) {
    for (const char* total : {"", ".", "abc", "-1", "1e3", "1.2.3", "1,160.00", "12345678901",
                              "9999999999.9999995"})
        EXPECT_THROW(travesa::formatQrTotal(total), travesa::BarcodeError) << total;
}

class GeneraKodrixTest : public ::testing::Test {
protected:
    TempProgramFolder home;  // TRAVESA_HOME: the host program's folder
    fs::path bitmap() const { return home / "Kodrix.bmp"; }
};

TEST_F(GeneraKodrixTest, WritesTheBarCodeOfTheStampedCfdi) {
    struct Case {
        std::string rfcEmisor, rfcReceptor, total;
        int size;
        std::string expected;
    };
    const Case cases[] = {
        {"AAA010101AAA", "XAXX010101000", "1160", 119,
         "?re=AAA010101AAA&rr=XAXX010101000&tt=0000001160.000000&id=" + kUuid},
        {"A&B010101AB1", "AÑO840101AB3", "1160.5", 210,
         "?re=A&amp;B010101AB1&rr=A\xD1O840101AB3&tt=0000001160.500000&id=" + kUuid},
        {"ÑAÑ840101AB3", "&&&010101AB1", "0.01", 119,
         "?re=\xD1" "A\xD1" "840101AB3&rr=&amp;&amp;&amp;010101AB1&tt=0000000000.010000&id=" +
             kUuid},
        {"AAA010101AAA", "AÑO840101AB3", "1234567.891", 210,
         "?re=AAA010101AAA&rr=A\xD1O840101AB3&tt=0001234567.891000&id=" + kUuid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rfcEmisor + " " + c.rfcReceptor + " " + c.total);
        SampleCfdi cfdi;
        cfdi.rfcEmisor = c.rfcEmisor;
        cfdi.rfcReceptor = c.rfcReceptor;
        cfdi.total = c.total;
        cfdi.uuid = kUuid;
        ASSERT_EQ(GeneraKodrix(writeCfdi(home.path(), cfdi.toXml()).c_str(), c.size, c.size),
                  KODRIX_OK);
        const auto bmp = readBitmap(bitmap());
        ASSERT_TRUE(bmp);
        EXPECT_EQ(bmp->width, c.size);
        EXPECT_EQ(bmp->height, c.size);
        EXPECT_EQ(decodeQrImage(bitmap()), c.expected);
    }
}

TEST_F(GeneraKodrixTest, SecondCallReplacesKodrixBmp) {
    SampleCfdi first;
    ASSERT_EQ(GeneraKodrix(writeCfdi(home.path(), first.toXml()).c_str(), 119, 119), KODRIX_OK);
    SampleCfdi second;
    second.total = "99.99";
    second.uuid = "0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9";
    ASSERT_EQ(GeneraKodrix(writeCfdi(home.path(), second.toXml()).c_str(), 119, 119), KODRIX_OK);
    EXPECT_EQ(decodeQrImage(bitmap()),
              "?re=AAA010101AAA&rr=XAXX010101000&tt=0000000099.990000"
              "&id=0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9");
}

TEST_F(GeneraKodrixTest, ReadsElementsByNamespaceWhateverTheirPrefix) {
    std::string xml = SampleCfdi{}.toXml();
    for (size_t at; (at = xml.find("cfdi:")) != std::string::npos;) xml.erase(at, 5);
    for (size_t at; (at = xml.find("tfd:")) != std::string::npos;) xml.replace(at, 4, "t:");
    xml.replace(xml.find("xmlns:cfdi="), 11, "xmlns=");
    xml.replace(xml.find("xmlns:tfd="), 10, "xmlns:t=");
    ASSERT_NE(xml.find("<Comprobante xmlns=\"http://www.sat.gob.mx/cfd/3\""), std::string::npos);
    ASSERT_EQ(GeneraKodrix(writeCfdi(home.path(), xml).c_str(), 119, 119), KODRIX_OK);
    EXPECT_EQ(decodeQrImage(bitmap()),
              "?re=AAA010101AAA&rr=XAXX010101000&tt=0000001160.000000&id=" + kUuid);
}

TEST_F(GeneraKodrixTest, BadCfdiFailsAndLeavesNoBitmap) {
    const std::string good = SampleCfdi{}.toXml();
    auto without = [](auto field) {
        SampleCfdi c;
        c.*field = "";
        return c.toXml();
    };
    SampleCfdi badTotal;
    badTotal.total = "mil";
    const std::pair<const char*, std::string> cases[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"no issuer rfc", without(&SampleCfdi::rfcEmisor)},
        {"no receiver rfc", without(&SampleCfdi::rfcReceptor)},
        {"no total", without(&SampleCfdi::total)},
        {"no UUID", without(&SampleCfdi::uuid)},
        {"total not a number", badTotal.toXml()},
        {"not a CFDI", "<?xml version=\"1.0\"?><factura total=\"1\"/>"},
        {"entity declarations",
         "<?xml version=\"1.0\"?><!DOCTYPE cfdi:Comprobante [<!ENTITY r \"AAA010101AAA\">]>" +
             good.substr(good.find("<cfdi:Comprobante"))},
        {"empty file", ""},
    };
    for (const auto& [name, xml] : cases) {
        SCOPED_TRACE(name);
        ASSERT_EQ(GeneraKodrix(writeCfdi(home.path(), good).c_str(), 119, 119), KODRIX_OK);
        EXPECT_EQ(GeneraKodrix(writeCfdi(home.path(), xml).c_str(), 119, 119), KODRIX_BAD_CFDI);
        EXPECT_FALSE(fs::exists(bitmap())) << "a stale bitmap stayed behind";
    }
    EXPECT_EQ(GeneraKodrix((home / "nada.xml").c_str(), 119, 119), KODRIX_BAD_CFDI);
    EXPECT_EQ(GeneraKodrix(nullptr, 119, 119), KODRIX_BAD_CFDI);
}

TEST_F(GeneraKodrixTest, SizeTooSmallFailsAndLeavesNoBitmap) {
    const fs::path cfdi = writeCfdi(home.path(), SampleCfdi{}.toXml());
    ASSERT_EQ(GeneraKodrix(cfdi.c_str(), 119, 119), KODRIX_OK);
    EXPECT_EQ(GeneraKodrix(cfdi.c_str(), 30, 30), KODRIX_NOT_WRITTEN);
    EXPECT_FALSE(fs::exists(bitmap()));
}

// The library lies in Lib/ of a program folder; the bitmaps belong beside the
// executable that loaded it.
class KodrixHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(program / "Lib");
        fs::copy_file(KODRIX_TEST_HOST, host);
        for (const fs::path lib : {fs::path(KODRIX_LIBRARY), fs::path(QRCODELIB_LIBRARY)})
            fs::copy_file(lib, program / "Lib" / lib.filename());
    }

    travesa::test::ProgramRun run(const std::vector<std::string>& args) {
        std::vector<std::string> argv{host.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return runProgram(argv, {"TRAVESA_HOME", "LD_LIBRARY_PATH", "LD_PRELOAD"});
    }

    void expectLibrariesFromLib(const std::string& loaded) {
        EXPECT_NE(loaded.find((program / "Lib" / fs::path(KODRIX_LIBRARY).filename()).string()),
                  std::string::npos) << loaded;
        EXPECT_NE(loaded.find((program / "Lib" / fs::path(QRCODELIB_LIBRARY).filename()).string()),
                  std::string::npos) << loaded;
    }

    TempDir program;
    fs::path host = program / "Travesa";
};

TEST_F(KodrixHostTest, GeneraKodrixWritesBesideTheHostExecutable) {
    TempDir data;
    SampleCfdi cfdi;
    cfdi.rfcReceptor = "AÑO840101AB3";
    const auto r = run({writeCfdi(data.path(), cfdi.toXml()).string(), "210", "210"});
    ASSERT_EQ(r.exitCode, KODRIX_OK) << r.err;
    expectLibrariesFromLib(r.out);
    EXPECT_FALSE(fs::exists(program / "Lib" / "Kodrix.bmp"));
    EXPECT_EQ(readBitmap(program / "Kodrix.bmp")->width, 210);
    EXPECT_EQ(decodeQrImage(program / "Kodrix.bmp"),
              "?re=AAA010101AAA&rr=A\xD1O840101AB3&tt=0000001160.000000&id=" + kUuid);
}

TEST_F(KodrixHostTest, GeneraKodrixPruebaShowsTheSizesAndWritesTheTestBitmap) {
    const auto r = run({"--prueba", "210", "119"});
    ASSERT_EQ(r.exitCode, KODRIX_OK) << r.err;
    expectLibrariesFromLib(r.out);
    EXPECT_NE(r.err.find("210 - 119"), std::string::npos) << r.err;
    const auto bmp = readBitmap(program / "KodrixPrueba.bmp");
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->width, 210);
    EXPECT_EQ(bmp->height, 119);
    EXPECT_EQ(decodeQrImage(program / "KodrixPrueba.bmp"),
              "?re=XAXX010101000&rr=XAXX010101000&tt=0000000000.000000"
              "&id=00000000-0000-0000-0000-000000000000");
    EXPECT_FALSE(fs::exists(program / "Kodrix.bmp"));
}
