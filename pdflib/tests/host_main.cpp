// A stand-in host program for the PDF library: links libVistrel.so the way
// the main program does, calls generaPDF with its five arguments ("@null"
// passes a null pointer), prints vistrelLastError() on standard error and
// exits with the export's result.
//   vistrel_test_host <exePath> <xmlPath> <pdfPath> <personalizacion> <rfc>
#include <cstdio>
#include <cstring>

#include "vistrel.h"

int main(int argc, char** argv) {
    if (argc != 6) return 100;
    auto arg = [&](int i) -> const char* { return std::strcmp(argv[i], "@null") == 0 ? nullptr : argv[i]; };
    const int result = generaPDF(arg(1), arg(2), arg(3), arg(4), arg(5));
    std::fprintf(stderr, "%s", vistrelLastError());
    return result;
}
