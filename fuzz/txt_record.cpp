// TXT sale files of any content: the record reader never crashes, and a
// record it accepts has a sale id of 1 to 50 characters (the same the cycle
// looks up), a kind F or D and a receiver RFC.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "issuing/VelmarTxt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const travesa::LecturaTxt l = travesa::leeRegistroTxt(text);
    const std::string id = travesa::idVentaTxt(text);
    if (!l.registro) {
        if (l.error.empty()) std::abort();
        return 0;
    }
    const travesa::RegistroTxt& r = *l.registro;
    if (r.idVenta.empty() || travesa::caracteresTxt(r.idVenta) > travesa::kMaxIdVentaTxt) std::abort();
    if (r.idVenta != id) std::abort();
    if (r.categoria != travesa::CategoriaSae::FacturaNormal && r.categoria != travesa::CategoriaSae::NotaCredito)
        std::abort();
    if (r.rfc.empty() || r.sucursal.empty() || r.metodoDePago.empty()) std::abort();
    return 0;
}
