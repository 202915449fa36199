// Customers in clientes.db and the invoice register in comprobante.db,
// through the public interface of the built library.
#include "StoreFixture.h"

#include <fstream>
#include <string>
#include <vector>

namespace kestrom::test {
namespace {

using kestrom::Owned;

// Tests the customer store (clientes.db, with its cliente and direccion tables) and the invoice
// register (comprobante.db) by calling the exported functions and then reading the database files
// directly with rawRows to see what landed in each column. Each fixture's SetUp creates its store
// in the StoreTest folder, so every test body starts from an empty store that already exists.
// Records are built from a field spec and a tag. Results are held in Owned and compared against
// the same spec.
constexpr const char* kServer = "localhost";
constexpr const char* kRfc = "AAA010101AAA";

// Builds a full invoice record whose texts all come from the tag, then sets the fixed server and
// RFC and the given folder. saveComprobante takes its folder only from the record's AppPath, so
// this is how a test chooses where the row is written.
Input<TComprobante> comprobante(const std::string& tag, const std::string& appPath) {
    Input<TComprobante> c(comprobanteFields(), tag);
    c.set("Server", kServer).set("Rfc", kRfc).set("AppPath", appPath);
    return c;
}

class InvoiceRegister : public StoreTest {
protected:
    // A fatal failure in SetUp keeps gtest from running the test body, so no test runs against a
    // store that was never created.
    void SetUp() override {
        ASSERT_EQ(createTableComprobante(kServer, kRfc, folder().c_str()), KESTROM_OK) << kestromLastError();
    }
    void save(const Input<TComprobante>& c) {
        ASSERT_EQ(saveComprobante(c.ptr()), KESTROM_OK) << kestromLastError();
    }
    // Uses EXPECT rather than ASSERT, so the caller still gets the Owned back, possibly empty, and
    // can make its own check, as ASSERT_TRUE(r) does in the lookup test.
    Owned<TComprobante> byUuid(const std::string& uuid) {
        Owned<TComprobante> c(getComprobanteByUUID(kServer, kRfc, folder().c_str(), uuid.c_str()));
        EXPECT_TRUE(c) << kestromLastError();
        return c;
    }
};

// Every stored field goes to its own column (several have other names than
// their fields) and comes back in its own field; credito and the three
// location texts are not stored and come back empty.
TEST_F(InvoiceRegister, RecordsRoundTripFieldByField) {
    // Tags 1 and 2 give the two records different texts in every field, so a row matched to the
    // wrong record shows up as a mismatch.
    const std::vector<Input<TComprobante>> cs = {comprobante("1", folder()), comprobante("2", folder())};
    for (const auto& c : cs) save(c);

    // Rows are read straight from the file rather than through the library, and are compared in
    // save order: rows[0] with cs[0].
    auto rows = rawRows(file("comprobante.db"), "comprobante");
    ASSERT_EQ(rows.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(rows[i].size(), 24u);  // idComprobante and 23 texts
        // Fields whose spec has no column are not stored, so only those with a column are checked
        // against the table.
        for (const auto& f : comprobanteFields())
            if (f.column) EXPECT_EQ(column(rows[i], f.column), cs[i].get(f.name)) << f.name;
    }

    // The index-by-index comparison below relies on getComprobantes returning the rows in the
    // order they were saved.
    Owned<TComprobanteList> all(getComprobantes(kServer, kRfc, folder().c_str()));
    ASSERT_TRUE(all) << kestromLastError();
    ASSERT_EQ(all->count, 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(fieldsOf(*all->items[i], comprobanteFields()), expectedBack(cs[i], comprobanteFields()));

    // Asks for the second record, so a lookup that just returned the first row would fail here.
    auto one = byUuid(cs[1].get("uuid"));
    EXPECT_EQ(fieldsOf(*one, comprobanteFields()), expectedBack(cs[1], comprobanteFields()));
}

// SetUp also left an empty register in the fixture's folder, so the final zero count shows the
// save followed the record's AppPath.
TEST_F(InvoiceRegister, ARecordIsStoredInTheFolderItNames) {
    travesa::test::TempDir elsewhere;
    // The other folder needs its own table first, because a save into a folder without
    // comprobante.db is reported as skipped rather than stored.
    ASSERT_EQ(createTableComprobante(kServer, kRfc, elsewhere.path().string().c_str()), KESTROM_OK);
    save(comprobante("1", elsewhere.path().string()));
    EXPECT_EQ(rawRows(elsewhere.path() / "comprobante.db", "comprobante").size(), 1u);
    EXPECT_EQ(rawRows(file("comprobante.db"), "comprobante").size(), 0u);
}

// Three rows: one distinct UUID, then one UUID in upper case and in lower case. Asking in either
// case returns folio-1, the earlier row, so matching ignores case and the first saved match wins.
// "other" finds the row saved as OTHER.
TEST_F(InvoiceRegister, LookupByUuidIgnoresLetterCaseAndTakesTheFirstRow) {
    const std::string upper = "6F1A2B3C-4D5E-4F60-8A9B-0C1D2E3F4A5B";
    const std::string lower = "6f1a2b3c-4d5e-4f60-8a9b-0c1d2e3f4a5b";
    save(comprobante("0", folder()).set("uuid", "OTHER"));
    save(comprobante("1", folder()).set("uuid", upper));
    save(comprobante("2", folder()).set("uuid", lower));
    struct Case {
        std::string asked;
        std::string folio;  // "" when nothing matches
    };
    // A prefix, a % wildcard and a quoted SQL fragment must each match nothing. The lookup is
    // therefore an exact whole-value comparison: no prefix or pattern match, and quotes are taken
    // as text.
    const std::vector<Case> cases = {
        {upper, "folio-1-ñ"}, {lower, "folio-1-ñ"}, {"other", "folio-0-ñ"},
        {"6F1A2B3C", ""},     {"%", ""},           {"' OR ''='", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        auto r = byUuid(c.asked);
        // A miss still returns a record rather than NULL, and every field of it is empty, which
        // the inner loop checks.
        ASSERT_TRUE(r);
        EXPECT_EQ(std::string(r->folio), c.folio);
        if (c.folio.empty())
            for (const auto& [name, value] : fieldsOf(*r, comprobanteFields())) EXPECT_EQ(value, "") << name;
    }
}

TEST_F(InvoiceRegister, CreatingTwiceKeepsTheRows) {
    save(comprobante("1", folder()));
    // Creating again over an existing file reports KESTROM_SKIPPED, and the row saved before
    // stays.
    EXPECT_EQ(createTableComprobante(kServer, kRfc, folder().c_str()), KESTROM_SKIPPED);
    EXPECT_EQ(rawRows(file("comprobante.db"), "comprobante").size(), 1u);
}

TEST_F(InvoiceRegister, AnExistingFileIsLeftAsItIsEvenWithoutTables) {
    travesa::test::TempDir d;
    { std::ofstream(d.path() / "comprobante.db"); }
    // A zero-byte file already counts as existing, so create skips it without adding tables. The
    // size check then confirms nothing was written.
    EXPECT_EQ(createTableComprobante(kServer, kRfc, d.path().string().c_str()), KESTROM_SKIPPED);
    EXPECT_EQ(std::filesystem::file_size(d.path() / "comprobante.db"), 0u);
    // Reading it then fails for want of the table.
    EXPECT_EQ(getComprobantes(kServer, kRfc, d.path().string().c_str()), nullptr);
    EXPECT_NE(std::string(kestromLastError()).find("comprobante"), std::string::npos);
}

TEST_F(InvoiceRegister, SavingNoRecordFails) {
    EXPECT_EQ(saveComprobante(nullptr), KESTROM_FAILED);
    EXPECT_STRNE(kestromLastError(), "");
}

// ---- customers ----

const std::vector<const char*> kClienteNames = {"rfc",      "nombre",    "calle",     "noExterior",
                                                "noInterior", "colonia", "referencia", "localidad",
                                                "municipio", "estado",    "pais",      "codigoPostal"};

// Holds twelve texts in kClienteNames order, plus a parallel array of pointers into them, which is
// the form saveCliente takes. point() must be called again after any text changes. The copy
// constructor calls it because copied pointers would still aim at the source's strings.
struct Cliente {
    explicit Cliente(const std::string& tag) {
        // Each text is name-tag-ñ: tag 1 gives rfc-1-ñ. Every column value is therefore unique to
        // its field and its customer, and carries a non-ASCII letter.
        for (const char* n : kClienteNames) texts.push_back(std::string(n) + "-" + tag + "-ñ");
        point();
    }
    Cliente(const Cliente& o) : texts(o.texts) { point(); }
    void point() {
        values.clear();
        for (const auto& t : texts) values.push_back(t.c_str());
    }
    std::vector<std::string> texts;
    std::vector<const char*> values;
};

class CustomerStore : public StoreTest {
protected:
    void SetUp() override {
        ASSERT_EQ(createDataBaseClientes(kServer, kRfc, folder().c_str()), KESTROM_OK) << kestromLastError();
    }
    // high is passed through as saveCliente's second argument, 11 by default.
    // BadArgumentsStoreNothing shows that -1, 0, 10 and 12 are refused.
    int32_t save(const Cliente& c, int32_t high = 11) {
        return saveCliente(c.values.data(), high, kServer, kRfc, folder().c_str());
    }
};

// texts 0 and 1 go to the cliente row and the other ten to its direccion row, joined by
// idDireccion. telefono and mail have no input and stay empty.
TEST_F(CustomerStore, ACustomerIsStoredWithItsOwnAddress) {
    const Cliente a("1"), b("2");
    ASSERT_EQ(save(a), KESTROM_OK) << kestromLastError();
    ASSERT_EQ(save(b), KESTROM_OK) << kestromLastError();
    auto clientes = rawRows(file("clientes.db"), "cliente");
    auto direcciones = rawRows(file("clientes.db"), "direccion");
    ASSERT_EQ(clientes.size(), 2u);
    ASSERT_EQ(direcciones.size(), 2u);
    const Cliente* saved[] = {&a, &b};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(column(clientes[i], "rfc"), saved[i]->texts[0]);
        EXPECT_EQ(column(clientes[i], "nombre"), saved[i]->texts[1]);
        EXPECT_EQ(column(clientes[i], "idDireccion"), column(direcciones[i], "idDireccion"));
        for (size_t k = 2; k < kClienteNames.size(); ++k)
            EXPECT_EQ(column(direcciones[i], kClienteNames[k]), saved[i]->texts[k]) << kClienteNames[k];
        EXPECT_EQ(column(direcciones[i], "telefono"), "");
        EXPECT_EQ(column(direcciones[i], "mail"), "");
    }
}

// b copies a with only the rfc changed, so both carry the same ten address texts. The store still
// writes a second direccion row and links b to it, so addresses are never shared between
// customers.
TEST_F(CustomerStore, IdenticalAddressesGetARowEachAndTheNewCustomerTheNewerOne) {
    Cliente a("1");
    Cliente b(a);
    b.texts[0] = "OTRO010101AAA";
    // Refreshes b.values after the text change, as Cliente requires.
    b.point();
    ASSERT_EQ(save(a), KESTROM_OK);
    ASSERT_EQ(save(b), KESTROM_OK);
    auto clientes = rawRows(file("clientes.db"), "cliente");
    auto direcciones = rawRows(file("clientes.db"), "direccion");
    ASSERT_EQ(direcciones.size(), 2u);
    ASSERT_EQ(clientes.size(), 2u);
    EXPECT_EQ(column(clientes[1], "idDireccion"), column(direcciones[1], "idDireccion"));
    EXPECT_NE(column(clientes[0], "idDireccion"), column(clientes[1], "idDireccion"));
}

TEST_F(CustomerStore, BadArgumentsStoreNothing) {
    const Cliente a("1");
    // Counts on either side of 11, plus zero and a negative, must each fail with a reason. A NULL
    // array then fails too, and both tables stay empty after all of them.
    for (int32_t high : {-1, 0, 10, 12}) {
        SCOPED_TRACE(high);
        EXPECT_EQ(save(a, high), KESTROM_FAILED);
        EXPECT_STRNE(kestromLastError(), "");
    }
    EXPECT_EQ(saveCliente(nullptr, 11, kServer, kRfc, folder().c_str()), KESTROM_FAILED);
    EXPECT_TRUE(rawRows(file("clientes.db"), "cliente").empty());
    EXPECT_TRUE(rawRows(file("clientes.db"), "direccion").empty());
}

// The address and the customer are one write: when the customer cannot be
// stored, no address is left behind without it.
TEST_F(CustomerStore, AFailedCustomerLeavesNoAddressBehind) {
    // Dropping cliente leaves direccion in place, so only the customer half of the save can fail.
    rawExec(file("clientes.db"), "DROP TABLE cliente");
    EXPECT_EQ(save(Cliente("1")), KESTROM_FAILED);
    EXPECT_NE(std::string(kestromLastError()).find("cliente"), std::string::npos) << kestromLastError();
    EXPECT_TRUE(rawRows(file("clientes.db"), "direccion").empty());
}

TEST_F(CustomerStore, CreatingTwiceKeepsTheCustomers) {
    ASSERT_EQ(save(Cliente("1")), KESTROM_OK);
    EXPECT_EQ(createDataBaseClientes(kServer, kRfc, folder().c_str()), KESTROM_SKIPPED);
    EXPECT_EQ(rawRows(file("clientes.db"), "cliente").size(), 1u);
}

TEST_F(CustomerStore, AnExistingFileIsLeftAsItIsEvenWithoutTables) {
    travesa::test::TempDir d;
    { std::ofstream(d.path() / "clientes.db"); }
    EXPECT_EQ(createDataBaseClientes(kServer, kRfc, d.path().string().c_str()), KESTROM_SKIPPED);
    EXPECT_EQ(std::filesystem::file_size(d.path() / "clientes.db"), 0u);
}

TEST_F(CustomerStore, ACreateThatFailsLeavesNoFile) {
    // dir_ is the fixture's folder. The subfolder is never made, so both creates fail, and neither
    // may create the folder itself.
    const std::string missing = (dir_.path() / "no-such-folder").string();
    EXPECT_EQ(createDataBaseClientes(kServer, kRfc, missing.c_str()), KESTROM_FAILED);
    EXPECT_STRNE(kestromLastError(), "");
    EXPECT_EQ(createTableComprobante(kServer, kRfc, missing.c_str()), KESTROM_FAILED);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace kestrom::test
