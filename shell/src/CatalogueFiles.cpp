/*
 * Imports and exports the product and customer catalogues as delimited text. run picks the
 * separator and the file, then calls one of the four entry points. Imports go through importLines:
 * it decodes the whole file, checks every line before writing any, then inserts the new rows in
 * one transaction. Exports read the table in rowid order and write the file only after every row
 * has passed. Each progress callback is optional.
 */
#include "shell/CatalogueFiles.h"

#include <array>
#include <exception>

#include "company/CompanySchema.h"
#include "core/Constants.h"
#include "core/Encoding.h"
#include "core/FileIO.h"
#include "core/Format.h"
#include "shell/CustomerCatalogue.h"
#include "shell/TableLookup.h"

namespace travesa::shell::archivos {

namespace {

constexpr char32_t kEnye = U'\u00D1';
constexpr int kCustomerFields = 13;
constexpr const char* kNoAplica = "N/A";

void say(const Progress& p, const std::string& text) {
    if (p.status) p.status(text);
}
void setMax(const Progress& p, int n) {
    if (p.maximum) p.maximum(n);
}
void setPos(const Progress& p, int n) {
    if (p.position) p.position(n);
}

// Blanks at both ends: space, TAB and the other control characters.
std::string blankTrim(std::string_view s) {
    // Every byte up to 0x20 counts as blank, so a TAB separator at either end is trimmed as well.
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

size_t chars(std::string_view s) { return utf8ToUtf32(s).size(); }

// Only A-Z, Ñ (unless not `enye`) and space, plus digits and the characters
// of `extra` as asked.
bool onlyOf(std::string_view text, bool digits, std::u32string_view extra, bool space = true,
            bool enye = true) {
    // An empty text passes, because no character is rejected.
    for (char32_t c : utf8ToUtf32(text)) {
        const bool ok = (c >= U'A' && c <= U'Z') || (enye && c == kEnye) || (space && c == U' ') ||
                        (digits && c >= U'0' && c <= U'9') || extra.find(c) != std::u32string_view::npos;
        if (!ok) return false;
    }
    return true;
}

// Includes "." and "," so prices such as 12.50 also pass the product text check.
constexpr std::u32string_view kTexto = U"'\"()@$&,.%";  // names, streets, products
constexpr std::u32string_view kNumero = U"'\"(@$&/";

bool digitsOnly(std::string_view text, bool space) {
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (space && c == ' '))) return false;
    return true;
}

// The rule of a customer column on a stripped, upper-cased value.
bool customerFieldValid(int column, const std::string& v) {
    using namespace clientes;
    // Except for rfc and pais, an empty field or the "N/A" placeholder is accepted. pais may be
    // empty, since onlyOf accepts empty text, but "N/A" fails there on the "/".
    if (column != rfc && column != pais && (v.empty() || v == kNoAplica)) return true;
    const size_t n = chars(v);
    switch (column) {
        case razon:
        case direccion:
        case colonia: return onlyOf(v, true, kTexto);
        case rfc: return onlyOf(v, true, U"&", false) && n >= 12 && n <= 13;
        case noe:
        case noi: return onlyOf(v, true, kNumero);
        case cp: return digitsOnly(v, false) && n >= 5 && n <= 8;
        case loc:
        case mun:
        case pais: return onlyOf(v, false, {});
        case edo: return onlyOf(v, false, {}) && n <= 22;
        case tel: return digitsOnly(v, true) && n <= 12;
        // Mail is checked upper-cased, so lower-case letters from the file pass; Ñ is refused
        // here.
        case mail: return onlyOf(v, true, U"_-@.", true, false);
        default: return false;
    }
}

// The 13 values a customer line stores.
clientes::Values customerRow(std::string_view line, std::string_view sep) {
    using namespace clientes;
    // Missing trailing fields become empty and then "N/A"; fields beyond the 13th are dropped.
    std::vector<std::string> f = splitFields(line, sep);
    f.resize(kCustomerFields);
    Values v;
    for (int i = 0; i < kCustomerFields; ++i) {
        v[i] = asciiUpper(f[i]);
        if (blankTrim(v[i]).empty()) v[i] = kNoAplica;
    }
    // Only these three fields are stored trimmed; the others keep blanks around their text,
    // although the check pass trimmed them.
    v[loc] = blankTrim(v[loc]);
    v[tel] = blankTrim(v[tel]);
    v[mail] = blankTrim(v[mail]);
    // An address of six characters or fewer becomes the placeholder, which asciiLower then also
    // folds.
    if (chars(v[mail]) <= 6) v[mail] = kNoAplica;
    v[mail] = asciiLower(v[mail]);
    return v;
}

// Every value fits its column (the table never cuts a value).
bool fitsColumns(const TableDef& def, const std::vector<std::pair<const char*, std::string>>& values) {
    for (const auto& [column, value] : values) {
        const FieldDef* f = def.field(column);
        if (f && checkValue(*f, value)) return false;
    }
    return true;
}

std::vector<std::pair<const char*, std::string>> namedCustomer(const clientes::Values& v) {
    std::vector<std::pair<const char*, std::string>> out;
    // Relies on edits() listing the columns in the order of the clientes field indices.
    for (int i = 0; i < kCustomerFields; ++i) out.push_back({clientes::edits()[i].column, v[i]});
    return out;
}

std::vector<std::string> readLines(const std::filesystem::path& path) {
    return splitLines(decodeImportText(readFile(path)));
}

// Lines are shown counted from 1, so index 0 is "linea 1".
std::string badLine(size_t index, const std::filesystem::path& path) {
    return "Error al compilar: en linea " + std::to_string(index + 1) + " en el archivo: " + path.string();
}

// The check pass over the whole file, then the insert pass in one
// transaction. `key` gives a line's key column value, `row` its stored row.
template <class Valid, class MakeRow>
std::string importLines(TData& data, const TableRef& table, const char* keyColumn,
                        const std::filesystem::path& path, const Progress& progress, Valid valid,
                        MakeRow makeRow) {
    const std::vector<std::string> lines = readLines(path);
    // Positions run from 0 to size-1, so the maximum is one less than the line count.
    setMax(progress, static_cast<int>(lines.size()) - 1);
    say(progress, "Cargando y procesando...");
    std::vector<Row> rows;
    rows.reserve(lines.size());
    // The first bad line ends the import before the database is touched, so nothing from that file
    // is written.
    for (size_t i = 0; i < lines.size(); ++i) {
        setPos(progress, static_cast<int>(i));
        if (!valid(lines[i])) {
            say(progress, badLine(i, path));
            return badLine(i, path);
        }
        rows.push_back(makeRow(lines[i]));
    }

    say(progress, "Agregando a la base de datos...");
    Database& db = data.KORVIDB();
    Transaction tx(db, Transaction::Immediate);
    // Keys already in the table are folded here, and each row's key is folded the same way. A key
    // that is already stored, or repeated earlier in the file, is skipped silently, and success is
    // still reported.
    std::unordered_set<std::string> keys = foldedColumn(db, table, keyColumn);
    std::string result = "Datos importados completamente...";
    for (size_t i = 0; i < rows.size(); ++i) {
        setPos(progress, static_cast<int>(i));
        std::string key;
        for (const auto& [column, value] : rows[i])
            if (column == keyColumn) key = upperLatin(std::get<std::string>(value));
        if (!keys.insert(key).second) continue;
        try {
            insertRow(db, *table.def, table.name, rows[i]);
        } catch (const std::exception&) {
            result = "Los campos son muy grandes";
            break;
        }
    }
    tx.commit();
    say(progress, result);
    return result;
}

std::string joinLine(const std::vector<std::string>& values, std::string_view sep) {
    std::string line;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) line += sep;
        line += values[i];
    }
    return line + "\r\n";
}

