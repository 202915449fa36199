#include "shell/ErpReport.h"

#include <algorithm>
#include <stdexcept>

#include "core/Format.h"
#include "rendering/PrintPDF.h"
#include "shell/ReportFrame.h"

namespace fs = std::filesystem;

namespace travesa::shell {

namespace {

enum class Print { Text, Money, Date, Estado, Documento, Number };

struct ColumnDef {
    const char* name;
    const char* caption;
    const char* plain;    // what a listing selects
    const char* grouped;  // what a grouped run selects; nullptr: not allowed
    Print print;
    int offset;           // start, or end when `right`
    bool right;
};

// Credit notes are tipo 2, or flagged nc by the issuing roads that store tipo 1.
const ColumnDef kColumns[] = {
    {"RFC", "RFC", "rfc_fac", "rfc_fac", Print::Text, 10, false},
    {"Sucursal", "SUC.", "sucname", "sucname", Print::Text, 10, false},
    {"Total", "TOTAL", "total", "sum(total)", Print::Money, 45, true},
    {"IVA", "IVA", "imp", "sum(imp)", Print::Money, 60, true},
    {"Fecha", "FECHA", "femision", nullptr, Print::Date, 30, false},
    {"Estado", "EDO.", "state", nullptr, Print::Estado, 25, false},
    {"SerieFolio", "S/FOLIO", "coalesce(serie, '') || folio", nullptr, Print::Text, 15, false},
    {"Documento", "DOCTO.", "CASE WHEN tipo = 2 OR nc = 1 THEN 2 ELSE tipo END", nullptr, Print::Documento, 15, false},
    {"Moneda", "MONEDA", "moneda", nullptr, Print::Text, 15, false},
    {"Tcambio", "T.CAMBIO", "tcambio", "avg(tcambio)", Print::Money, 35, true},
    {"Mes", "MES", "mes", "mes", Print::Number, 15, false},
    {"Año", "AÑO", "ano", "ano", Print::Number, 25, false},
    {kNFact, "#Fact", nullptr, "count(moneda)", Print::Number, 35, true},
};

const ColumnDef* column(const std::string& name) {
    for (const ColumnDef& c : kColumns)
        if (name == c.name) return &c;
    return nullptr;
}

bool has(const std::vector<std::string>& list, const char* name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

std::string dollars(Money m) {
    const bool negative = m < Money();
    return (negative ? "-$" : "$") + (negative ? -m : m).format("###,###,##0.00");
}

std::string isoDate(const DateTime& d) { return dateValue(d); }

constexpr int kLinesPerPage = 66;

}  // namespace

const std::vector<std::string>& defaultErpColumns() {
    static const std::vector<std::string> list = {"RFC",       "Sucursal", "Total",  "IVA",     "Fecha", "Estado",
                                                  "SerieFolio", "Documento", "Moneda", "Tcambio", "Mes",   "Año"};
    return list;
}

std::vector<std::string> erpColumnsKept(const ErpRequest& r) {
    std::vector<std::string> kept;
    for (const std::string& name : r.columns) {
        const ColumnDef* c = column(name);
        if (!c) continue;
        if (r.grouped()) {
            if (!c->grouped) continue;
            if ((name == "RFC" && !r.porRfc) || (name == "Sucursal" && !r.porSucursal) ||
                (name == "Mes" && !r.porMes) || (name == "Año" && !r.porAnio))
                continue;
        } else if (!c->plain) {
            continue;
        }
        kept.push_back(name);
    }
    return kept;
}

ErpReportQuery buildErpQuery(TData& data, const ErpRequest& r) {
    const std::vector<std::string> kept = erpColumnsKept(r);
    if (kept.empty()) throw std::invalid_argument("Sin columnas para el reporte");
    const bool withRate = has(kept, "Tcambio");
    ErpReportQuery q;
    std::string select;
    for (const std::string& name : kept) {
        const ColumnDef& c = *column(name);
        std::string expr = r.grouped() ? c.grouped : c.plain;
        // Grouped amounts in pesos add each document at its own rate.
        if (r.grouped() && withRate && name == "Total") expr = "sum(total * tcambio)";
        if (r.grouped() && withRate && name == "IVA") expr = "sum(imp * tcambio)";
        select += (select.empty() ? "" : ", ") + expr;
    }
    std::vector<std::string> where;
    if (r.mode == ErpMode::FechasExactas) {
        where.push_back("femision BETWEEN ? AND ?");
        q.params.push_back(isoDate(r.from));
        q.params.push_back(isoDate(r.to));
    } else if (r.mode == ErpMode::Ejercicio) {
        where.push_back("femision BETWEEN ? AND ?");
        q.params.push_back(isoDate({r.ejercicio, 1, 1}));
        q.params.push_back(isoDate({r.ejercicio, 12, 31}));
    }
    if (!r.filterValue.empty()) {
        where.push_back(r.filter == ErpFilter::RFC ? "rfc_fac = ?" : "sucname = ?");
        q.params.push_back(r.filterValue);
    }
    if (r.grouped()) where.push_back("state = 1");
    q.sql = "SELECT " + select + " FROM " + data.table("CFD_Reports").quoted();
    for (size_t i = 0; i < where.size(); ++i) q.sql += (i ? " AND " : " WHERE ") + where[i];
    if (r.grouped()) {
        std::vector<std::string> keys;
        if (r.porSucursal) keys.push_back("sucname");
        if (r.porAnio) keys.push_back("ano");
        if (r.porMes) keys.push_back("mes");
        if (r.porRfc) keys.push_back("rfc_fac");
        for (size_t i = 0; i < keys.size(); ++i) q.sql += (i ? ", " : " GROUP BY ") + keys[i];
    }
    return q;
}

std::string erpTitle(const ErpRequest& r) {
    auto dmy = [](const DateTime& d) {
        return std::to_string(d.day) + "/" + std::to_string(d.month) + "/" + std::to_string(d.year);
    };
    switch (r.mode) {
        case ErpMode::FechasExactas: return "ReporteERP del: " + dmy(r.from) + " al: " + dmy(r.to);
        case ErpMode::Ejercicio: return "ReporteERP del año: " + (r.ejercicio ? std::to_string(r.ejercicio) : "");
        case ErpMode::Todo: break;
    }
    return "Reporte General ERP";
}

void writeErpPdf(TData& data, const Clock& clock, const ErpRequest& r, const fs::path& file) {
    const std::vector<std::string> kept = erpColumnsKept(r);
    const ErpReportQuery query = buildErpQuery(data, r);
    Statement st = data.KORVIDB().prepare(query.sql);
    st.bindAll(query.params);

    const int n = static_cast<int>(kept.size());
    TPrintPDF pdf(clock);
    pdf.TITLE = "Comprobante Fiscal Digital - KORVI2010 - Reporte ERP";
    pdf.FileName = file.string();
    pdf.BeginDoc();
    ReportFrame frame{{}, 9, erpTitle(r), false};
    for (int b = 0; b < n; ++b) frame.captions.push_back({b * (720 / n) + 15, column(kept[b])->caption});
    drawReportFrame(pdf, data, frame);
    pdf.Font.Index = 1;
    pdf.Font.Size = 6;

    const int documento = static_cast<int>(std::find(kept.begin(), kept.end(), "Documento") - kept.begin());
    const int tcambio = static_cast<int>(std::find(kept.begin(), kept.end(), "Tcambio") - kept.begin());
    const int estado = static_cast<int>(std::find(kept.begin(), kept.end(), "Estado") - kept.begin());
    // Grouped sums in pesos already carry each document's rate.
    const bool lineRate = tcambio < n && !r.grouped();

    Money total, iva;
    int line = 0;
    while (st.step()) {
        const int y = 89 + 10 * line;
        const double sign = documento < n && st.integer(documento) == 2 ? -1.0 : 1.0;
        const double rate = lineRate ? st.real(tcambio) : 1.0;
        for (int i = 0; i < n; ++i) {
            const ColumnDef& c = *column(kept[i]);
            const int slot = i * (583 / n);
            std::string text;
            switch (c.print) {
                case Print::Text: text = st.text(i); break;
                case Print::Number: text = std::to_string(st.integer(i)); break;
                case Print::Date: {
                    const auto d = parseIsoDateTime(st.text(i) + "T00:00:00");
                    text = d ? formatDate(*d) : st.text(i);
                    break;
                }
                case Print::Estado: text = st.integer(i) != 0 ? "Activa" : "Cancelado"; break;
                case Print::Documento: {
                    const int64_t tipo = st.integer(i);
                    text = tipo == 2 ? "NC" : tipo == 1 ? "F/R" : "CP";
                    break;
                }
                case Print::Money: {
                    Money v = Money::fromDouble(st.real(i));
                    if (kept[i] != "Tcambio") v = v.times(sign * rate);
                    text = dollars(v);
                    break;
                }
            }
            if (!c.right) textAt(pdf, slot + c.offset, y, text);
            else textRight(pdf, slot + (kept[i] == "Total" && i == 0 ? 65 : c.offset), y, text);
        }
        const bool cancelled = estado < n && st.integer(estado) == 0;
        if (!cancelled) {
            for (int i = 0; i < n; ++i) {
                if (kept[i] == "Total") total += Money::fromDouble(st.real(i)).times(sign * rate);
                if (kept[i] == "IVA") iva += Money::fromDouble(st.real(i)).times(sign * rate);
            }
        }
        if (++line == kLinesPerPage) {
            pdf.NewPage();
            drawReportFrame(pdf, data, frame);
            line = 0;
        }
    }
    const int y = 89 + 10 * line;
    pdf.DrawLine(9, y, 601, y);
    for (int i = 0; i < n; ++i) {
        const int slot = i * (583 / n);
        if (kept[i] == "Total") textRight(pdf, slot + 60, y + 10, dollars(total));
        if (kept[i] == "IVA") textRight(pdf, slot + 75, y + 10, dollars(iva));
    }
    pdf.EndDoc();
}

std::optional<fs::path> runErpReport(TData& data, Prompter& prompter, const Clock& clock, const ErpRequest& r) {
    const std::string caption = "Reportes ERP";
    if (r.columns.empty()) {
        prompter.message(caption, "¡Seleccione algún dato para mostrar!", MsgIcon::Error);
        return std::nullopt;
    }
    if (r.mode == ErpMode::FechasExactas && r.to < r.from) {
        prompter.message(caption, "Las fechas son incorrectas, verifique nuevamente.", MsgIcon::Error);
        return std::nullopt;
    }
    if (r.from.year != r.to.year) return std::nullopt;
    const auto chosen = prompter.chooseFile(caption, "Reporte ERP de Dunelo (*.pdf)", true, "ReporteERP.pdf");
    if (!chosen) return std::nullopt;
    try {
        writeErpPdf(data, clock, r, *chosen);
    } catch (const std::exception&) {
        prompter.message(caption, "Usted esta deseando sobrecribir este archivo, cierre el archivo.", MsgIcon::Error);
        return std::nullopt;
    }
    if (prompter.ask("Imprimiendo", "¿Desea imprimir este reporte?") != MsgResult::Yes) return std::nullopt;
    return fs::path(*chosen);
}

std::vector<std::string> erpFilterValues(TData& data, ErpFilter filter) {
    std::vector<std::string> out{kTodos};
    Statement q = data.KORVIDB().prepare(
        filter == ErpFilter::RFC
            ? "SELECT DISTINCT rfc_fac FROM " + data.table("CFD_Reports").quoted() + " ORDER BY rfc_fac"
            : "SELECT sucalias FROM " + data.table("Sucursales").quoted() + " ORDER BY rowid");
    while (q.step()) out.push_back(q.text(0));
    return out;
}

}  // namespace travesa::shell
