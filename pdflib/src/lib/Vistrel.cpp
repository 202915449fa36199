// The library's two exports around one rendering: no exception leaves them.
#include "vistrel.h"

#include <sys/stat.h>

#include <cstdint>
#include <exception>
#include <string>

#include "core/FileIO.h"
#include "render/CFDViewer.h"

namespace {

thread_local std::string lastError;

std::string text(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

extern "C" int32_t generaPDF(const char* exePath, const char* xmlPath, const char* pdfPath,
                             const char* nombrePersonalizacion, const char* rfcEmpresa) {
    try {
        lastError.clear();
        // A document far larger than any real CFDI would take minutes and
        // gigabytes to lay out: refused before it is read.
        struct stat st {};
        if (xmlPath && ::stat(xmlPath, &st) == 0 && static_cast<uintmax_t>(st.st_size) > travesa::kXmlSizeLimit) {
            lastError = travesa::describeReadProblem(xmlPath, travesa::ReadProblem::TooLarge, travesa::kXmlSizeLimit);
            return VISTREL_FAILED;
        }
        vistrel::TVars::setExePath(text(exePath));
        vistrel::TCFDViewer viewer;
        viewer.exePath = text(exePath);
        viewer.xmlPath = text(xmlPath);
        viewer.pdfPath = text(pdfPath);
        viewer.rfcEmpresa = text(rfcEmpresa);
        viewer.nombrePersonalizacion = text(nombrePersonalizacion);
        return viewer.PDF() == "1" ? VISTREL_NO_PATHS : VISTREL_OK;
    } catch (const std::exception& e) {
        try {
            lastError = e.what();
        } catch (...) {
        }
    } catch (...) {
        try {
            lastError = "Error desconocido al generar el PDF";
        } catch (...) {
        }
    }
    return VISTREL_FAILED;
}

extern "C" const char* vistrelLastError(void) { return lastError.c_str(); }
