#pragma once
// The ERP sales report: the company's issued documents from the report table
// over a date range, a fiscal year or all time, optionally filtered by one
// receiver RFC or one branch, listed or grouped with sums, in the columns
// the person picks, drawn in the monthly report's page style.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "company/Data.h"
#include "core/Clock.h"
#include "core/Database.h"
#include "core/Prompter.h"

namespace travesa::shell {

// The twelve columns offered by default, in order.
const std::vector<std::string>& defaultErpColumns();
// The column offered while a grouping box is ticked.
inline constexpr const char* kNFact = "NFact";

enum class ErpMode { FechasExactas, Ejercicio, Todo };
enum class ErpFilter { RFC, Sucursales };

struct ErpRequest {
    std::vector<std::string> columns;  // chosen, in order
    ErpMode mode = ErpMode::Todo;
    DateTime from, to;                 // the two date pickers
    int ejercicio = 0;                 // the year of "Ejercicio"; 0 when none is chosen
    ErpFilter filter = ErpFilter::RFC;
    std::string filterValue;           // "" for "Seleccionar Todos"
    bool porRfc = false, porSucursal = false, porMes = false, porAnio = false;
    bool grouped() const { return porRfc || porSucursal || porMes || porAnio; }
};

// The chosen columns a run keeps: grouped, the grouping columns whose box
// is not ticked and the per-document columns go; listed, "NFact" goes.
std::vector<std::string> erpColumnsKept(const ErpRequest& request);

struct ErpReportQuery {
    std::string sql;
    std::vector<DbValue> params;
};
// The query of a run over the kept columns; the select list and grouping come
// only from the fixed column table, every value is bound. Throws
// std::invalid_argument without a column.
ErpReportQuery buildErpQuery(TData& data, const ErpRequest& request);

// The title of the report for its mode.
std::string erpTitle(const ErpRequest& request);

// Writes the report into `file` (throws on any failure; nothing is written).
void writeErpPdf(TData& data, const Clock& clock, const ErpRequest& request, const std::filesystem::path& file);

// "Imprimir PDF": the checks and their boxes, the save dialog, the report,
// the error box on a failure and the question whether to show it. Returns
// the file to preview.
std::optional<std::filesystem::path> runErpReport(TData& data, Prompter& prompter, const Clock& clock,
                                                  const ErpRequest& request);

// The values offered by a filter: "Seleccionar Todos" first, then the
// receivers' RFCs or the branches' aliases.
std::vector<std::string> erpFilterValues(TData& data, ErpFilter filter);
inline constexpr const char* kTodos = "Seleccionar Todos";

}  // namespace travesa::shell