std::string exportTable(TData& data, const TableRef& table, const std::vector<std::string>& columns,
                        const std::vector<bool>& blankNoAplica, const std::filesystem::path& path,
                        std::string_view sep, const Progress& progress) {
    say(progress, "Leyendo base de datos...");
    Database& db = data.KORVIDB();
    {
        Statement count = db.prepare("SELECT count(*) FROM " + table.quoted());
        count.step();
        setMax(progress, static_cast<int>(count.integer(0)));
    }
    std::string cols;
    for (const std::string& c : columns) cols += (cols.empty() ? "" : ", ") + quoteIdentifier(c);
    Statement st = db.prepare("SELECT " + cols + " FROM " + table.quoted() + " ORDER BY rowid");
    std::string out;
    int n = 0;
    std::vector<std::string> values(columns.size());
    while (st.step()) {
        ++n;
        for (size_t c = 0; c < columns.size(); ++c) {
            values[c] = st.text(static_cast<int>(c));
            // The format has no quoting: the row's columns would shift.
            if (values[c].find(sep) != std::string::npos) {
                // The record is counted from 1. Returning here leaves the file untouched, because
                // it is written only after the loop.
                const std::string text = "Error al exportar: el registro " + std::to_string(n) +
                                         " contiene el separador en " + columns[c];
                say(progress, text);
                return text;
            }
            // For the chosen columns, the stored "N/A" placeholder is exported as a single space.
            if (blankNoAplica[c] && values[c] == kNoAplica) values[c] = " ";
        }
        out += joinLine(values, sep);
        setPos(progress, n);
    }
    // The whole text is converted to Windows-1252 and passed to writeFileAtomic in one call.
    writeFileAtomic(path, Utf8ToWin1252(out));
    say(progress, "Datos exportados completamente...");
    return "Datos exportados completamente...";
}

