#pragma once
// Picture files as the page layout places them: PNG, GIF, JPEG and BMP, with
// transparency laid on white. A JPEG keeps its own bytes; the others become
// bitmaps. The page background is turned into a JPEG once.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/Bitmap.h"
#include "pdflib/PdfImages.h"

namespace vistrel {

struct Picture {
    std::optional<TJpegImage> jpeg;
    std::unique_ptr<TBitmap> bitmap;
    const TGraphic& graphic() const {
        return jpeg ? static_cast<const TGraphic&>(*jpeg) : static_cast<const TGraphic&>(*bitmap);
    }
};

enum class PictureKind { Unknown, Png, Jpeg, Gif, Bmp };
// By the file name's extension, letter case ignored.
PictureKind pictureKind(const std::filesystem::path& path);

// RGB pixels of an image file's bytes, transparency on white. Throw
// RenderError when the data cannot be decoded.
travesa::Bitmap decodePng(std::string_view bytes);
travesa::Bitmap decodeGif(std::string_view bytes);

// A baseline JPEG of the pixels.
std::string encodeJpeg(const travesa::Bitmap& image, int quality);

// The bytes of a picture file, read as every file of the program folder is:
// a regular file (a link may name one) of at most kPictureSizeLimit bytes,
// never waiting on a pipe. nullopt when nothing is there; RenderError
// naming the file when something else is (a pipe, a device, a folder, an
// oversize or unreadable file).
std::optional<std::string> readPictureFile(const std::filesystem::path& path);

// The picture for the page: null for an unknown extension or a missing
// file; RenderError when the file is there but cannot be read or decoded.
std::shared_ptr<const Picture> loadPicture(const std::filesystem::path& path);
// Pixels as a picture of their own (the bar code made in memory).
std::shared_ptr<const Picture> bitmapPicture(const travesa::Bitmap& rgb);
// A PNG turned into a JPEG picture (the page background).
std::shared_ptr<const Picture> pngAsJpegPicture(std::string_view pngBytes);

}  // namespace vistrel
