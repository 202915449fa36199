#include "shell/MonthReports.h"

#include <map>
#include <set>
#include <vector>

#include "core/Constants.h"
#include "core/Encoding.h"
#include "core/FileIO.h"
#include "core/Format.h"
#include "core/ProgramFolder.h"
#include "core/StringCopyWarnings.h"
#include "rendering/PrintPDF.h"
#include "shell/BrowserTree.h"
#include "shell/MonthRegister.h"
#include "shell/ReportFrame.h"

namespace fs = std::filesystem;

namespace travesa::shell {

namespace {

constexpr int kLinesPerPage = 66;
constexpr const char* kNoTax = "----------";

// One document of the month, as both reports read it.
struct MonthDoc {
    std::string idfact, rfc, serie, folio, fecha, total, imp, lretna, ltrana;
    int64_t state = 1, ivaex = 0, pagada = 0, credito = 0;
    Money ivaret, isrret, locret, loctra;  // negative: the document has no such tax
    bool creditNote = false;
    std::string ivaType;
};

TRAVESA_STRING_COPY_WARNINGS_OFF
std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }
TRAVESA_STRING_COPY_WARNINGS_ON

Money taxOf(const Statement& q, int column) {
    return q.isNull(column) ? Money::fromDouble(-1) : Money::fromDouble(q.real(column));
}

// The month's documents by series, then folio, with the credit-note list, the
// IVA types and (for the export) the receiver names each read once.
std::vector<MonthDoc> readMonth(TData& data, int month, int year, std::map<std::string, std::string>* names) {
    Database& db = data.KORVIDB();
    std::set<std::pair<std::string, std::string>> notes;
    Statement nc = db.prepare("SELECT coalesce(serie, ''), folio FROM " + data.table("NotaC").quoted());
    while (nc.step()) notes.insert({nc.text(0), nc.text(1)});
    std::map<std::string, std::string> ivaTypes;  // the last row of a key counts
    Statement iva = db.prepare("SELECT idfac, tipoIVA FROM " + data.table("IVAComprobante").quoted() + " ORDER BY rowid");
    while (iva.step()) ivaTypes[asciiUpper(iva.text(0))] = iva.text(1);
    if (names) {
        Statement cl = db.prepare("SELECT rfc, razon FROM " + data.table("Clientes").quoted() + " ORDER BY rowid");
        while (cl.step()) names->emplace(cl.text(0), cl.text(1));  // the first of an RFC listed twice
    }

    std::vector<MonthDoc> docs;
    Statement q = db.prepare(
        "SELECT idfact, rfc_fac, coalesce(serie, ''), folio, fecha, total, imp, state, ivaex, ivaret, isrret, "
        "lretna, locret, ltrana, loctra, pagada, credito FROM " +
        data.monthTable("CFD", month, year).quoted() + " ORDER BY serie, folio");
    while (q.step()) {
        MonthDoc d;
        d.idfact = q.text(0), d.rfc = q.text(1), d.serie = q.text(2), d.folio = q.text(3), d.fecha = q.text(4);
        d.total = q.text(5), d.imp = registerIva(q.text(6)), d.state = q.integer(7), d.ivaex = q.integer(8);
        d.ivaret = taxOf(q, 9), d.isrret = taxOf(q, 10), d.lretna = q.text(11), d.locret = taxOf(q, 12);
        d.ltrana = q.text(13), d.loctra = taxOf(q, 14), d.pagada = q.integer(15), d.credito = q.integer(16);
        d.creditNote = notes.count({d.serie, d.folio}) > 0;
        auto t = ivaTypes.find(asciiUpper(d.idfact));
        if (t != ivaTypes.end()) d.ivaType = t->second;
        docs.push_back(std::move(d));
    }
    return docs;
}

std::string money(Money m) { return m.format("###,###,##0.00"); }

}  // namespace

std::string monthlyReportName(const TData& data, int month, int year) {
    return "ReporteMensual" + two(month) + std::to_string(year) + data.emisor.rfc + ".pdf";
}

