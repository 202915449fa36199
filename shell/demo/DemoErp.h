#pragma once
// The ERPs the demo ships, written at preparation time, and the schemas that
// the tests' ERP stand-ins share with them:
//   - a sales database of our own (tables Venta, VentaDetalle, Cliente ...)
//     that the SQL Server road reads through the stored queries;
//   - the SAE tables that the built-in SAE queries read (FACTnn, FA0TYn or
//     FAYTn, INVEnn), in a file sae.db.
// Both are SQLite files read over the sqliteodbc driver.
#include <filesystem>
#include <string>
#include <vector>

namespace travesa::demo {

// The sales schema of our own (no rows).
const char* salesErpSchema();

// One stored query of the SQL Server road: its place in ODBC.ini and its
// SQL (SQLite's dialect, over salesErpSchema()).
struct StoredQuery {
    std::string section, key, sql;
};
// The fifteen queries that load a sale from salesErpSchema().
const std::vector<StoredQuery>& salesErpQueries();

// CREATE TABLE statements of the SAE tables of company number n (1 to 30).
std::string saeTablesSql(int n);

// A customer of the demo, in the ERP and in the company's catalogue.
struct DemoCustomer {
    std::string rfc, nombre, mail, calle, noExterior, noInterior, colonia, codigoPostal, localidad,
        municipio, estado, pais;
};
const std::vector<DemoCustomer>& demoCustomers();

// One sale of a demo ERP, as the README lists it.
struct DemoSale {
    std::string id;
    std::string rfc;    // the customer's RFC
    std::string total;  // "1,160.00 MXN"
    std::string what;   // what it shows
};
const std::vector<DemoSale>& salesErpDemoSales();
const std::vector<DemoSale>& saeDemoSales();

// Writes the demo's sales ERP file anew (schema and sales).
void writeSalesErp(const std::filesystem::path& file);
// Writes `folder`/sae.db anew: the tables of SAE company 1 and its sales.
void writeSaeErp(const std::filesystem::path& folder);

// The stored connection text that reaches `file` through the sqliteodbc
// driver without a data source name.
std::string salesErpConnection(const std::filesystem::path& file);

}  // namespace travesa::demo
