/*
 * Test records are built by pointing each char* field of a record at a string the fixture owns,
 * and are read back as (name, text) pairs so a whole record compares in one assertion. Each
 * FieldSpec table maps a field name to its member pointer and stored column, and every helper
 * walks that table in its order. Input keeps its texts and re-points the record after each change.
 * fieldsOf and expectedBack turn records into pair lists, while rawRows and rawExec reach the file
 * through SQLite alone. StoreTest gives each test its own folder.
 */
#pragma once
// Shared pieces of the store's tests: a temporary store folder, records built
// with a distinct text per field, the fields read back by name, and a raw
// SQLite look at what was stored.
#include "kestrom.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kestrom::test {

// A record field: its name in the interface and, when stored, its column.
template <class R>
struct FieldSpec {
    const char* name;
    // Pointer to the record's char* member, used both to write it (Input::point) and to read it
    // (fieldsOf).
    char* R::*member;
    const char* column;  // nullptr: not stored
};

// The table is a function-local static, so the reference an Input keeps to it stays valid for the
// whole run; its order is the order of the pairs fieldsOf returns.
inline const std::vector<FieldSpec<TComprobantePadre>>& padreFields() {
    using P = TComprobantePadre;
    static const std::vector<FieldSpec<P>> f = {
        {"nParcialidad", &P::nParcialidad, "nParcialidad"}, {"total", &P::total, "total"},
        {"fecha", &P::fecha, "fecha"},                      {"serie", &P::serie, "serie"},
        {"folio", &P::folio, "folio"},                      {"uuid", &P::uuid, "uuid"},
    };
    return f;
}

inline const std::vector<FieldSpec<TComprobanteParcialidad>>& parcialidadFields() {
    using Q = TComprobanteParcialidad;
    static const std::vector<FieldSpec<Q>> f = {
        {"uuidComprobantePadre", &Q::uuidComprobantePadre, "uuidComprobantePadre"},
        {"seriePadre", &Q::seriePadre, "seriePadre"},
        {"folioPadre", &Q::folioPadre, "folioPadre"},
        {"uuidComprobanteParcialidad", &Q::uuidComprobanteParcialidad, "uuidComprobanteParcialidad"},
        {"serieParcialidad", &Q::serieParcialidad, "serieParcialidad"},
        {"folioParcialidad", &Q::folioParcialidad, "folioParcialidad"},
        {"xParcialidad", &Q::xParcialidad, "xParcialidad"},
        {"totalParcialidad", &Q::totalParcialidad, "totalParcialidad"},
    };
    return f;
}

// Four fields (credito, Server, Rfc, AppPath) have no column, and several columns differ from the
// field name, such as estadoComprobante stored as estado.
inline const std::vector<FieldSpec<TComprobante>>& comprobanteFields() {
    using C = TComprobante;
    static const std::vector<FieldSpec<C>> f = {
        {"nombreSucursal", &C::nombreSucursal, "nombreSucursal"},
        {"serie", &C::serie, "serie"},
        {"folio", &C::folio, "folio"},
        {"fecha", &C::fecha, "fecha"},
        {"noAprobacion", &C::noAprobacion, "noAprobacion"},
        {"anoAprobacion", &C::anoAprobacion, "anoAprobacion"},
        {"total", &C::total, "total"},
        {"estadoComprobante", &C::estadoComprobante, "estado"},
        {"tipoComprobante", &C::tipoComprobante, "tipoComprobante"},
        {"fechaPago", &C::fechaPago, "fechaPago"},
        {"credito", &C::credito, nullptr},
        {"rfcReceptor", &C::rfcReceptor, "rfcReceptor"},
        {"nombreReceptor", &C::nombreReceptor, "nombreReceptor"},
        {"formaDePago", &C::formaDePago, "formaPago"},
        {"noCertificado", &C::noCertificado, "noCertificado"},
        {"subTotal", &C::subTotal, "subtotal"},
        {"descuento", &C::descuento, "descuento"},
        {"motivoDescuento", &C::motivoDescuento, "motivoDescuento"},
        {"tipoDeCambio", &C::tipoDeCambio, "tipoCambio"},
        {"moneda", &C::moneda, "moneda"},
        {"metodoDePago", &C::metodoDePago, "metodoPago"},
        {"lugarExpedicion", &C::lugarExpedicion, "lugarExpedicion"},
        {"numCtaPago", &C::numCtaPago, "numCtaPago"},
        {"Server", &C::Server, nullptr},
        {"Rfc", &C::Rfc, nullptr},
        {"AppPath", &C::AppPath, nullptr},
        {"uuid", &C::uuid, "uuid"},
    };
    return f;
}

