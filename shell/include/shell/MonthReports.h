#pragma once
// The two reports of a month's register: a PDF listing with totals in pesos,
// and a comma-separated export for a spreadsheet.
#include <filesystem>
#include <optional>
#include <string>

#include "company/Data.h"
#include "core/Clock.h"
#include "core/Prompter.h"

namespace travesa::shell {

// "ReporteMensual" + MM + YYYY + issuer RFC + ".pdf".
std::string monthlyReportName(const TData& data, int month, int year);

// Writes the PDF report of a month into `file`; throws on any failure (the
// file is then not written). Repairs the issuer's mis-decoded bytes first.
void writeMonthlyPdf(TData& data, const Clock& clock, int month, int year, const std::filesystem::path& file);

// "Reporte PDF": nothing for a month without a register; the folder chosen in
// the save dialog; the report under its standard name; the error box on a
// failure; the question whether to show it. Returns the file to preview.
std::optional<std::filesystem::path> runMonthlyPdf(TData& data, Prompter& prompter, const Clock& clock, int month,
                                                   int year);

// The export's text (UTF-8, lines ended CR LF, the last one without).
std::string monthCsvText(TData& data, int month, int year);

// "Exportar a excel": the file chosen (".csv" added when it has no
// extension), written as windows-1252, then the confirmation. False when
// nothing was written (cancelled, no register). Throws on a failure.
bool runMonthCsv(TData& data, Prompter& prompter, int month, int year);

inline constexpr const char* kOverwriteText = "Usted esta deseando sobreecribir este archivo, cierre el archivo.";

}  // namespace travesa::shell
