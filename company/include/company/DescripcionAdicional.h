#pragma once
// The additional description typed for the next invoice (the TDescAdiF
// dialog is its view): the invoicing forms set it, the renderers print it
// once and clear it, so one description serves one invoice.
#include <string>

namespace travesa {

struct DescripcionAdicional {
    bool conDescripcion = false;
    std::string texto;  // UTF-8 lines joined by "\n"

    void clear() {
        conDescripcion = false;
        texto.clear();
    }
};

// The one holder of the program (the GUI thread's).
DescripcionAdicional& descripcionAdicional();

}  // namespace travesa
