#pragma once
// The monthly invoice register: the documents of any month, and cancelling
// one of them, which books the reverse of the issuing entries into the
// movements, journal and ledger of the month the company was opened.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "company/Data.h"
#include "core/Clock.h"
#include "core/Format.h"
#include "core/Prompter.h"

namespace travesa::shell {

// An amount stored as text in the register ("1,160.00", "$ 5"); 0 when
// it is no number.
Money storedAmount(std::string_view text);

// An amount of the register where exactly -1 marks "none": the IVA of an
// invoice whose IVA sums to 0 as the SQL Server road stores it (the SAE road
// stores 0.00 for the same sale), and the withheld and local taxes. The mark
// reads as 0.
Money noneAsZero(Money m);

// The register's IVA text as every reader shows and sums it: the stored text,
// or "0.00" for the -1 mark, so both roads' rows read the same.
std::string registerIva(std::string_view imp);

// One grid row, as text.
struct RegisterRow {
    std::string state, idfact, rfc, serieFolio, fecha, total, imp;
};

// The documents of a month by series, then folio; empty when the month has
// no register. Amounts are formatted "########0.00".
std::vector<RegisterRow> loadRegister(TData& data, int month, int year);

struct CancelResult {
    bool cancelled = false;   // the document went from valid to cancelled
    bool openPortal = false;  // a credit invoice: the person files it at the portal
};

// Cancels the document `idfact` (trimmed, without letter case) of the month's
// register: state 0 in the register and the report table, a cancellation
// movement, and the reverse journal rows and ledger updates, all in one
// transaction (a failure changes nothing and is thrown). A missing register,
// a missing row or a document not in state 1 changes nothing.
CancelResult cancelaFactura(TData& data, const Clock& clock, int month, int year, std::string_view idfact);

// Appends a journal row dated today; side "D" debits, "H" credits (without
// letter case); any other side appends nothing.
void registraPoliza(TData& data, const Clock& clock, const std::string& cuenta, const std::string& concepto,
                    const std::string& lado, Money monto);

// Adds the amount to the debit ("D") or credit ("H") of a ledger account of
// the opened month and sets its balance; a missing account is skipped.
void actualizaCuenta(TData& data, const std::string& cuenta, const std::string& lado, Money monto);

// The click on a row's cancel icon: the permission gate (asks for the access
// key and cancels nothing when it does not let the person through), the
// question, then cancelaFactura.
CancelResult requestCancel(TData& data, Prompter& prompter, const Clock& clock, int month, int year,
                           const std::string& serieFolio, const std::string& idfact);

// db/<key>IVA.ini, the company's VAT rate.
std::filesystem::path ivaIniPath(std::string_view key);
// From 1 January 2010 on, a stored rate of "10" or "15" becomes "11" or
// "16"; nothing else changes and a missing file is not created.
void actualizaIvaIni(std::string_view key, const Clock& clock);

inline constexpr const char* kCancelCaptionSuffix = " Cancelar factura";

}  // namespace travesa::shell
