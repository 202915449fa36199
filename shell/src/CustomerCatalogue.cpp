/*
 * Backs the customer editor with its edit table, key filters and the rules applied when a field is
 * entered, left, checked or reset. CustomerCatalogue searches, loads, saves and deletes rows of
 * the customer table. Values are indexed by field position, and the edits, the loaded columns and
 * the saved row all follow the order of kEdits.
 */
#include "shell/CustomerCatalogue.h"

#include <exception>

#include "company/CompanySchema.h"
#include "core/Constants.h"
#include "core/Encoding.h"
#include "shell/TableLookup.h"

namespace travesa::shell::clientes {

namespace {

// The three address filters differ only in their extra characters: the street takes "." and ",",
// the outside number only ".", and the inside number neither.
std::optional<char32_t> calleKey(char32_t c) { return keyfilter::upperFrom(c, true, U"'\"(@$&-/.,"); }
std::optional<char32_t> noExtKey(char32_t c) { return keyfilter::upperFrom(c, true, U"'\"(@$&-/."); }
std::optional<char32_t> noIntKey(char32_t c) { return keyfilter::upperFrom(c, true, U"'\"(@$&-/"); }

// Entries follow the field positions, so v[i] and column i in load and save refer to the same
// field.
const std::array<EditDef, kFieldCount> kEdits = {{
    {"Edit1", "Label1", "Razón Soc/Nombre", "razon", "", 200, nombreKey},
    {"Edit2", "Label2", "RFC", "rfc", "", 13, rfcKey},
    {"Edit3", "Label3", "Dirección", "direccion", kNoAplica, 200, calleKey},
    {"Edit4", "Label4", "No. Ext", "noe", kNoAplica, 50, noExtKey},
    {"Edit5", "Label5", "No. Int", "noi", kNoAplica, 50, noIntKey},
    {"Edit6", "Label6", "Colonia", "colonia", kNoAplica, 60, calleKey},
    {"Edit7", "Label7", "CP", "cp", "0", 6, keyfilter::digitos},
    {"Edit8", "Label8", "Localidad", "loc", kNoAplica, 50, keyfilter::lugar},
    {"Edit9", "Label9", "Municipio", "mun", kNoAplica, 50, keyfilter::lugar},
    {"Edit10", "Label10", "Estado", "edo", kNoAplica, 20, keyfilter::lugar},
    {"Edit11", "Label11", "País", "pais", kPaisInicial, 50, keyfilter::lugar},
    {"Edit18", "Label28", "Teléfono", "tel", kNoAplica, 12, keyfilter::digitos},
    {"Edit19", "Label29", "Email", "mail", kNoAplica, 50, keyfilter::email},
}};

size_t chars(const std::string& s) { return utf8ToUtf32(s).size(); }

// LIKE text with its own wildcards taken literally (ESCAPE '\').
std::string likePrefix(std::string_view text) {
    // For example, "10%_A" becomes "10\%\_A%", so only that literal prefix matches.
    std::string out;
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out + "%";
}

}  // namespace

const std::array<EditDef, kFieldCount>& edits() { return kEdits; }

std::optional<char32_t> nombreKey(char32_t c) {
    return keyfilter::upperFrom(c, true, U"'\"`()@$&.,+\\-/!%=?^*_;>{}:#");
}

std::optional<char32_t> rfcKey(char32_t c) {
    // A space is refused before the shared filter sees it.
    if (c == U' ') return std::nullopt;
    return keyfilter::upperFrom(c, true, U"&");
}

bool emptiesOnEnter(Field f) { return f != razon; }

std::string textOnLeave(Field f, const std::string& text) {
    switch (f) {
        case noi:
        case loc:
        case tel: return text.empty() ? kNoAplica : text;
        case pais: return text.empty() ? kPaisInicial : text;
        // An address of fewer than 12 characters is replaced by the placeholder.
        case mail: return chars(text) < 12 ? kNoAplica : text;
        default: return text;
    }
}

Refused validate(const Values& v) {
    Refused r;
    // A name of 3 characters or fewer, an RFC under 12 or a country under 3 is refused; "ABC" as a
    // name sets nombre.
    r.nombre = chars(v[razon]) <= 3;
    r.rfc = chars(v[rfc]) < 12;
    r.pais = chars(v[pais]) < 3;
    return r;
}

void fillPlaceholders(Values& v) {
    for (Field f : {direccion, noe, noi, colonia, loc, mun, edo, tel, mail})
        if (v[f].empty()) v[f] = kNoAplica;
    // A CP left at its initial "0" is stored empty.
    if (v[cp] == "0") v[cp].clear();
}

Values initialValues() {
    Values v;
    for (int i = 0; i < kFieldCount; ++i) v[i] = kEdits[i].initial;
    return v;
}

Values afterSaveAnother() { return initialValues(); }

Values afterDelete(const Values& current) {
    Values v;
    // Keeps the deleted customer's phone and mail and clears the rest, country included, apart
    // from the two placeholders.
    v[noi] = kNoAplica;
    v[loc] = kNoAplica;
    v[tel] = current[tel];
    v[mail] = current[mail];
    return v;
}

Values afterClear() {
    Values v;
    v[noi] = kNoAplica;
    v[loc] = kNoAplica;
    v[pais] = kPaisInicial;
    v[tel] = kNoAplica;
    v[mail] = kNoAplica;
    return v;
}

CustomerCatalogue::CustomerCatalogue(TData& data, Prompter& prompter)
    : data_(data), prompter_(prompter) {}

std::vector<std::string> CustomerCatalogue::search(const char* column, std::string_view prefix) {
    Statement st = data_.KORVIDB().prepare("SELECT " + quoteIdentifier(column) + " FROM " +
                                           data_.Clientes.quoted() + " WHERE " +
                                           quoteIdentifier(column) + " LIKE ? ESCAPE '\\'");
    // Matches values that start with the prefix; SQLite's LIKE folds ASCII letters only.
    st.bind(1, likePrefix(prefix));
    std::vector<std::string> out;
    while (st.step()) out.push_back(st.text(0));
    return out;
}

std::vector<std::string> CustomerCatalogue::searchNames(std::string_view prefix) {
    return search("razon", prefix);
}

std::vector<std::string> CustomerCatalogue::searchRfcs(std::string_view prefix) {
    return search("rfc", prefix);
}

std::optional<Values> CustomerCatalogue::load(const char* column, std::string_view value) {
    Database& db = data_.KORVIDB();
    // The row is found ignoring case and then read by rowid, so with several matches the first in
    // table order is loaded.
    const auto rowid = findRowIgnoringCase(db, data_.Clientes, column, value);
    if (!rowid) return std::nullopt;
    std::string cols;
    for (const EditDef& e : kEdits) cols += (cols.empty() ? "" : ", ") + quoteIdentifier(e.column);
    Statement st = db.prepare("SELECT " + cols + " FROM " + data_.Clientes.quoted() + " WHERE rowid = ?");
    st.bind(1, *rowid);
    if (!st.step()) return std::nullopt;
    Values v;
    for (int i = 0; i < kFieldCount; ++i) v[i] = st.text(i);
    return v;
}

std::optional<Values> CustomerCatalogue::loadByName(std::string_view name) { return load("razon", name); }
std::optional<Values> CustomerCatalogue::loadByRfc(std::string_view rfc) { return load("rfc", rfc); }

CustomerCatalogue::SaveResult CustomerCatalogue::save(Values& v) {
    const Refused labels = validate(v);
    // Placeholders are filled into the caller's values even when the save is refused.
    fillPlaceholders(v);
    if (labels.any()) return {Saved::Refused, labels};
    try {
        Database& db = data_.KORVIDB();
        Row row;
        for (int i = 0; i < kFieldCount; ++i) row.push_back({kEdits[i].column, v[i]});
        // The RFC lookup and the write run inside one immediate transaction, which is committed
        // only after the write.
        Transaction tx(db, Transaction::Immediate);
        // An RFC already stored in any letter case is updated in place; otherwise a new row is
        // added.
        if (auto rowid = findRowIgnoringCase(db, data_.Clientes, "rfc", v[rfc]))
            updateRow(db, *data_.Clientes.def, data_.Clientes.name, *rowid, row);
        else
            insertRow(db, *data_.Clientes.def, data_.Clientes.name, row);
        tx.commit();
    } catch (const std::exception& e) {
        // The commit was not reached; the error is shown and Failed is returned.
        prompter_.message(std::string(TituloSistema) + " Clientes", e.what(), MsgIcon::Error);
        return {Saved::Failed, labels};
    }
    return {Saved::Written, labels};
}

bool CustomerCatalogue::remove(std::string_view rfcText) {
    return deleteRowIgnoringCase(data_.KORVIDB(), data_.Clientes, "rfc", rfcText);
}

}  // namespace travesa::shell::clientes
