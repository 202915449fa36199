#include "shell/TableLookup.h"

namespace travesa::shell {

std::optional<int64_t> findRowIgnoringCase(Database& db, const TableRef& table,
                                           std::string_view column, std::string_view value) {
    const std::string folded = upperLatin(value);
    Statement st = db.prepare("SELECT rowid, " + quoteIdentifier(column) + " FROM " + table.quoted() +
                              " ORDER BY rowid");
    while (st.step())
        if (upperLatin(st.text(1)) == folded) return st.integer(0);
    return std::nullopt;
}

bool deleteRowIgnoringCase(Database& db, const TableRef& table, std::string_view column,
                           std::string_view value) {
    Transaction tx(db, Transaction::Immediate);
    const auto rowid = findRowIgnoringCase(db, table, column, value);
    if (!rowid) return false;
    db.exec("DELETE FROM " + table.quoted() + " WHERE rowid = ?", {*rowid});
    tx.commit();
    return true;
}

std::unordered_set<std::string> foldedColumn(Database& db, const TableRef& table,
                                             std::string_view column) {
    std::unordered_set<std::string> out;
    Statement st = db.prepare("SELECT " + quoteIdentifier(column) + " FROM " + table.quoted());
    while (st.step()) out.insert(upperLatin(st.text(0)));
    return out;
}

}  // namespace travesa::shell
