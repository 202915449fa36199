#pragma once
// The company's simple double-entry books: one journal line per side in
// <key>LD, and the running totals of the month's ledger <key>LM<M><YYYY>.
// Every issuing road books its documents through these.
#include <string>
#include <vector>

#include "company/Data.h"
#include "issuing/Registration.h"

namespace travesa {

// The journal lines of a document, in booking order: an ingreso credits
// sales ("2000000001" H) and debits cash ("1000000001" D); an egreso the
// opposite; any other kind moves no money and books nothing.
std::vector<Asiento> asientosDocumento(const std::string& tipoDeComprobante, const std::string& concepto,
                                       Money total);

// Appends one journal line dated `fecha` (no time). A side other than "D" or
// "H" (any letter case) books nothing.
void addAsientoDiario(TData& data, const std::string& cuenta, const std::string& concepto,
                      const std::string& lado, Money monto, const DateTime& fecha);

// Adds the amount to one side of one account of the ledger `ledger` and sets
// saldos := debe - haber, all kept at four decimals. An account missing from
// the ledger, or a side other than "D" or "H", changes nothing.
void updateSaldoCuenta(TData& data, const TableRef& ledger, const std::string& cuenta, const std::string& lado,
                       Money monto);

// The journal lines first, then the ledger moves of the month of `fecha`.
void bookAsientos(TData& data, const std::vector<Asiento>& asientos, const DateTime& fecha);

}  // namespace travesa
