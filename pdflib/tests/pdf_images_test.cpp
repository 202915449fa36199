// Pictures to image objects: bitmap samples and palettes, JPEG pass-through.
#include <gtest/gtest.h>

#include "PdfTestSupport.h"
#include "core/FileIO.h"
#include "pdflib/PdfImages.h"
#include "support/HostileFiles.h"
#include "support/TempProgramFolder.h"

using namespace vistrel;

namespace {

std::string attributesOf(TPdfImage& image) {
    std::string out;
    image.WriteToStream(out);
    return out.substr(0, out.find("stream\r\n"));
}

}  // namespace

TEST(PdfImages, TrueColourBitmapBecomesRgbRowsFromTheTop) {
    for (TPixelFormat format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit, TPixelFormat::pf16bit,
                                TPixelFormat::pfDevice}) {
        TBitmap bitmap(2, 2, format);
        bitmap.SetPixel(0, 0, PdfRGB(1, 2, 3));
        bitmap.SetPixel(1, 0, PdfRGB(4, 5, 6));
        bitmap.SetPixel(0, 1, PdfRGB(7, 8, 9));
        bitmap.SetPixel(1, 1, PdfRGB(255, 254, 253));
        auto image = NewImageByClassName(bitmap, "Pdf-Bitmap");
        EXPECT_EQ(image->Stream(), "\x01\x02\x03\x04\x05\x06\x07\x08\x09\xFF\xFE\xFD");
        EXPECT_EQ(attributesOf(*image),
                  "<<\r\n/Length 12\r\n/Filter []\r\n/Type /XObject\r\n/Subtype /Image\r\n/ColorSpace /DeviceRGB\r\n"
                  "/Width 2\r\n/Height 2\r\n/BitsPerComponent 8\r\n>>\r\n");
    }
}

TEST(PdfImages, IndexedBitmapCarriesA256EntryLookup) {
    TBitmap bitmap(3, 1, TPixelFormat::pf1bit);
    bitmap.Palette() = {PdfRGB(0, 0, 0), PdfRGB(255, 128, 1)};
    bitmap.SetPixel(1, 0, 1);
    auto image = NewImageByClassName(bitmap, "Pdf-Bitmap");
    EXPECT_EQ(image->Stream(), std::string("\0\x01\0", 3));
    std::string lookup = "<000000 FF8001 ";
    for (int i = 2; i < 256; ++i) lookup += "000000 ";
    lookup += ">";
    EXPECT_EQ(attributesOf(*image), "<<\r\n/Length 3\r\n/Filter []\r\n/Type /XObject\r\n/Subtype /Image\r\n"
                                    "/ColorSpace [/Indexed /DeviceRGB 255 " + lookup + " ]\r\n"
                                    "/Width 3\r\n/Height 1\r\n/BitsPerComponent 8\r\n>>\r\n");
}

TEST(PdfImages, BitmapEdgeCases) {
    TBitmap noPalette(2, 2, TPixelFormat::pf8bit);
    try {
        NewImageByClassName(noPalette, "Pdf-Bitmap");
        FAIL();
    } catch (const EPdfInvalidImageFormat& e) {
        EXPECT_STREQ(e.what(), "failed to get Palette..");
    }
    TBitmap empty(0, 0, TPixelFormat::pf24bit);
    auto image = NewImageByClassName(empty, "Pdf-Bitmap");
    EXPECT_EQ(image->Attributes().ValueByName("ColorSpace"), nullptr) << "no rows, no colour space";
    EXPECT_EQ(image->Attributes().PdfArrayByName("Filter")->ItemCount(), 1) << "FlateDecode until written";
}

TEST(PdfImages, JpegKeepsItsBytesAndNamesItsColourSpace) {
    const struct {
        int components;
        const char* colorSpace;
    } cases[] = {{3, "DeviceRGB"}, {1, "DeviceGray"}, {4, "DeviceCMYK"}};
    for (const auto& c : cases) {
        const std::string data = vistrel::test::makeJpeg(17, 9, c.components);
        auto jpeg = TJpegImage::FromBytes(data);
        EXPECT_EQ(jpeg.Width(), 17);
        EXPECT_EQ(jpeg.Height(), 9);
        auto image = NewImageByClassName(jpeg, "Pdf-Jpeg");
        EXPECT_EQ(image->Stream(), data);
        const std::string attrs = attributesOf(*image);
        EXPECT_EQ(attrs.rfind("<<\r\n/Length " + std::to_string(data.size()) +
                                  "\r\n/Filter [/DCTDecode ]\r\n/Type /XObject\r\n/Subtype /Image\r\n/ColorSpace /" +
                                  c.colorSpace + "\r\n/Width 17\r\n/Height 9\r\n/BitsPerComponent 8\r\n",
                              0),
                  0u)
            << attrs;
    }
}

TEST(PdfImages, WrongPicturesAndNamesAreRefused) {
    TBitmap bitmap(1, 1, TPixelFormat::pf24bit);
    try {
        NewImageByClassName(bitmap, "Pdf-Jpeg");
        FAIL();
    } catch (const EPdfInvalidValue& e) {
        EXPECT_STREQ(e.what(), "only jpeg image is allowed.");
    }
    try {
        NewImageByClassName(bitmap, "Pdf-Png");
        FAIL();
    } catch (const EPdfError& e) {
        EXPECT_STREQ(e.what(), "AddImage --InvalidImageClassName:Pdf-Png");
    }
    for (std::string bad : {std::string(), std::string("not a jpeg"), std::string("\xFF\xD8\xFF\xE0\0\x10", 6),
                            vistrel::test::makeJpeg(4, 4, 3).substr(0, 20)})
        EXPECT_THROW(TJpegImage::FromBytes(bad), EPdfInvalidImageFormat);

    travesa::test::TempDir dir;
    travesa::writeFileAtomic(dir / "logo.jpg", vistrel::test::makeJpeg(5, 6, 3));
    EXPECT_EQ(TJpegImage::LoadFromFile(dir / "logo.jpg").Height(), 6);
    EXPECT_THROW(TJpegImage::LoadFromFile(dir / "none.jpg"), travesa::FileError);
    int n = 0;
    for (const auto& h : travesa::test::hostileFiles(vistrel::test::makeJpeg(5, 6, 3), travesa::kPictureSizeLimit)) {
        const auto path = dir / ("hostil-" + std::to_string(++n) + ".jpg");
        h.lay(path);
        try {
            TJpegImage::LoadFromFile(path);
            ADD_FAILURE() << h.name;
        } catch (const travesa::FileError& e) {
            EXPECT_NE(std::string(e.what()).find(h.said), std::string::npos) << h.name << ": " << e.what();
        }
    }
}
