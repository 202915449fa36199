#pragma once
// An ERP for tests: the demo's sales schema in an SQLite file reached through the sqliteodbc driver
// under a DSN of its own. The first fixture of a process writes odbcinst.ini
// and odbc.ini into a temporary folder and points ODBCSYSINI/ODBCINI at them
// (unixODBC reads them once); every fixture then rebuilds the ERP file with
// the sample sales. A missing driver throws: the test fails, never skips.
//
// Sample sales (id: what it shows):
//   "1": ingreso for AAA010101AAA, two lines (customs on A1, property account
//        on A2), IVA 16, every additional-information list, names with "Ñ",
//        "&" and quotes, numbers stored as REAL;
//   "2": two header rows (the second has formaDePago "Una sola exhibición");
//   "3": every tax routing case (IVA/IEPS/ISH transferred, IVA/ISR/IEPS
//        withheld, a tipo 2 row);
//   "4": tipoDeComprobante "Ingreso";
//   "5": receiver XAXX010101000;
//   "6": egreso in USD; "7": traslado; "8": an instalment of parent "P1".
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "DemoErp.h"

namespace travesa::test {

class ErpFixture {
public:
    ErpFixture();
    ~ErpFixture();
    ErpFixture(const ErpFixture&) = delete;
    ErpFixture& operator=(const ErpFixture&) = delete;

    static constexpr const char* kDsn = "TravesaERP";
    // The stored (ADO) connection text of the fixture's DSN.
    static std::string connectionText(const std::string& dsn = kDsn);

    const std::filesystem::path& file() const;
    // Runs SQL on the ERP file directly (values bound in order).
    void exec(const std::string& sql, const std::vector<std::string>& values = {}) const;
    // The first column of the first row, "" when none.
    std::string scalar(const std::string& sql) const;
    // Bytes of the ERP file, to show that nothing changed it.
    std::string contents() const;

    // The stored queries of the fixture (the demo's sales ERP's), in
    // SQLite's dialect: {section, key, sql}.
    using StoredQuery = demo::StoredQuery;
    static const std::vector<StoredQuery>& queries();
    // Writes db/<key>ODBC.ini of the current program folder: the connection
    // text as given (the fixture's DSN needs no password) and every query.
    static void writeOdbcIni(const std::string& claveEmpresa, const std::string& conn = connectionText());

    // Adds a sale "id" of `lines` concept lines (ingreso, IVA 16) for the
    // customer of sale "1".
    void addSale(const std::string& id, int lines, const std::string& tipo = "ingreso") const;
};

}  // namespace travesa::test
