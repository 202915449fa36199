#pragma once
// Lookups of the shared catalogues by a text column "ignoring case": both
// sides folded with upperLatin (SQLite's upper() and NOCASE fold ASCII only,
// so "ñ" and "Ñ" would differ there). NULL and empty text compare equal.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "company/Data.h"
#include "core/Database.h"

namespace travesa::shell {

// The rowid of the first row (table order) whose `column` equals `value`
// ignoring case.
std::optional<int64_t> findRowIgnoringCase(Database& db, const TableRef& table,
                                           std::string_view column, std::string_view value);

// Deletes that first row; false when there is none.
bool deleteRowIgnoringCase(Database& db, const TableRef& table, std::string_view column,
                           std::string_view value);

// Every value of `column`, folded: read once, for lookups of many keys.
std::unordered_set<std::string> foldedColumn(Database& db, const TableRef& table,
                                             std::string_view column);

}  // namespace travesa::shell