const char* const kFiltroImportar =
    "archivo delimitado por comas (*.csv);;archivo delimitado por tabulador (*.txt)";
const char* const kFiltroExportar =
    "archivo delimitado por comas (Excel) (*.csv);;archivo delimitado por tabulador (*.txt)";

}  // namespace

// Splits on CRLF, a lone CR or a lone LF: "a\r\nb\rc\n" gives a, b, c. A final break adds no line,
// but a blank line inside the text stays as an empty entry, which both line checks refuse.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        out.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) out.emplace_back(text.substr(start));
    return out;
}

// A UTF-8 byte-order mark is dropped when the rest is valid UTF-8, and valid UTF-8 is kept as it
// is. Anything else, including a mark followed by invalid bytes, is read as Windows-1252.
std::string decodeImportText(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF" && isValidUtf8(bytes.substr(3))) return std::string(bytes.substr(3));
    if (isValidUtf8(bytes)) return std::string(bytes);
    return Win1252ToUtf8(bytes);
}

// Every separator starts a new field, so "a,,b," gives a, "", b and "". An empty separator leaves
// the line as a single field.
std::vector<std::string> splitFields(std::string_view line, std::string_view sep) {
    std::vector<std::string> out;
    if (sep.empty()) return {std::string(line)};
    size_t start = 0;
    for (size_t p; (p = line.find(sep, start)) != std::string_view::npos; start = p + sep.size())
        out.emplace_back(line.substr(start, p - start));
    out.emplace_back(line.substr(start));
    return out;
}

// An empty line counts as zero fields rather than one empty field.
int plainFieldCount(std::string_view line, std::string_view sep) {
    if (line.empty()) return 0;
    return static_cast<int>(splitFields(line, sep).size());
}

int customerFieldCount(std::string_view line, std::string_view sep) {
    if (line.empty()) return 0;
    if (sep.empty() || line.find(sep) == std::string_view::npos) return 1;
    int count = 1;
    std::string_view rest = line;
    // One is added for each separator that still has another after it, and counting stops once the
    // rest is blank. At the last field, one more is added unless the count is 2 or 11. So 13
    // fields give 13, 12 fields give 11 and 3 fields give 2. With TAB, trailing empty fields are
    // blank and end the count early.
    while (!blankTrim(rest).empty()) {
        rest.remove_prefix(rest.find(sep) + sep.size());
        if (rest.find(sep) != std::string_view::npos) {
            ++count;
            continue;
        }
        if (count != 2 && count != 11) ++count;
        break;
    }
    return count;
}

bool productLineValid(std::string_view line, std::string_view sep) {
    // Requires exactly two fields, description and price. Both are checked upper-cased, so
    // lower-case input passes and is stored upper-cased.
    if (plainFieldCount(line, sep) != 2) return false;
    const std::vector<std::string> f = splitFields(line, sep);
    for (const std::string& field : f)
        if (!onlyOf(asciiUpper(field), true, kTexto)) return false;
    // The description may hold at most 450 characters, and the price must parse as a decimal.
    if (chars(f[0]) > 450 || !parseDecimal(f[1])) return false;
    return fitsColumns(*findTable("dbconcept"), {{"conceptos", asciiUpper(f[0])}, {"precio", asciiUpper(f[1])}});
}

