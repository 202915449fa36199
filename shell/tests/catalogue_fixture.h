#pragma once
// An open company for the catalogue and user engines: its tables in a
// temporary program folder, a scripted prompter and a fixed clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CompanyFixture.h"
#include "table_rows.h"

namespace travesa::test {

class CatalogueEngineTest : public OpenCompanyTest {
protected:
    // Every row of a table as text, in table order.
    std::vector<std::vector<std::string>> rows(const TableRef& t) { return tableRows(db(), t.name); }

    void addCustomer(const std::vector<std::string>& v) {
        static const char* const cols[] = {"razon", "rfc", "direccion", "noe", "noi", "colonia", "cp",
                                           "loc", "mun", "edo", "pais", "tel", "mail"};
        Row row;
        for (size_t i = 0; i < v.size(); ++i) row.push_back({cols[i], v[i]});
        insertRow(db(), *data->Clientes.def, data->Clientes.name, row);
    }
};

}  // namespace travesa::test
