#pragma once
// Test helpers of the PDF writer: JPEG data made with libjpeg, and the
// outside checks of a written file.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "support/RunProgram.h"

namespace vistrel::test {

// A width x height JPEG with 1 (gray), 3 (RGB) or 4 (CMYK) components.
inline std::string makeJpeg(int width, int height, int components) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::string row(static_cast<size_t>(width) * components, '\0');
    for (int y = 0; y < height; ++y) {
        for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<char>((i * 7 + y * 13) & 0xFF);
        JSAMPROW r = reinterpret_cast<JSAMPROW>(row.data());
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string data(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return data;
}

// A width x height PNG with transparency: the left half red and opaque, the
// right half fully transparent.
inline std::string makePng(int width, int height) {
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 200;
        rgba[i + 3] = static_cast<int>((i / 4) % width) < width / 2 ? 255 : 0;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr);
    out.resize(size);
    return out;
}

// qpdf's structural check; the output explains a failure.
inline travesa::test::ProgramRun qpdfCheck(const std::filesystem::path& pdf) {
    return travesa::test::runProgram({"qpdf", "--check", pdf.string()});
}

inline std::string pdfText(const std::filesystem::path& pdf) {
    return travesa::test::runProgram({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"}).out;
}

}  // namespace vistrel::test
