// The logo and the bar code picture are read like every other file of the
// program folder: something that is no picture file in their place ends the
// rendering with a message naming it, never a hang or a huge read.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "support/HostileFiles.h"

namespace fs = std::filesystem;

namespace travesa::test {
namespace {

class PictureFilesTest : public RenderTest {};

TEST_F(PictureFilesTest, WhatStandsInPlaceOfAPictureEndsTheRenderingWithItsName) {
    const auto hostile = hostileFiles(bmp24(20, 20, 0, 0, 255), kPictureSizeLimit);
    const struct {
        const char* slot;
        bool isLogo;
        std::string layoutText;
    } slots[] = {
        {"logo", true, layout(R"(<logo posx="20" posy="30" width="200" height="200"/>)")},
        {"bar code", false,
         layout("", "", R"(<kodrix posx="20" posy="600" width="200" height="200"/>)")},
    };
    int n = 0;
    for (const auto& s : slots)
        for (const auto& h : hostile) {
            SCOPED_TRACE(std::string(s.slot) + ": " + h.name);
            const fs::path picture = folder / ("imagen-" + std::to_string(++n) + ".bmp");
            h.lay(picture);
            (s.isLogo ? logo : kodrix) = picture;
            writeFileAtomic(folder / "salida.pdf", "%PDF-1.2 anterior");
            try {
                renderFormato(Invoice{}, s.layoutText);
                ADD_FAILURE() << "rendered";
            } catch (const RenderError& e) {
                EXPECT_NE(std::string(e.what()).find(picture.string()), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find(h.said), std::string::npos) << e.what();
            }
            EXPECT_EQ(readFile(folder / "salida.pdf"), "%PDF-1.2 anterior") << "the earlier PDF stays";
            logo = kodrix = fs::path();
        }
}

TEST_F(PictureFilesTest, AMissingPictureIsLeftOutAndALinkToAPictureIsDrawn) {
    const std::string items = layout(R"(<logo posx="20" posy="30" width="200" height="200"/>)", "",
                                     R"(<kodrix posx="20" posy="600" width="200" height="200"/>)");
    logo = folder / "no-existe.bmp";
    kodrix = folder / "tampoco.bmp";
    EXPECT_EQ(renderFormato(Invoice{}, items).images.size(), 1u) << "the background alone";

    writeFileAtomic(folder / "logo-real.bmp", bmp24(10, 10, 0, 0, 255));
    fs::create_symlink(folder / "logo-real.bmp", folder / "logo.bmp");
    fs::create_symlink(folder / "no-hay.bmp", folder / "roto.bmp");  // a link to nothing is missing
    logo = folder / "logo.bmp";
    kodrix = folder / "roto.bmp";
    EXPECT_EQ(renderFormato(Invoice{}, items).images.size(), 2u) << "the background and the logo";
}

}  // namespace
}  // namespace travesa::test