void writeMonthlyPdf(TData& data, const Clock& clock, int month, int year, const fs::path& file) {
    TPrintPDF pdf(clock);
    pdf.TITLE = "Reporte Contable Mensual - KORVI2010";
    pdf.FileName = file.string();
    pdf.BeginDoc();
    repairIssuer(data.emisor);
    const std::vector<MonthDoc> docs = readMonth(data, month, year, nullptr);
    const int pages = static_cast<int>(docs.size()) / kLinesPerPage + 1;

    ReportFrame frame{{{15, "EDO."}, {60, "RFC"}, {121, "FOLIO"}, {245, "FECHA"}, {375, "MONTO"},
                       {440, "T. CAMBIO"}, {550, "IVA"}, {602, "TRASLADOS"}, {670, "RETENCIONES"}},
                      16, "", true};
    auto drawFrame = [&](int page) {
        frame.title = "Reporte Mensual de: " + two(month) + std::to_string(year) + " pagina " + std::to_string(page) +
                      " de " + std::to_string(pages);
        drawReportFrame(pdf, data, frame);
    };
    drawFrame(1);
    pdf.Font.Index = 1;
    pdf.Font.Size = 6;

    Money total, ivaTotal, traslados, retenciones;
    int r = 0, page = 1;
    for (const MonthDoc& d : docs) {
        const int y = 89 + 10 * r;
        const Money sign = Money::fromDouble(d.creditNote ? -1 : 1);
        const double rate = d.lretna.empty() ? 1.0 : parseDecimal(d.lretna).value_or(1.0);
        const Money amount = storedAmount(d.total).times(sign), imp = storedAmount(d.imp).times(sign);
        const Money iva = d.ivaex == 1 ? imp : Money();
        auto tax = [&](Money v) { return v >= Money() ? v.times(sign) : Money(); };
        const Money trasladados = iva + tax(d.loctra);
        const Money retenidos = tax(d.ivaret) + tax(d.isrret) + tax(d.locret);
        if (d.state != 0) {
            total += amount.times(rate);
            ivaTotal += imp.times(rate);
        }
        traslados += trasladados.times(rate);
        retenciones += retenidos.times(rate);

        if (d.state == 0) textAt(pdf, 20, y, "C");
        textAt(pdf, 40, y, d.rfc);
        textAt(pdf, 90, y, d.serie + d.folio);
        textAt(pdf, 170, y, d.fecha);
        textRight(pdf, 325, y, "$ " + money(amount) + " " + d.ltrana);
        if (!d.lretna.empty()) textRight(pdf, 385, y, "$ " + money(Money::fromDouble(rate)));
        textRight(pdf, 450, y, "$ " + (d.ivaex == 1 ? money(iva) : std::string(kNoTax)) + "   " + d.ivaType + "%");
        textRight(pdf, 515, y, "$ " + money(trasladados));
        textRight(pdf, 580, y, "$ " + money(retenidos));
        if (++r == kLinesPerPage) {
            pdf.NewPage();
            drawFrame(++page);
            r = 0;
        }
    }
    const int y = 89 + 10 * r;
    pdf.DrawLine(9, y, 601, y);
    textAt(pdf, 180, y + 10, "TOTAL:");
    textRight(pdf, 313, y + 10, "$ " + money(total));
    textRight(pdf, 437, y + 10, "$ " + money(ivaTotal));
    textRight(pdf, 515, y + 10, "$" + money(traslados));
    textRight(pdf, 580, y + 10, "$" + money(retenciones));
    pdf.EndDoc();
}

std::optional<fs::path> runMonthlyPdf(TData& data, Prompter& prompter, const Clock& clock, int month, int year) {
    if (!registerExists(data, month, year)) return std::nullopt;
    const std::string name = monthlyReportName(data, month, year);
    const auto chosen = prompter.chooseFile(TituloSistema, "Saved File (*.sav)", true, name);
    if (!chosen) return std::nullopt;
    const fs::path file = fs::path(*chosen).parent_path() / name;
    try {
        if (!isPlainSegment(name)) throw FileError("nombre de archivo no válido");
        writeMonthlyPdf(data, clock, month, year, file);
    } catch (const std::exception&) {
        prompter.message(std::string(TituloSistema) + " Reportes mensuales", kOverwriteText, MsgIcon::Error);
        return std::nullopt;
    }
    if (prompter.ask("Imprimiendo", "¿Desea imprimir este reporte?") != MsgResult::Yes) return std::nullopt;
    return file;
}

