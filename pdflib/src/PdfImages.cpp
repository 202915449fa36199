#include "pdflib/PdfImages.h"

#include <csetjmp>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>

#include <jpeglib.h>

#include "core/FileIO.h"

namespace vistrel {

// ---- pictures ----

TBitmap::TBitmap(int width, int height, TPixelFormat format)
    : FWidth(width < 0 ? 0 : width), FHeight(height < 0 ? 0 : height), FFormat(format),
      FPixels(static_cast<size_t>(FWidth) * FHeight, 0) {}

bool TBitmap::IsIndexed() const {
    return FFormat == TPixelFormat::pf1bit || FFormat == TPixelFormat::pf4bit || FFormat == TPixelFormat::pf8bit;
}

namespace {

struct JpegHeader {
    int width = 0, height = 0, components = 0;
    bool adobe = false;
};

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void jpegSilence(j_common_ptr, int) {}

// Reads only the header; no C++ object with a destructor lives across the jump.
bool readJpegHeader(const unsigned char* data, unsigned long size, JpegHeader* out) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegSilence;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, size);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    out->width = static_cast<int>(cinfo.image_width);
    out->height = static_cast<int>(cinfo.image_height);
    out->components = cinfo.num_components;
    out->adobe = cinfo.saw_Adobe_marker;
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace

TJpegImage TJpegImage::FromBytes(std::string data) {
    JpegHeader h;
    if (data.empty() ||
        !readJpegHeader(reinterpret_cast<const unsigned char*>(data.data()), data.size(), &h) ||
        h.width <= 0 || h.height <= 0 || (h.components != 1 && h.components != 3 && h.components != 4))
        throw EPdfInvalidImageFormat("JPEG error: the data are not a JPEG picture.");
    TJpegImage image;
    image.FData = std::move(data);
    image.FWidth = h.width;
    image.FHeight = h.height;
    image.FComponents = h.components;
    image.FAdobeInverted = h.adobe && h.components == 4;
    return image;
}

TJpegImage TJpegImage::LoadFromFile(const std::filesystem::path& path) {
    travesa::ReadProblem why = travesa::ReadProblem::None;
    std::optional<std::string> bytes =
        travesa::readRegularFile(path, travesa::kPictureSizeLimit, &why, travesa::Links::Follow);
    if (!bytes) throw travesa::FileError(travesa::describeReadProblem(path, why, travesa::kPictureSizeLimit));
    return FromBytes(std::move(*bytes));
}

// ---- creators ----

namespace {

std::unique_ptr<TPdfImage> newImageObject() {
    auto image = std::make_unique<TPdfImage>(nullptr);
    image->Attributes().AddNameItem("Type", "XObject");
    image->Attributes().AddNameItem("Subtype", "Image");
    return image;
}

void appendHexByte(std::string& out, int value) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", value & 0xFF);
    out += buf;
}

}  // namespace

std::unique_ptr<TPdfImage> TPdfBitmapImage::CreateImage(const TGraphic& picture) {
    const auto* bitmap = dynamic_cast<const TBitmap*>(&picture);
    if (!bitmap) throw EPdfInvalidImageFormat("only bitmap image is allowed.");
    auto image = newImageObject();
    TPdfDictionary& attrs = image->Attributes();
    std::string& samples = image->Stream();
    const int w = bitmap->Width(), h = bitmap->Height();

    if (bitmap->IsIndexed()) {
        const auto& palette = bitmap->Palette();
        if (palette.empty()) throw EPdfInvalidImageFormat("failed to get Palette..");
        samples.reserve(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) samples += static_cast<char>(bitmap->Pixel(x, y) & 0xFF);
        // Entries past a short palette are black.
        auto lookup = std::make_unique<TPdfBinary>();
        std::string& text = lookup->Stream();
        text += '<';
        for (int i = 0; i < 256; ++i) {
            const TPdfColor c = i < static_cast<int>(palette.size()) ? palette[i] : 0;
            appendHexByte(text, c);
            appendHexByte(text, c >> 8);
            appendHexByte(text, c >> 16);
            text += ' ';
        }
        text += '>';
        auto colorSpace = std::make_unique<TPdfArray>();
        colorSpace->AddItem(std::make_unique<TPdfName>("Indexed"));
        colorSpace->AddItem(std::make_unique<TPdfName>("DeviceRGB"));
        colorSpace->AddItem(std::make_unique<TPdfNumber>(255));
        colorSpace->AddItem(std::move(lookup));
        attrs.AddItem("ColorSpace", std::move(colorSpace));
    } else {
        samples.reserve(static_cast<size_t>(w) * h * 3);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint32_t c = bitmap->Pixel(x, y);
                samples += static_cast<char>(c & 0xFF);
                samples += static_cast<char>((c >> 8) & 0xFF);
                samples += static_cast<char>((c >> 16) & 0xFF);
            }
            if (y == 0) attrs.AddNameItem("ColorSpace", "DeviceRGB");
        }
    }
    attrs.AddNumberItem("Width", w);
    attrs.AddNumberItem("Height", h);
    attrs.AddNumberItem("BitsPerComponent", 8);
    attrs.PdfArrayByName("Filter")->AddItem(std::make_unique<TPdfName>("FlateDecode"));
    return image;
}

std::unique_ptr<TPdfImage> TPdfJpegImage::CreateImage(const TGraphic& picture) {
    const auto* jpeg = dynamic_cast<const TJpegImage*>(&picture);
    if (!jpeg) throw EPdfInvalidValue("only jpeg image is allowed.");
    auto image = newImageObject();
    image->Stream() = jpeg->Data();
    TPdfDictionary& attrs = image->Attributes();
    if (jpeg->Grayscale())
        attrs.AddNameItem("ColorSpace", "DeviceGray");
    else if (jpeg->Components() == 4)
        attrs.AddNameItem("ColorSpace", "DeviceCMYK");
    else
        attrs.AddNameItem("ColorSpace", "DeviceRGB");
    attrs.AddNumberItem("Width", jpeg->Width());
    attrs.AddNumberItem("Height", jpeg->Height());
    attrs.AddNumberItem("BitsPerComponent", 8);
    if (jpeg->AdobeInverted())
        attrs.AddItem("Decode", TPdfArray::CreateNumArray(nullptr, {1, 0, 1, 0, 1, 0, 1, 0}));
    attrs.PdfArrayByName("Filter")->AddItem(std::make_unique<TPdfName>("DCTDecode"));
    return image;
}

std::unique_ptr<TPdfImage> NewImageByClassName(const TGraphic& image, const std::string& className) {
    using Factory = std::function<std::unique_ptr<TPdfImageCreator>()>;
    static const std::map<std::string, Factory> registry = {
        {"Pdf-Bitmap", [] { return std::make_unique<TPdfBitmapImage>(); }},
        {"Pdf-Jpeg", [] { return std::make_unique<TPdfJpegImage>(); }},
    };
    auto it = registry.find(className);
    if (it == registry.end()) throw EPdfError("AddImage --InvalidImageClassName:" + className);
    return it->second()->CreateImage(image);
}

}  // namespace vistrel
