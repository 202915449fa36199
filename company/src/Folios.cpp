/*
 * Works out the next folio for one company, office and series. The company's folio log gives its
 * highest folio for the series plus one; failing that, the series table's first row for the office
 * and series gives its stored folio; otherwise the result is 0.
 */
#include "company/Folios.h"

#include "company/CompanySchema.h"
#include "company/Data.h"

namespace travesa {

int64_t nextFolio(Database& db, std::string_view key, std::string_view office,
                  std::string_view serie) {
    const std::string log = tableName(*findTable("ctr_folios"), key);
    if (db.tableExists(log)) {
        Statement st = db.prepare("SELECT max(folio) FROM " + quoteIdentifier(log) +
                                  " WHERE serie = ?1");
        st.bind(1, serie);
        // A log maximum of 41 returns 42; the office is not filtered here, so the maximum spans
        // every office.
        if (st.step() && !st.isNull(0)) return st.integer(0) + 1;
    }
    const std::string series = tableName(*findTable("dbseries"), key);
    if (db.tableExists(series)) {
        Statement st = db.prepare("SELECT folio FROM " + quoteIdentifier(series) +
                                  " WHERE sucname = ?1 AND serie = ?2 ORDER BY rowid LIMIT 1");
        st.bind(1, office).bind(2, serie);
        if (st.step()) return st.integer(0);
    }
    return 0;
}

int64_t nextFolio(TData& data, std::string_view office, std::string_view serie) {
    return nextFolio(data.KORVIDB(), data.claveEmpresa, office, serie);
}

}  // namespace travesa
