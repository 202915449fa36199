/*
 * Implements the store's access classes over SQLite files. Each operation resolves its file, opens
 * its own connection with the FOLD collation and runs one statement or one transaction. The file
 * closes when the Database leaves scope. Reads go through readList and readFirst and writes
 * through insertRecord, with SQL built from the field tables in Records.cpp. A store file that
 * does not exist is no error: reads give empty results and writes give Skipped. Creation either
 * makes a new file with all its tables or adds one table to a file.
 */
#include "StoreDB.h"

#include <system_error>

namespace fs = std::filesystem;

namespace kestrom {

namespace {

// A cliente row points at its direccion row through idDireccion.
constexpr const char* kCreateCliente =
    "CREATE TABLE cliente ("
    "idCliente INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
    "rfc CHAR NOT NULL, nombre CHAR, idDireccion INTEGER)";

// pais, codigoPostal and telefono are NOT NULL, so every insert must bind a text for each of them.
constexpr const char* kCreateDireccion =
    "CREATE TABLE direccion ("
    "idDireccion INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
    "calle CHAR, noExterior CHAR, noInterior CHAR, colonia CHAR, referencia CHAR, "
    "localidad CHAR, municipio CHAR, estado CHAR, pais CHAR NOT NULL, "
    "codigoPostal CHAR NOT NULL, telefono CHAR NOT NULL, mail CHAR)";

// Column names must match the non-null entries of kComprobante, from which selectSql and insertSql
// are built.
constexpr const char* kCreateComprobante =
    "CREATE TABLE comprobante ("
    "idComprobante INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
    "nombreSucursal CHAR, serie CHAR, folio CHAR, fecha CHAR, noAprobacion CHAR, "
    "anoAprobacion CHAR, total CHAR, estado CHAR, tipoComprobante CHAR, fechaPago CHAR, "
    "rfcReceptor CHAR, nombreReceptor CHAR, formaPago CHAR, noCertificado CHAR, "
    "subtotal CHAR, descuento CHAR, motivoDescuento CHAR, tipoCambio CHAR, moneda CHAR, "
    "metodoPago CHAR, lugarExpedicion CHAR, numCtaPago CHAR, uuid CHAR)";

// The parent and instalment tables are added by createTable rather than made with a new file.
constexpr const char* kCreatePadre =
    "CREATE TABLE comprobantePadre ("
    "idComprobantePadre INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
    "nParcialidad CHAR, total CHAR, fecha CHAR, serie CHAR, folio CHAR, uuid CHAR)";

constexpr const char* kCreateParcialidad =
    "CREATE TABLE comprobanteParcialidad ("
    "idComprobanteParcialidad INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
    "uuidComprobantePadre CHAR, seriePadre CHAR, folioPadre CHAR, "
    "uuidComprobanteParcialidad CHAR, serieParcialidad CHAR, folioParcialidad CHAR, "
    "xParcialidad CHAR, totalParcialidad CHAR)";

constexpr const char* kComprobanteTable = "comprobante";
constexpr const char* kPadreTable = "comprobantePadre";
constexpr const char* kParcialidadTable = "comprobanteParcialidad";

// Rows in the order they were stored.
constexpr const char* kRowOrder = " ORDER BY rowid";
// Earliest stored row; used by single-record lookups and by one list lookup.
constexpr const char* kFirstRow = " ORDER BY rowid LIMIT 1";

// Bind callback for queries without parameters.
void noBinding(Statement&) {}

// Builds a list from the rows of sql followed by rows; with no file the result is an empty list.
// The caller owns the result.
template <class R, class L, class Bind>
L* readList(const std::optional<fs::path>& file, const std::string& sql, Bind bind,
            const char* rows = kRowOrder) {
    ListBuilder<R, L> list;
    if (file) {
        Database db(*file, OpenMode::Existing);
        addFoldCollation(db);
        // rows comes after any WHERE clause, so sql must end where an ORDER BY can follow.
        Statement s = db.prepare(sql + rows);
        bind(s);
        list.addRows(s);
    }
    return list.release();
}

template <class R, class Bind>
RecordPtr<R> readFirst(const std::optional<fs::path>& file, const std::string& sql, Bind bind) {
    // The record is made before the query, so no file or no matching row gives a record of empty
    // texts.
    auto r = newRecord<R>();
    if (file) {
        Database db(*file, OpenMode::Existing);
        addFoldCollation(db);
        Statement s = db.prepare(sql + kFirstRow);
        bind(s);
        if (s.step()) fillFromRow(r.get(), s);
    }
    return r;
}

template <class R>
Outcome insertRecord(const std::optional<fs::path>& file, const char* table, const R& record) {
    // Skipped when the file is absent; the table is never created here.
    if (!file) return Outcome::Skipped;
    Database db(*file, OpenMode::Existing);
    addFoldCollation(db);
    Statement s = db.prepare(insertSql<R>(table));
    bindFields(s, &record);
    // An INSERT steps to DONE, so the result is ignored; any error throws from step.
    s.step();
    return Outcome::Done;
}

// A LIKE pattern matching the texts that begin with `prefix`, with "%", "_"
// and the escape character taken literally.
std::string prefixPattern(std::string_view prefix) {
    // For example, "A_1%" becomes "A\_1\%%": each special character is preceded by a backslash,
    // then one "%" is added.
    std::string p;
    // Room for the trailing "%"; escapes may still grow the string past this.
    p.reserve(prefix.size() + 1);
    for (char c : prefix) {
        if (c == '%' || c == '_' || c == '\\') p += '\\';
        p += c;
    }
    p += '%';
    return p;
}

}  // namespace

// ---- common ----

std::optional<fs::path> StoreDB::existingFile() const {
    fs::path f = file();
    // nullopt tells the callers the file is absent, which they report as Skipped or as an empty
    // result.
    if (!storeFileExists(f)) return std::nullopt;
    return f;
}

Outcome StoreDB::createNewFile(std::initializer_list<const char*> createSql) const {
    fs::path f = file();
    // An existing file is left as it is, so repeating the call does no harm.
    if (storeFileExists(f)) return Outcome::Skipped;
    try {
        Database db(f, OpenMode::Create);
        addFoldCollation(db);
        // The tables are written in one transaction, so they appear together.
        Transaction t(db);
        for (const char* sql : createSql) db.exec(sql);
        t.commit();
    } catch (...) {
        // A file without its tables would block every later create.
        std::error_code ec;
        // Removes the file and SQLite's side files, ignoring errors through ec, so the original
        // exception is the one rethrown.
        fs::remove(f, ec);
        for (const char* side : {"-journal", "-wal", "-shm"}) fs::remove(fs::path(f.string() + side), ec);
        throw;
    }
    return Outcome::Done;
}

Outcome StoreDB::createTable(const char* table, const char* createSql) const {
    // Create makes the file when absent, so the table can be the first thing in a new file.
    Database db(file(), OpenMode::Create);
    addFoldCollation(db);
    // Looked at before writing, so a store that may only be read still
    // answers that its table exists.
    if (hasTable(db, table)) return Outcome::Skipped;
    Transaction t(db);
    // Checked again inside the transaction, since another connection may have created the table
    // after the first check.
    if (hasTable(db, table)) return Outcome::Skipped;
    db.exec(createSql);
    t.commit();
    return Outcome::Done;
}

// ---- customers ----

Outcome TClientesDB::CrearBaseClientes() { return createNewFile({kCreateCliente, kCreateDireccion}); }

Outcome TClientesDB::saveCliente(const char* const* values) {
    auto f = existingFile();
    if (!f) return Outcome::Skipped;
    // The address columns, in the order of values[2] to values[11].
    static constexpr const char* kAddress[] = {"calle",     "noExterior", "noInterior", "colonia",
                                               "referencia", "localidad", "municipio",  "estado",
                                               "pais",      "codigoPostal"};
    Database db(*f, OpenMode::Existing);
    addFoldCollation(db);
    Transaction t(db);
    {
        Statement s = db.prepare(
            "INSERT INTO direccion (calle, noExterior, noInterior, colonia, referencia, localidad, "
            "municipio, estado, pais, codigoPostal, telefono, mail) VALUES (:calle, :noExterior, "
            ":noInterior, :colonia, :referencia, :localidad, :municipio, :estado, :pais, "
            ":codigoPostal, :telefono, :mail)");
        for (size_t i = 0; i < std::size(kAddress); ++i)
            s.bindName((std::string(":") + kAddress[i]).c_str(), arg(values[i + 2]));
        // telefono is NOT NULL but not among the values, so it is stored as an empty text, as is
        // mail.
        s.bindName(":telefono", "");
        s.bindName(":mail", "");
        s.step();
    }
    // The address just inserted, even when an identical one exists already.
    std::string idDireccion = std::to_string(db.lastInsertRowid());
    {
        Statement s = db.prepare(
            "INSERT INTO cliente (rfc, nombre, idDireccion) VALUES (:rfc, :nombre, :idDireccion)");
        s.bindName(":rfc", arg(values[0]));
        s.bindName(":nombre", arg(values[1]));
        s.bindName(":idDireccion", idDireccion);
        s.step();
    }
    // Both rows are written by this one commit.
    t.commit();
    return Outcome::Done;
}

// ---- invoice register ----

Outcome TComprobanteDB::CreateBaseComprobante() { return createNewFile({kCreateComprobante}); }

Outcome TComprobanteDB::saveComprobante(const TComprobante& comprobante) {
    return insertRecord(existingFile(), kComprobanteTable, comprobante);
}

TComprobanteList* TComprobanteDB::getComprobante() {
    return readList<TComprobante, TComprobanteList>(existingFile(), selectSql<TComprobante>(kComprobanteTable),
                                                    noBinding);
}

ComprobantePtr TComprobanteDB::getComprobanteByUUID(std::string_view uuid) {
    // uuid is compared with FOLD, so a match ignores letter case.
    return readFirst<TComprobante>(existingFile(),
                                   selectSql<TComprobante>(kComprobanteTable) + " WHERE uuid = :uuid COLLATE FOLD",
                                   [&](Statement& s) { s.bindName(":uuid", uuid); });
}

// ---- instalment parents ----

Outcome TComprobantePadreDB::CreateBaseComprobantePadre() { return createTable(kPadreTable, kCreatePadre); }

Outcome TComprobantePadreDB::saveComprobantePadre(const TComprobantePadre& padre) {
    return insertRecord(existingFile(), kPadreTable, padre);
}

TComprobantePadreList* TComprobantePadreDB::getComprobantesPadre() {
    return readList<TComprobantePadre, TComprobantePadreList>(
        existingFile(), selectSql<TComprobantePadre>(kPadreTable), noBinding);
}

ComprobantePadrePtr TComprobantePadreDB::getComprobantePadreByUuid(std::string_view uuid) {
    return readFirst<TComprobantePadre>(existingFile(),
                                        selectSql<TComprobantePadre>(kPadreTable) + " WHERE uuid = :uuid COLLATE FOLD",
                                        [&](Statement& s) { s.bindName(":uuid", uuid); });
}

TComprobantePadreList* TComprobantePadreDB::getComprobantePadreByLike(std::string_view uuidPrefix) {
    // SQLite's LIKE ignores ASCII letter case by default. ESCAPE makes each backslash added by
    // prefixPattern mark a literal character.
    return readList<TComprobantePadre, TComprobantePadreList>(
        existingFile(), selectSql<TComprobantePadre>(kPadreTable) + " WHERE uuid LIKE :uuid ESCAPE '\\'",
        [&](Statement& s) { s.bindName(":uuid", prefixPattern(uuidPrefix)); });
}

ComprobantePadrePtr TComprobantePadreDB::getComprobantePadreBySerieFolio(std::string_view serie,
                                                                         std::string_view folio) {
    return readFirst<TComprobantePadre>(
        existingFile(),
        selectSql<TComprobantePadre>(kPadreTable) + " WHERE serie = :serie COLLATE FOLD AND folio = :folio COLLATE FOLD",
        [&](Statement& s) {
            s.bindName(":serie", serie);
            s.bindName(":folio", folio);
        });
}

// ---- instalments ----

Outcome TComprobanteParcialidadDB::CreateBaseComprobanteParcialidad() {
    return createTable(kParcialidadTable, kCreateParcialidad);
}

Outcome TComprobanteParcialidadDB::saveComprobanteParcialidad(const TComprobanteParcialidad& parcialidad) {
    return insertRecord(existingFile(), kParcialidadTable, parcialidad);
}

TComprobanteParcialidadList* TComprobanteParcialidadDB::getComprobantsParcialidad() {
    return readList<TComprobanteParcialidad, TComprobanteParcialidadList>(
        existingFile(), selectSql<TComprobanteParcialidad>(kParcialidadTable), noBinding);
}

ComprobanteParcialidadPtr TComprobanteParcialidadDB::getComprobanteParcialidadByUuid(std::string_view uuid) {
    return readFirst<TComprobanteParcialidad>(
        existingFile(),
        selectSql<TComprobanteParcialidad>(kParcialidadTable) + " WHERE uuidComprobanteParcialidad = :uuid COLLATE FOLD",
        [&](Statement& s) { s.bindName(":uuid", uuid); });
}

TComprobanteParcialidadList* TComprobanteParcialidadDB::getComprobantesParcialidadByPadre(std::string_view uuidPadre) {
    // No COLLATE here, so the parent uuid must match byte for byte.
    return readList<TComprobanteParcialidad, TComprobanteParcialidadList>(
        existingFile(),
        selectSql<TComprobanteParcialidad>(kParcialidadTable) + " WHERE uuidComprobantePadre = :uuidComprobantePadre",
        [&](Statement& s) { s.bindName(":uuidComprobantePadre", uuidPadre); });
}

TComprobanteParcialidadList* TComprobanteParcialidadDB::getComprobanteParcialidadBySerieFolioPadre(
    std::string_view serie, std::string_view folio) {
    // kFirstRow limits this list to at most one instalment, the earliest stored.
    return readList<TComprobanteParcialidad, TComprobanteParcialidadList>(
        existingFile(),
        selectSql<TComprobanteParcialidad>(kParcialidadTable) +
            " WHERE seriePadre = :serie COLLATE FOLD AND folioPadre = :folio COLLATE FOLD",
        [&](Statement& s) {
            s.bindName(":serie", serie);
            s.bindName(":folio", folio);
        },
        kFirstRow);
}

}  // namespace kestrom
