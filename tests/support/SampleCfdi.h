#pragma once
// A small stamped CFDI 3.2 document for tests that read one. An empty value
// leaves its attribute out; values are UTF-8 and are escaped when written.
#include <string>

namespace travesa::test {

struct SampleCfdi {
    std::string rfcEmisor = "AAA010101AAA";
    std::string rfcReceptor = "XAXX010101000";
    std::string total = "1160.00";
    std::string uuid = "6F8B2C1A-3D4E-4F50-8A9B-0C1D2E3F4A5B";

    std::string toXml() const;
};

}  // namespace travesa::test
