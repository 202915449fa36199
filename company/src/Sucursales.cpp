/*
 * Lists the company's branch aliases in row order and picks the starting one.
 */
#include "company/Sucursales.h"

#include "company/Data.h"

namespace travesa {

std::vector<std::string> sucursalAliases(TData& data) {
    Statement st = data.KORVIDB().prepare("SELECT sucalias FROM " + data.Sucursales.quoted() +
                                          " ORDER BY rowid");
    std::vector<std::string> out;
    while (st.step()) out.push_back(st.text(0));
    return out;
}

int sucursalInicial(const std::vector<std::string>& aliases) {
    for (size_t i = 0; i < aliases.size(); ++i)
        if (aliases[i] == "MATRIZ") return static_cast<int>(i);
    // Gives the index of the first alias equal to "MATRIZ", else 0, or -1 when there are no
    // aliases.
    return aliases.empty() ? -1 : 0;
}

}  // namespace travesa