// A record to pass in, holding its own texts.
template <class R>
class Input {
public:
    // Each text is name, tag and "ñ", so "total" with tag "1" gives "total-1-ñ": every field of
    // every record differs, and a non-ASCII byte pair goes through the store each time.
    Input(const std::vector<FieldSpec<R>>& fields, const std::string& tag) : fields_(fields) {
        for (const auto& f : fields) texts_.push_back(std::string(f.name) + "-" + tag + "-ñ");
        point();
    }
    // A member-wise copy would leave record_ pointing into o's strings; copying the texts and
    // calling point aims the new record at its own copies.
    Input(const Input& o) : fields_(o.fields_), texts_(o.texts_) { point(); }
    // Changes every field of that name and returns *this so calls chain; an unknown name changes
    // nothing. point runs again because the new string may live in a different buffer.
    Input& set(const char* name, std::string value) {
        for (size_t i = 0; i < fields_.size(); ++i)
            if (std::string(fields_[i].name) == name) texts_[i] = std::move(value);
        point();
        return *this;
    }
    // An unknown name throws, so a mistyped field name fails the test instead of comparing against
    // a default.
    const std::string& get(const char* name) const {
        for (size_t i = 0; i < fields_.size(); ++i)
            if (std::string(fields_[i].name) == name) return texts_[i];
        throw std::logic_error(name);
    }
    const R* ptr() const { return &record_; }
    const R& record() const { return record_; }

private:
    void point() {
        // The record's pointers stay valid only until the next change to texts_, which is why
        // every change is followed by this call.
        for (size_t i = 0; i < fields_.size(); ++i) record_.*(fields_[i].member) = texts_[i].data();
    }
    const std::vector<FieldSpec<R>>& fields_;
    std::vector<std::string> texts_;
    // Value-initialised, so any field missing from the table is a null pointer.
    R record_{};
};

inline Input<TComprobantePadre> padre(const std::string& tag) { return {padreFields(), tag}; }
inline Input<TComprobanteParcialidad> parcialidad(const std::string& tag) { return {parcialidadFields(), tag}; }

// Every field of a record as (name, text); a NULL field shows as "<NULL>".
template <class R>
std::vector<std::pair<std::string, std::string>> fieldsOf(const R& r, const std::vector<FieldSpec<R>>& fields) {
    std::vector<std::pair<std::string, std::string>> out;
    // A null field becomes "<NULL>", so a null pointer and an empty text compare as different.
    for (const auto& f : fields) out.emplace_back(f.name, r.*(f.member) ? r.*(f.member) : "<NULL>");
    return out;
}

// What a record read back must hold: the input's stored fields, and empty
// texts for the fields that have no column.
template <class R>
std::vector<std::pair<std::string, std::string>> expectedBack(const Input<R>& in,
                                                              const std::vector<FieldSpec<R>>& fields) {
    auto out = fieldsOf(in.record(), fields);
    // Fields without a column are not stored, so a record read back is expected to hold an empty
    // text there, not the input's text.
    for (size_t i = 0; i < fields.size(); ++i)
        if (!fields[i].column) out[i].second.clear();
    return out;
}

// Raw rows of a table (every column as text, NULL as "<NULL>"), in rowid order.
inline std::vector<std::vector<std::pair<std::string, std::string>>> rawRows(const std::filesystem::path& db,
                                                                             const std::string& table) {
    std::vector<std::vector<std::pair<std::string, std::string>>> rows;
    sqlite3* h = nullptr;
    // Read-only, so looking at a store never creates a file; the handle is closed even when the
    // open fails, as SQLite may hand one back.
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        ADD_FAILURE() << "cannot open " << db;
        return rows;
    }
    sqlite3_stmt* s = nullptr;
    // The table name is double-quoted as an identifier; rowid order is the insertion order, which
    // the tests compare against their save order.
    std::string sql = "SELECT * FROM \"" + table + "\" ORDER BY rowid";
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(h);
    } else {
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::vector<std::pair<std::string, std::string>> row;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                auto* t = sqlite3_column_text(s, i);
                row.emplace_back(sqlite3_column_name(s, i), t ? reinterpret_cast<const char*>(t) : "<NULL>");
            }
            rows.push_back(std::move(row));
        }
    }
    // Reached on the prepare failure too, where s is null, which sqlite3_finalize accepts.
    sqlite3_finalize(s);
    sqlite3_close(h);
    return rows;
}

inline std::string column(const std::vector<std::pair<std::string, std::string>>& row, const std::string& name) {
    for (const auto& [k, v] : row)
        if (k == name) return v;
    // An absent column gives a text no test value equals, so the comparison fails and shows the
    // column name.
    return "<no column " + name + ">";
}

// Runs SQL on a store file directly (to shape fixtures the library would not make).
inline void rawExec(const std::filesystem::path& db, const std::string& sql) {
    sqlite3* h = nullptr;
    // A fatal assertion here leaves only this helper, not the calling test.
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err);
    // The message is copied before sqlite3_free releases it.
    std::string why = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(h);
    // Checked after closing, so a failed statement does not leave the handle open.
    ASSERT_EQ(rc, SQLITE_OK) << why;
}

inline std::vector<std::string> filesIn(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    // The error_code form gives an empty list for a missing folder instead of throwing; entry
    // order is unspecified, so callers compare single-file lists.
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) out.push_back(e.path().filename().string());
    return out;
}

class StoreTest : public ::testing::Test {
protected:
    // As a string, so the C interface can take it through c_str().
    std::string folder() const { return dir_.path().string(); }
    std::filesystem::path file(const char* name) const { return dir_.path() / name; }

    travesa::test::TempDir dir_;
};

}  // namespace kestrom::test