namespace {

// A field holding a separator, a quote or a line break is quoted.
std::string csvField(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// A value of the export's sums: "$" and "," dropped, exactly -1 counts 0.
Money csvValue(const std::string& text) { return noneAsZero(storedAmount(text)); }
Money csvValue(Money m) { return noneAsZero(m); }

// The original ran four passes of replacing ". " by " " over the whole text
// after each record; a run of dots before a blank loses one dot per pass, so
// a record's text loses at most `passes` dots from each such run.
std::string dropDots(const std::string& text, long passes) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '.') {
            out += text[i++];
            continue;
        }
        size_t end = i;
        while (end < text.size() && text[end] == '.') ++end;
        long keep = static_cast<long>(end - i);
        if (end < text.size() && text[end] == ' ') keep = std::max(0L, keep - passes);
        out.append(static_cast<size_t>(keep), '.');
        i = end;
    }
    return out;
}

}  // namespace

std::string monthCsvText(TData& data, int month, int year) {
    std::map<std::string, std::string> names;
    const std::vector<MonthDoc> docs = readMonth(data, month, year, &names);
    const long n = static_cast<long>(docs.size());
    std::string text =
        "RECEPTOR,RAZÓN,SERIE,FOLIO,FECHA,TOTAL,MONEDA,T.CAMBIO,IVA,TASA%,ESTADO,TOTAL TRASLADOS,TOTAL "
        "RETENCIONES,PAGADA,CREDITO,TIPO_COMPROBANTE\r\n";
    long i = 0;
    for (const MonthDoc& d : docs) {
        std::string record;
        std::string moneda;
        for (char c : d.ltrana)
            if (c != '-') moneda += c;
        if (moneda.empty()) moneda = "MXN";
        const std::string traslados = (csvValue(d.imp) + csvValue(d.loctra)).format("########0.####");
        const std::string retenciones =
            (csvValue(d.ivaret) + csvValue(d.isrret) + csvValue(d.locret)).format("########0.####");
        auto it = names.find(d.rfc);
        const std::string razon = it == names.end() ? "" : it->second;
        auto line = [&](const char* estado, bool negative) {
            const std::string minus = negative ? "-" : "";
            const std::string fields[] = {d.rfc, razon, d.serie, d.folio, d.fecha, minus + d.total, moneda, d.lretna,
                                          d.ivaex == 1 ? d.imp : "", d.ivaType + "%", estado, minus + traslados,
                                          retenciones, d.pagada == 1 ? "Si" : "No", d.credito == 1 ? "Si" : "No",
                                          d.creditNote ? "NOTA CREDITO" : "FACTURA"};
            bool first = true;
            for (const std::string& f : fields) {
                if (!first) record += ',';
                first = false;
                record += csvField(f);
            }
            record += "\r\n";
        };
        line("Expedida", d.creditNote);
        if (d.state == 0) line("Cancelada", !d.creditNote);
        text += dropDots(record, 4 * (n - i));
        ++i;
    }
    text.resize(text.size() - 2);  // no line end after the last line
    return text;
}

bool runMonthCsv(TData& data, Prompter& prompter, int month, int year) {
    const auto chosen = prompter.chooseFile("Exportar a csv (Excel) " + std::string(TituloSistema),
                                            "Archivo Separado por comas (Excel) (*.csv)", true, {});
    if (!chosen || !registerExists(data, month, year)) return false;
    fs::path file(*chosen);
    if (!file.has_extension()) file += ".csv";
    writeFileAtomic(file, Utf8ToWin1252(monthCsvText(data, month, year)));
    TRAVESA_STRING_COPY_WARNINGS_OFF
    prompter.message(std::string(TituloSistema) + " Exportar a csv", "Archivo de exportación creado",
                     MsgIcon::Information);
    TRAVESA_STRING_COPY_WARNINGS_ON
    return true;
}

}  // namespace travesa::shell
