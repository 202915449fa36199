#pragma once
// Pictures and the creators that turn them into PDF image objects: a bitmap
// becomes raw samples, a JPEG keeps its compressed bytes.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pdflib/PdfObjects.h"

namespace vistrel {

// A picture handed to an image creator.
class TGraphic {
public:
    virtual ~TGraphic() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
};

enum class TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// A bitmap: palette indices for the 1-, 4- and 8-bit formats, colours
// (TPdfColor layout) for the others. Rows run from the top.
class TBitmap final : public TGraphic {
public:
    TBitmap(int width, int height, TPixelFormat format);
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    TPixelFormat PixelFormat() const { return FFormat; }
    bool IsIndexed() const;
    std::vector<TPdfColor>& Palette() { return FPalette; }
    const std::vector<TPdfColor>& Palette() const { return FPalette; }
    uint32_t Pixel(int x, int y) const { return FPixels.at(static_cast<size_t>(y) * FWidth + x); }
    void SetPixel(int x, int y, uint32_t value) { FPixels.at(static_cast<size_t>(y) * FWidth + x) = value; }

private:
    int FWidth, FHeight;
    TPixelFormat FFormat;
    std::vector<TPdfColor> FPalette;
    std::vector<uint32_t> FPixels;
};

// JPEG data whose header has been read; the bytes themselves stay as given.
class TJpegImage final : public TGraphic {
public:
    // Throws EPdfInvalidImageFormat when the data are not a readable JPEG.
    static TJpegImage FromBytes(std::string data);
    // Also throws travesa::FileError when the file is not a regular file of
    // a picture's size (at most travesa::kPictureSizeLimit) or cannot be read.
    static TJpegImage LoadFromFile(const std::filesystem::path& path);
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    int Components() const { return FComponents; }
    bool Grayscale() const { return FComponents == 1; }
    // Adobe-style CMYK data are stored inverted.
    bool AdobeInverted() const { return FAdobeInverted; }
    const std::string& Data() const { return FData; }

private:
    TJpegImage() = default;
    std::string FData;
    int FWidth = 0, FHeight = 0, FComponents = 0;
    bool FAdobeInverted = false;
};

class TPdfImageCreator {
public:
    virtual ~TPdfImageCreator() = default;
    // A new, still direct image object; null in the base class.
    virtual std::unique_ptr<TPdfImage> CreateImage(const TGraphic& image) { return nullptr; }
};

class TPdfBitmapImage final : public TPdfImageCreator {
public:
    std::unique_ptr<TPdfImage> CreateImage(const TGraphic& image) override;
};

class TPdfJpegImage final : public TPdfImageCreator {
public:
    std::unique_ptr<TPdfImage> CreateImage(const TGraphic& image) override;
};

// The creator registered as "Pdf-Bitmap" or "Pdf-Jpeg" makes the image object.
std::unique_ptr<TPdfImage> NewImageByClassName(const TGraphic& image, const std::string& className);

}  // namespace vistrel
