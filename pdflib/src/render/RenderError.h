#pragma once
// Why a rendering was refused, in Spanish: the text generaPDF reports.
#include <stdexcept>

namespace vistrel {

class RenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace vistrel
