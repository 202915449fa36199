// Picture files for the page: PNG, GIF, JPEG and BMP by extension, with
// transparency laid on white; the background becomes a JPEG.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include "PdfTestSupport.h"
#include "core/FileIO.h"
#include "render/Pictures.h"
#include "render/RenderError.h"
#include "render/XmlFormato.h"
#include "support/TempProgramFolder.h"

using namespace vistrel;
using travesa::test::TempDir;

namespace {

// A 4 x 2 GIF: index 0 black, 1 blue, 2 transparent; the last column transparent.
void writeGif(const std::filesystem::path& path) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    ASSERT_TRUE(gif);
    GifColorType colours[4] = {{0, 0, 0}, {0, 0, 255}, {9, 9, 9}, {0, 0, 0}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifSetGifVersion(gif, true);
    ASSERT_EQ(EGifPutScreenDesc(gif, 4, 2, 2, 0, map), GIF_OK);
    GraphicsControlBlock control{};
    control.TransparentColor = 2;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    ASSERT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension), GIF_OK);
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, 4, 2, false, nullptr), GIF_OK);
    GifPixelType rows[2][4] = {{0, 1, 0, 2}, {1, 0, 1, 2}};
    for (auto& row : rows) ASSERT_EQ(EGifPutLine(gif, row, 4), GIF_OK);
    GifFreeMapObject(map);
    ASSERT_EQ(EGifCloseFile(gif, &error), GIF_OK);
}

}  // namespace

TEST(Pictures, TransparencyLiesOnWhite) {
    const travesa::Bitmap png = decodePng(vistrel::test::makePng(4, 1));
    ASSERT_EQ(std::tie(png.width, png.height), std::make_tuple(4, 1));
    EXPECT_EQ(std::vector<uint8_t>(png.pixel(0, 0), png.pixel(0, 0) + 3), (std::vector<uint8_t>{200, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(png.pixel(3, 0), png.pixel(3, 0) + 3), (std::vector<uint8_t>{255, 255, 255}));

    TempDir dir;
    writeGif(dir / "a.gif");
    if (::testing::Test::HasFatalFailure()) return;
    const travesa::Bitmap gif = decodeGif(travesa::readFile(dir / "a.gif"));
    ASSERT_EQ(std::tie(gif.width, gif.height), std::make_tuple(4, 2));
    auto at = [&](int x, int y) { return std::vector<uint8_t>(gif.pixel(x, y), gif.pixel(x, y) + 3); };
    EXPECT_EQ(at(1, 0), (std::vector<uint8_t>{0, 0, 255}));
    EXPECT_EQ(at(0, 0), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(at(3, 1), (std::vector<uint8_t>{255, 255, 255}));
}

TEST(Pictures, LoadedByExtensionWithoutLetterCase) {
    TempDir dir;
    travesa::writeFileAtomic(dir / "logo.PNG", vistrel::test::makePng(3, 2));
    const std::string jpeg = vistrel::test::makeJpeg(5, 4, 3);
    travesa::writeFileAtomic(dir / "foto.Jpeg", jpeg);
    writeGif(dir / "anim.GIF");
    travesa::writeFileAtomic(dir / "logo.tif", vistrel::test::makePng(3, 2));
    travesa::writeFileAtomic(dir / "roto.png", "no es un PNG");
    travesa::writeFileAtomic(dir / "roto.bmp", "BM corto");

    auto png = loadPicture(dir / "logo.PNG");
    ASSERT_TRUE(png && png->bitmap);
    EXPECT_EQ(png->graphic().Width(), 3);
    auto jpg = loadPicture(dir / "foto.Jpeg");
    ASSERT_TRUE(jpg && jpg->jpeg);
    EXPECT_EQ(jpg->jpeg->Data(), jpeg) << "a JPEG keeps its bytes";
    auto gif = loadPicture(dir / "anim.GIF");
    ASSERT_TRUE(gif && gif->bitmap);
    EXPECT_EQ(gif->graphic().Height(), 2);
    EXPECT_EQ(loadPicture(dir / "logo.tif"), nullptr) << "an unknown extension prints nothing";
    for (const char* broken : {"roto.png", "roto.bmp"}) EXPECT_THROW(loadPicture(dir / broken), RenderError) << broken;
    EXPECT_THROW(decodeGif("GIF89a"), RenderError);
}

TEST(Pictures, TheBuiltInBackgroundBecomesAJpegOfItsSize) {
    const travesa::Bitmap fact = decodePng(builtInBackground());
    EXPECT_EQ(std::tie(fact.width, fact.height), std::make_tuple(1251, 1678));
    auto picture = pngAsJpegPicture(builtInBackground());
    ASSERT_TRUE(picture->jpeg);
    EXPECT_EQ(std::make_tuple(picture->jpeg->Width(), picture->jpeg->Height()), std::make_tuple(1251, 1678));
    // Mostly white once the transparency lies on white.
    size_t white = 0;
    for (size_t i = 0; i < fact.rgb.size(); ++i) white += fact.rgb[i] == 255;
    EXPECT_GT(white, fact.rgb.size() * 9 / 10);
}
