#pragma once
// Every row of a table as text, in table order, for the shell's tests.
#include <string>
#include <vector>

#include "core/Database.h"

namespace travesa::test {

inline std::vector<std::vector<std::string>> tableRows(Database& db, const std::string& quotedTable) {
    Statement st = db.prepare("SELECT * FROM " + quotedTable + " ORDER BY rowid");
    std::vector<std::vector<std::string>> out;
    while (st.step()) {
        std::vector<std::string> row;
        for (int c = 0; c < st.columnCount(); ++c) row.push_back(st.text(c));
        out.push_back(row);
    }
    return out;
}

}  // namespace travesa::test
