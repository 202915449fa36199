// The main program's bar code image of a stamped invoice.
#include <gtest/gtest.h>

#include <string>

#include "core/FileIO.h"
#include "rendering/Kodrix.h"
#include "support/Bitmap.h"
#include "support/RunProgram.h"
#include "support/SampleCfdi.h"
#include "support/TempProgramFolder.h"

namespace fs = std::filesystem;
using travesa::createKodrixDeXml;
using travesa::test::decodeQrImage;
using travesa::test::readBitmap;
using travesa::test::SampleCfdi;
using travesa::test::TempDir;

namespace {

class KodrixImageTest : public ::testing::Test {
protected:
    fs::path cfdiFile(const std::string& xml) {
        const fs::path file = dir / "A17.xml";
        travesa::writeFileAtomic(file, xml);
        return file;
    }

    TempDir dir;
    fs::path bmp = dir / "CFDAAA010101AAA.bmp";
};

}  // namespace

TEST_F(KodrixImageTest, WritesThe119PixelBarCodeAndHandsBackTheUuid) {
    struct Case {
        std::string rfcEmisor, rfcReceptor, total, uuid, expected;
    };
    const Case cases[] = {
        {"AAA010101AAA", "XAXX010101000", "1160.00", "6F8B2C1A-3D4E-4F50-8A9B-0C1D2E3F4A5B",
         "?re=AAA010101AAA&rr=XAXX010101000&tt=0000001160.000000"
         "&id=6F8B2C1A-3D4E-4F50-8A9B-0C1D2E3F4A5B"},
        {"A&B010101AB1", "AÑO840101AB3", "1234567.891", "0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9",
         "?re=A&amp;B010101AB1&rr=A\xD1O840101AB3&tt=0001234567.891000"
         "&id=0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9"},
        {"ÑAÑ840101AB3", "XAXX010101000", "0.01", "11111111-2222-4333-8444-555555555555",
         "?re=\xD1" "A\xD1" "840101AB3&rr=XAXX010101000&tt=0000000000.010000"
         "&id=11111111-2222-4333-8444-555555555555"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        SampleCfdi cfdi;
        cfdi.rfcEmisor = c.rfcEmisor;
        cfdi.rfcReceptor = c.rfcReceptor;
        cfdi.total = c.total;
        cfdi.uuid = c.uuid;
        std::string uuid;
        createKodrixDeXml(cfdiFile(cfdi.toXml()), bmp, uuid);
        EXPECT_EQ(uuid, c.uuid);
        const auto image = readBitmap(bmp);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, 119);
        EXPECT_EQ(image->height, 119);
        EXPECT_EQ(decodeQrImage(bmp), c.expected);
    }
}

TEST_F(KodrixImageTest, BadCfdiThrowsLeavesNoBitmapAndKeepsTheUuid) {
    const std::string good = SampleCfdi{}.toXml();
    SampleCfdi noRfc;
    noRfc.rfcReceptor = "";
    SampleCfdi noUuid;
    noUuid.uuid = "";
    const std::pair<const char*, std::string> cases[] = {
        {"malformed", good.substr(0, good.size() - 20)},
        {"no receiver rfc", noRfc.toXml()},
        {"no UUID", noUuid.toXml()},
    };
    for (const auto& [name, xml] : cases) {
        SCOPED_TRACE(name);
        std::string uuid;
        createKodrixDeXml(cfdiFile(good), bmp, uuid);
        ASSERT_TRUE(fs::exists(bmp));
        uuid = "previous";
        EXPECT_THROW(createKodrixDeXml(cfdiFile(xml), bmp, uuid), travesa::BarcodeError);
        EXPECT_FALSE(fs::exists(bmp)) << "a stale bitmap stayed behind";
        EXPECT_EQ(uuid, "previous");
    }
}

TEST_F(KodrixImageTest, UnwritableBitmapPathThrowsAndKeepsTheUuid) {
    std::string uuid = "previous";
    EXPECT_THROW(createKodrixDeXml(cfdiFile(SampleCfdi{}.toXml()), dir / "certikey" / "CFD.bmp", uuid),
                 travesa::BarcodeError);
    EXPECT_EQ(uuid, "previous");
}

TEST_F(KodrixImageTest, SecondCallReplacesTheBitmap) {
    std::string uuid;
    createKodrixDeXml(cfdiFile(SampleCfdi{}.toXml()), bmp, uuid);
    SampleCfdi other;
    other.rfcReceptor = "BBB020202BB2";
    createKodrixDeXml(cfdiFile(other.toXml()), bmp, uuid);
    EXPECT_EQ(decodeQrImage(bmp),
              "?re=AAA010101AAA&rr=BBB020202BB2&tt=0000001160.000000&id=" + other.uuid);
}