bool customerLineValid(std::string_view line, std::string_view sep) {
    if (customerFieldCount(line, sep) != kCustomerFields) return false;
    std::vector<std::string> f = splitFields(line, sep);
    f.resize(kCustomerFields);
    for (int i = 0; i < kCustomerFields; ++i)
        if (!customerFieldValid(i, asciiUpper(blankTrim(f[i])))) return false;
    return fitsColumns(*findTable("dbclientes"), namedCustomer(customerRow(line, sep)));
}

// TAB wins over the edit. Otherwise the edit's first character is the separator, kept whole even
// when it is several UTF-8 bytes; an empty edit gives no separator.
std::optional<std::string> separatorOf(bool tab, std::string_view edit1) {
    if (tab) return "\t";
    const std::u32string chars32 = utf8ToUtf32(edit1);
    if (chars32.empty()) return std::nullopt;
    return utf32ToUtf8(chars32.substr(0, 1));
}

std::string importProducts(TData& data, const std::filesystem::path& path, std::string_view sep,
                           const Progress& progress) {
    return importLines(
        data, data.Conceptos, "conceptos", path, progress,
        [&](const std::string& line) { return productLineValid(line, sep); },
        [&](const std::string& line) {
            const std::vector<std::string> f = splitFields(line, sep);
            return Row{{"conceptos", asciiUpper(f[0])}, {"precio", asciiUpper(f[1])}};
        });
}

std::string importCustomers(TData& data, const std::filesystem::path& path, std::string_view sep,
                            const Progress& progress) {
    // Customers are keyed on rfc, and each stored row holds the 13 customerRow values under their
    // column names.
    return importLines(
        data, data.Clientes, "rfc", path, progress,
        [&](const std::string& line) { return customerLineValid(line, sep); },
        [&](const std::string& line) {
            Row row;
            for (const auto& [column, value] : namedCustomer(customerRow(line, sep)))
                row.push_back({column, value});
            return row;
        });
}

std::string exportProducts(TData& data, const std::filesystem::path& path, std::string_view sep,
                           const Progress& progress) {
    return exportTable(data, data.Conceptos, {"conceptos", "precio"}, {false, false}, path, sep, progress);
}

std::string exportCustomers(TData& data, const std::filesystem::path& path, std::string_view sep,
                            const Progress& progress) {
    using namespace clientes;
    std::vector<std::string> columns;
    std::vector<bool> blank;
    for (int i = 0; i < kCustomerFields; ++i) {
        columns.push_back(edits()[i].column);
        blank.push_back(i == noi || i == loc || i == tel || i == mail);
    }
    return exportTable(data, data.Clientes, columns, blank, path, sep, progress);
}

void run(Sentido sentido, Catalogo what, bool tab, std::string_view edit1, TData& data, Prompter& prompter,
         const Progress& progress) {
    const auto sep = separatorOf(tab, edit1);
    if (!sep) {
        say(progress, kSinSeparador);
        return;
    }
    say(progress, "");
    const bool importing = sentido == Sentido::Importar;
    const auto file = prompter.chooseFile((importing ? "Importar " : "Exportar ") + std::string(TituloSistema),
                                          importing ? kFiltroImportar : kFiltroExportar, !importing);
    if (!file) return;
    std::filesystem::path path = *file;
    if (!importing && !path.has_extension()) path += ".csv";
    try {
        const bool articulos = what == Catalogo::Articulos;
        // The import and export results are not used here, since each already reported its outcome
        // through the progress status.
        if (importing) articulos ? importProducts(data, path, *sep, progress) : importCustomers(data, path, *sep, progress);
        else articulos ? exportProducts(data, path, *sep, progress) : exportCustomers(data, path, *sep, progress);
    } catch (const std::exception& e) {
        say(progress, e.what());
        prompter.message(TituloSistema, e.what(), MsgIcon::Error);
    }
}

}  // namespace travesa::shell::archivos
