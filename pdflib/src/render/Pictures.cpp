#include "render/Pictures.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "core/FileIO.h"
#include "render/RenderError.h"
#include "render/StringList.h"

namespace vistrel {

namespace fs = std::filesystem;

// Pictures larger than this (a 5,000 x 5,000 logo) are refused rather than
// blown up into hundreds of megabytes of samples.
constexpr uint64_t kMaxPixels = 25'000'000;

PictureKind pictureKind(const fs::path& path) {
    const std::string ext = foldCase(path.extension().string());
    if (ext == ".png") return PictureKind::Png;
    if (ext == ".jpg" || ext == ".jpeg") return PictureKind::Jpeg;
    if (ext == ".gif") return PictureKind::Gif;
    if (ext == ".bmp") return PictureKind::Bmp;
    return PictureKind::Unknown;
}

travesa::Bitmap decodePng(std::string_view bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        throw RenderError(std::string("Imagen PNG no válida: ") + image.message);
    image.format = PNG_FORMAT_RGB;
    if (image.width == 0 || image.height == 0 ||
        static_cast<uint64_t>(image.width) * image.height > kMaxPixels) {
        png_image_free(&image);
        throw RenderError("Imagen PNG demasiado grande");
    }
    travesa::Bitmap out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    png_color white{255, 255, 255};
    if (!png_image_finish_read(&image, &white, out.rgb.data(), 0, nullptr))
        throw RenderError(std::string("Imagen PNG no válida: ") + image.message);
    return out;
}

namespace {

struct GifSource {
    std::string_view bytes;
    size_t at = 0;
};

int readGif(GifFileType* gif, GifByteType* buffer, int length) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    const size_t n = std::min(static_cast<size_t>(std::max(length, 0)), source->bytes.size() - source->at);
    std::memcpy(buffer, source->bytes.data() + source->at, n);
    source->at += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

}  // namespace

travesa::Bitmap decodeGif(std::string_view bytes) {
    GifSource source{bytes};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, readGif, &error));
    if (!gif || DGifSlurp(gif.get()) != GIF_OK || gif->ImageCount < 1)
        throw RenderError("Imagen GIF no válida");
    const SavedImage& frame = gif->SavedImages[0];
    const ColorMapObject* colours = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
    const int width = gif->SWidth, height = gif->SHeight;
    if (!colours || width <= 0 || height <= 0 || static_cast<uint64_t>(width) * height > kMaxPixels)
        throw RenderError("Imagen GIF no válida");
    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif.get(), 0, &control);

    travesa::Bitmap out;
    out.width = width;
    out.height = height;
    out.rgb.assign(static_cast<size_t>(width) * height * 3, 255);
    const GifImageDesc& d = frame.ImageDesc;
    for (int y = 0; y < d.Height; ++y)
        for (int x = 0; x < d.Width; ++x) {
            const int px = d.Left + x, py = d.Top + y;
            if (px < 0 || py < 0 || px >= width || py >= height) continue;
            const int index = frame.RasterBits[static_cast<size_t>(y) * d.Width + x];
            if (index == control.TransparentColor || index >= colours->ColorCount) continue;
            const GifColorType& c = colours->Colors[index];
            uint8_t* p = out.pixel(px, py);
            p[0] = c.Red;
            p[1] = c.Green;
            p[2] = c.Blue;
        }
    return out;
}

namespace {

struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void onJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1); }

}  // namespace

std::string encodeJpeg(const travesa::Bitmap& image, int quality) {
    jpeg_compress_struct cinfo{};
    JpegFailure failure{};
    cinfo.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = onJpegError;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(failure.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        throw RenderError("No se pudo convertir la imagen a JPEG");
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.pixel(0, static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

std::shared_ptr<const Picture> bitmapPicture(const travesa::Bitmap& rgb) {
    auto picture = std::make_shared<Picture>();
    picture->bitmap = std::make_unique<TBitmap>(rgb.width, rgb.height, TPixelFormat::pf24bit);
    for (int y = 0; y < rgb.height; ++y)
        for (int x = 0; x < rgb.width; ++x) {
            const uint8_t* p = rgb.pixel(x, y);
            picture->bitmap->SetPixel(x, y, static_cast<uint32_t>(PdfRGB(p[0], p[1], p[2])));
        }
    return picture;
}

std::optional<std::string> readPictureFile(const fs::path& path) {
    travesa::ReadProblem why = travesa::ReadProblem::None;
    std::optional<std::string> bytes =
        travesa::readRegularFile(path, travesa::kPictureSizeLimit, &why, travesa::Links::Follow);
    if (bytes || why == travesa::ReadProblem::Missing) return bytes;
    throw RenderError("No se pudo leer la imagen: " +
                      travesa::describeReadProblem(path, why, travesa::kPictureSizeLimit));
}

std::shared_ptr<const Picture> loadPicture(const fs::path& path) {
    const PictureKind kind = pictureKind(path);
    if (kind == PictureKind::Unknown) return nullptr;
    std::optional<std::string> read = readPictureFile(path);
    if (!read) return nullptr;
    std::string bytes = std::move(*read);
    try {
        switch (kind) {
            case PictureKind::Png: return bitmapPicture(decodePng(bytes));
            case PictureKind::Gif: return bitmapPicture(decodeGif(bytes));
            case PictureKind::Bmp: return bitmapPicture(travesa::decodeBmp(bytes));
            case PictureKind::Jpeg: {
                auto picture = std::make_shared<Picture>();
                picture->jpeg = TJpegImage::FromBytes(std::move(bytes));
                return picture;
            }
            case PictureKind::Unknown: break;
        }
    } catch (const RenderError& e) {
        throw RenderError(std::string(e.what()) + ": " + path.string());
    } catch (const std::exception& e) {
        throw RenderError("Imagen no válida " + path.string() + ": " + e.what());
    }
    return nullptr;
}

std::shared_ptr<const Picture> pngAsJpegPicture(std::string_view pngBytes) {
    auto picture = std::make_shared<Picture>();
    picture->jpeg = TJpegImage::FromBytes(encodeJpeg(decodePng(pngBytes), 85));
    return picture;
}

}  // namespace vistrel
