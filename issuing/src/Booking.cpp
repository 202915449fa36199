#include "issuing/Booking.h"

#include "core/Encoding.h"

namespace travesa {

namespace {

// "D" or "H" whatever the letter case; "" for a side that books nothing.
std::string lado(const std::string& text) {
    const std::string side = asciiUpper(text);
    return side == "D" || side == "H" ? side : std::string();
}

}  // namespace

std::vector<Asiento> asientosDocumento(const std::string& kind, const std::string& concepto, Money total) {
    const Money monto = total.rounded(4);
    if (kind == "ingreso") return {{"2000000001", concepto, "H", monto}, {"1000000001", concepto, "D", monto}};
    if (kind == "egreso") return {{"2000000001", concepto, "D", monto}, {"1000000001", concepto, "H", monto}};
    return {};
}

void addAsientoDiario(TData& data, const std::string& cuenta, const std::string& concepto,
                      const std::string& ladoText, Money monto, const DateTime& fecha) {
    const std::string side = lado(ladoText);
    if (side.empty()) return;
    const bool debe = side == "D";
    insertRow(data.KORVIDB(), *data.LD.def, data.LD.name,
              {{"fecha", dateValue(fecha)},
               {"cuenta", cuenta},
               {"concepto", concepto},
               {"debe", debe ? monto.toDouble() : 0.0},
               {"haber", debe ? 0.0 : monto.toDouble()}});
}

void updateSaldoCuenta(TData& data, const TableRef& ledger, const std::string& cuenta,
                       const std::string& ladoText, Money monto) {
    const std::string side = lado(ladoText);
    if (side.empty()) return;
    const std::string column = side == "D" ? "debe" : "haber";
    Database& db = data.KORVIDB();
    db.exec("UPDATE " + ledger.quoted() + " SET " + column + " = round(" + column +
                " + ?, 4) WHERE cuentas = ? COLLATE NOCASE",
            {DbValue{monto.toDouble()}, DbValue{cuenta}});
    db.exec("UPDATE " + ledger.quoted() + " SET saldos = round(debe - haber, 4) WHERE cuentas = ? COLLATE NOCASE",
            {DbValue{cuenta}});
}

void bookAsientos(TData& data, const std::vector<Asiento>& asientos, const DateTime& fecha) {
    for (const Asiento& a : asientos) addAsientoDiario(data, a.cuenta, a.concepto, a.lado, a.monto, fecha);
    const TableRef lm = data.monthTable("LM", fecha.month, fecha.year);
    for (const Asiento& a : asientos) updateSaldoCuenta(data, lm, a.cuenta, a.lado, a.monto);
}

}  // namespace travesa
