#include "shell/Divisas.h"

#include <optional>
#include <utility>

#include "core/Format.h"
#include "core/IniFile.h"

namespace travesa::shell {

namespace {

constexpr const char* kVenta = "DivisasVenta";
constexpr const char* kCompra = "DivisasCompra";
constexpr const char* kShown = "########0.000000";

struct Slot {
    RateField field;
    const char* section;
    const char* key;
};
// In the order they are written.
constexpr Slot kSlots[] = {
    {VentaUSD, kVenta, "USD"},
    {VentaEUR, kVenta, "EUR"},
    {CompraUSD, kCompra, "USD"},
    {CompraEUR, kCompra, "EUR"},
};

}  // namespace

bool divisasFileExists() { return IniFile(divisasFilePath()).fileExists(); }

RateTexts readDivisas() {
    const TiposDeCambio t = readTiposDeCambio();
    RateTexts out;
    out[VentaUSD] = formatFloat(kShown, t.ventaUSD);
    out[CompraUSD] = formatFloat(kShown, t.compraUSD);
    out[VentaEUR] = formatFloat(kShown, t.ventaEUR);
    out[CompraEUR] = formatFloat(kShown, t.compraEUR);
    return out;
}

bool isRateText(std::string_view text) {
    if (text.size() > static_cast<size_t>(kRateFieldWidth)) return false;
    int dots = 0;
    for (char c : text) {
        if (c == '.') ++dots;
        else if (c < '0' || c > '9') return false;
    }
    return dots <= 1;
}

std::string rateFieldOnExit(std::string_view text) {
    return formatFloat(kShown, parseDecimal(text).value_or(0.0));
}

void saveDivisas(const RateTexts& fields) {
    std::array<Money, 4> values;
    for (const Slot& s : kSlots) {
        const std::optional<Money> v = Money::parse(fields[s.field]);
        if (!v) throw RateConversionError("'" + fields[s.field] + "' no es un valor numérico válido");
        values[s.field] = *v;
    }
    IniFile ini(divisasFilePath());
    for (const Slot& s : kSlots) ini.writeString(s.section, s.key, values[s.field].format("0.####"));
}

}  // namespace travesa::shell
