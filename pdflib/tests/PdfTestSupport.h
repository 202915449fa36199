#pragma once
// Test helpers of the PDF writer: JPEG data made with libjpeg, and the
// outside checks of a written file.
#include <cstdio>
#include <filesystem>
#include <string>

#include <jpeglib.h>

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

// qpdf's structural check; the output explains a failure.
inline travesa::test::ProgramRun qpdfCheck(const std::filesystem::path& pdf) {
    return travesa::test::runProgram({"qpdf", "--check", pdf.string()});
}

inline std::string pdfText(const std::filesystem::path& pdf) {
    return travesa::test::runProgram({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"}).out;
}

}  // namespace vistrel::test
