// Instalment parents and instalments in parcialidades.db, through the public
// interface of the built library.
#include "StoreFixture.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kestrom::test {
namespace {

using kestrom::Owned;

// Passed as the rfc argument of every call.
constexpr const char* kRfc = "AAA010101AAA";

class InstalmentStore : public StoreTest {
protected:
    // Both tables exist in dir_ before any test body runs; a failed assertion here stops the test.
    void SetUp() override {
        ASSERT_EQ(createTableComprobantePadre(kRfc, folder().c_str()), KESTROM_OK) << kestromLastError();
        ASSERT_EQ(createTableComprobanteParcialidad(kRfc, folder().c_str()), KESTROM_OK) << kestromLastError();
    }
    void save(const Input<TComprobantePadre>& p) {
        ASSERT_EQ(saveComprobantePadre(kRfc, folder().c_str(), p.ptr()), KESTROM_OK) << kestromLastError();
    }
    void save(const Input<TComprobanteParcialidad>& p) {
        ASSERT_EQ(saveComprobanteParcialidad(kRfc, folder().c_str(), p.ptr()), KESTROM_OK) << kestromLastError();
    }
    // EXPECT instead of ASSERT because gtest's fatal assertions need a void function.
    Owned<TComprobantePadreList> padres() {
        Owned<TComprobantePadreList> l(getComprobantesPadre(kRfc, folder().c_str()));
        EXPECT_TRUE(l) << kestromLastError();
        return l;
    }
    Owned<TComprobanteParcialidadList> byPadre(const std::string& uuid) {
        Owned<TComprobanteParcialidadList> l(getComprobantesParcialidadByPadre(kRfc, folder().c_str(), uuid.c_str()));
        EXPECT_TRUE(l) << kestromLastError();
        return l;
    }
};

TEST_F(InstalmentStore, CreatingMakesOneFileWithBothTablesInEitherOrder) {
    // A separate folder, since SetUp already made the file in dir_; the instalment table is
    // created first here, the parent table second.
    travesa::test::TempDir other;
    const std::string path = other.path().string();
    ASSERT_EQ(createTableComprobanteParcialidad(kRfc, path.c_str()), KESTROM_OK) << kestromLastError();
    EXPECT_EQ(filesIn(other.path()), std::vector<std::string>{"parcialidades.db"});
    ASSERT_EQ(createTableComprobantePadre(kRfc, path.c_str()), KESTROM_OK) << kestromLastError();
    EXPECT_EQ(filesIn(other.path()), std::vector<std::string>{"parcialidades.db"});
    EXPECT_EQ(rawRows(other.path() / "parcialidades.db", "comprobantePadre").size(), 0u);
    EXPECT_EQ(rawRows(other.path() / "parcialidades.db", "comprobanteParcialidad").size(), 0u);
}

TEST_F(InstalmentStore, CreatingTwiceKeepsTheTablesAndTheirRows) {
    save(padre("1"));
    save(parcialidad("1"));
    // The main program creates both tables on every company opening.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(createTableComprobantePadre(kRfc, folder().c_str()), KESTROM_SKIPPED);
        EXPECT_STREQ(kestromLastError(), "");
        EXPECT_EQ(createTableComprobanteParcialidad(kRfc, folder().c_str()), KESTROM_SKIPPED);
        EXPECT_STREQ(kestromLastError(), "");
    }
    EXPECT_EQ(padres()->count, 1);
    Owned<TComprobanteParcialidadList> all(getComprobantesParcialidad(kRfc, folder().c_str()));
    ASSERT_TRUE(all);
    EXPECT_EQ(all->count, 1);
}

TEST_F(InstalmentStore, CreatingInAMissingOrUnnamedFolderFailsWithAReason) {
    const std::string missing = (dir_.path() / "no" / "such").string();
    // A nested folder that does not exist, an empty text and a null pointer; all three fail for
    // both tables.
    for (const char* appPath : {missing.c_str(), "", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(appPath ? appPath : "<NULL>");
        EXPECT_EQ(createTableComprobantePadre(kRfc, appPath), KESTROM_FAILED);
        EXPECT_STRNE(kestromLastError(), "");
        EXPECT_EQ(createTableComprobanteParcialidad(kRfc, appPath), KESTROM_FAILED);
        EXPECT_STRNE(kestromLastError(), "");
    }
    // Creating does not make the missing parent folders.
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "no"));
}

// Each field of a saved record lands in its own column and comes back in its
// own field; a swapped column pair shows as a mismatch here.
TEST_F(InstalmentStore, RecordsRoundTripFieldByField) {
    // Tags "1" and "2" give every field of each record its own text, so a row or column mix-up
    // shows as a mismatch.
    const std::vector<Input<TComprobantePadre>> ps = {padre("1"), padre("2")};
    const std::vector<Input<TComprobanteParcialidad>> qs = {parcialidad("1"), parcialidad("2")};
    for (const auto& p : ps) save(p);
    for (const auto& q : qs) save(q);

    auto rowsP = rawRows(file("parcialidades.db"), "comprobantePadre");
    auto rowsQ = rawRows(file("parcialidades.db"), "comprobanteParcialidad");
    ASSERT_EQ(rowsP.size(), 2u);
    ASSERT_EQ(rowsQ.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // Every entry in the padre and instalment tables has a column, so column() is always given
        // a name here.
        for (const auto& f : padreFields()) EXPECT_EQ(column(rowsP[i], f.column), ps[i].get(f.name)) << f.name;
        for (const auto& f : parcialidadFields()) EXPECT_EQ(column(rowsQ[i], f.column), qs[i].get(f.name)) << f.name;
    }

    auto listP = padres();
    ASSERT_EQ(listP->count, 2);
    Owned<TComprobanteParcialidadList> listQ(getComprobantesParcialidad(kRfc, folder().c_str()));
    ASSERT_TRUE(listQ);
    ASSERT_EQ(listQ->count, 2);
    for (int i = 0; i < 2; ++i) {
        // The lists come back in save order, and fields are compared by name against what the
        // input would store.
        EXPECT_EQ(fieldsOf(*listP->items[i], padreFields()), expectedBack(ps[i], padreFields()));
        EXPECT_EQ(fieldsOf(*listQ->items[i], parcialidadFields()), expectedBack(qs[i], parcialidadFields()));
    }

    // The second record is looked up, so a lookup that just returns the first row fails.
    Owned<TComprobantePadre> p(getComprobantePadreByUUID(kRfc, folder().c_str(), ps[1].get("uuid").c_str()));
    ASSERT_TRUE(p);
    EXPECT_EQ(fieldsOf(*p, padreFields()), expectedBack(ps[1], padreFields()));
    Owned<TComprobanteParcialidad> q(
        getComprobanteParcialidadByUUID(kRfc, folder().c_str(), qs[1].get("uuidComprobanteParcialidad").c_str()));
    ASSERT_TRUE(q);
    EXPECT_EQ(fieldsOf(*q, parcialidadFields()), expectedBack(qs[1], parcialidadFields()));
}

TEST_F(InstalmentStore, NullFieldsAreStoredAsEmptyTexts) {
    // Every field but uuid is a null pointer.
    TComprobantePadre p{};
    p.uuid = const_cast<char*>("U-NULLS");
    // Saved first, so the record of null fields is rows[1] below.
    save(Input<TComprobantePadre>(padre("x")));  // a neighbour row
    ASSERT_EQ(saveComprobantePadre(kRfc, folder().c_str(), &p), KESTROM_OK) << kestromLastError();
    Owned<TComprobantePadre> back(getComprobantePadreByUUID(kRfc, folder().c_str(), "U-NULLS"));
    ASSERT_TRUE(back);
    // fieldsOf would show "<NULL>" for a null pointer, so this checks the read gives empty texts.
    for (const auto& [name, value] : fieldsOf(*back, padreFields()))
        EXPECT_EQ(value, name == "uuid" ? "U-NULLS" : "") << name;
    auto rows = rawRows(file("parcialidades.db"), "comprobantePadre");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(column(rows[1], "total"), "");  // an empty text, not NULL
}

// The same UUID in upper and lower case for the case tests below.
const char* const kUpperUuid = "6F1A2B3C-4D5E-4F60-8A9B-0C1D2E3F4A5B";
const char* const kLowerUuid = "6f1a2b3c-4d5e-4f60-8a9b-0c1d2e3f4a5b";

struct LookupCase {
    const char* stored;
    const char* asked;
    bool found;
};

// Single-record lookups ignore letter case, including the Spanish letters.
TEST_F(InstalmentStore, SingleLookupsIgnoreLetterCase) {
    const std::vector<LookupCase> cases = {
        {kUpperUuid, kUpperUuid, true},
        {kUpperUuid, kLowerUuid, true},
        {kLowerUuid, kUpperUuid, true},
        {"ÑANDÚ", "ñandú", true},
        {kUpperUuid, "6F1A2B3C", false},
        {kUpperUuid, "", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.asked);
        // A new folder per case, so rows of an earlier case cannot match.
        travesa::test::TempDir d;
        const std::string path = d.path().string();
        ASSERT_EQ(createTableComprobantePadre(kRfc, path.c_str()), KESTROM_OK);
        ASSERT_EQ(createTableComprobanteParcialidad(kRfc, path.c_str()), KESTROM_OK);
        // The one stored text goes into uuid, serie and folio, so the asked text drives all four
        // lookups.
        auto p = padre(std::to_string(++n)).set("uuid", c.stored).set("serie", c.stored).set("folio", c.stored);
        auto q = parcialidad(std::to_string(n))
                     .set("uuidComprobanteParcialidad", c.stored)
                     .set("seriePadre", c.stored)
                     .set("folioPadre", c.stored);
        ASSERT_EQ(saveComprobantePadre(kRfc, path.c_str(), p.ptr()), KESTROM_OK);
        ASSERT_EQ(saveComprobanteParcialidad(kRfc, path.c_str(), q.ptr()), KESTROM_OK);

        // With no match a single lookup still returns a record, whose total is empty; the
        // serie/folio list instead has zero items.
        const std::string wantP = c.found ? p.get("total") : "";
        const std::string wantQ = c.found ? q.get("totalParcialidad") : "";
        Owned<TComprobantePadre> byUuid(getComprobantePadreByUUID(kRfc, path.c_str(), c.asked));
        ASSERT_TRUE(byUuid);
        EXPECT_EQ(std::string(byUuid->total), wantP);
        Owned<TComprobantePadre> bySerie(getComprobantePadreBySerieFolio(kRfc, path.c_str(), c.asked, c.asked));
        ASSERT_TRUE(bySerie);
        EXPECT_EQ(std::string(bySerie->total), wantP);
        Owned<TComprobanteParcialidad> qByUuid(getComprobanteParcialidadByUUID(kRfc, path.c_str(), c.asked));
        ASSERT_TRUE(qByUuid);
        EXPECT_EQ(std::string(qByUuid->totalParcialidad), wantQ);
        Owned<TComprobanteParcialidadList> qBySerie(
            getComprobanteParcialidadBySerieFolioPadre(kRfc, path.c_str(), c.asked, c.asked));
        ASSERT_TRUE(qBySerie);
        ASSERT_EQ(qBySerie->count, c.found ? 1 : 0);
        if (c.found) EXPECT_EQ(std::string(qBySerie->items[0]->totalParcialidad), wantQ);
    }
}

TEST_F(InstalmentStore, SerieAndFolioMustBothMatch) {
    // Serie "A" with folio "20" crosses two rows and matches neither.
    save(padre("1").set("serie", "A").set("folio", "10"));
    save(padre("2").set("serie", "B").set("folio", "20"));
    Owned<TComprobantePadre> crossed(getComprobantePadreBySerieFolio(kRfc, folder().c_str(), "A", "20"));
    ASSERT_TRUE(crossed);
    // No match gives a record with empty texts, not a null pointer.
    EXPECT_STREQ(crossed->uuid, "");
    // "b" finds serie "B", and the padre("2") tag makes its uuid "uuid-2-ñ".
    Owned<TComprobantePadre> b(getComprobantePadreBySerieFolio(kRfc, folder().c_str(), "b", "20"));
    ASSERT_TRUE(b);
    EXPECT_EQ(std::string(b->uuid), "uuid-2-ñ");
}

// The instalment form proposes the count of stored instalments plus one, so
// the list by parent must match the parent's UUID exactly.
TEST_F(InstalmentStore, InstalmentsOfAParentMatchItsUuidExactly) {
    // One parent with three instalments numbered 1 to 3 in xParcialidad, plus one instalment of
    // another parent.
    save(padre("1").set("uuid", kUpperUuid));
    for (int i = 1; i <= 3; ++i)
        save(parcialidad(std::to_string(i)).set("uuidComprobantePadre", kUpperUuid).set("xParcialidad", std::to_string(i)));
    save(parcialidad("other").set("uuidComprobantePadre", "FFFFFFFF-0000-4000-8000-000000000000"));

    auto list = byPadre(kUpperUuid);
    ASSERT_EQ(list->count, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(std::string(list->items[i]->xParcialidad), std::to_string(i + 1));
    // The lower-case UUID finds no instalments, while the single parent lookup just after finds
    // the parent with it: the list by parent is case-sensitive, the single lookup is not.
    EXPECT_EQ(byPadre(kLowerUuid)->count, 0);
    EXPECT_EQ(byPadre("")->count, 0);

    Owned<TComprobantePadre> parent(getComprobantePadreByUUID(kRfc, folder().c_str(), kLowerUuid));
    ASSERT_TRUE(parent);
    EXPECT_STREQ(parent->uuid, kUpperUuid);
}

TEST_F(InstalmentStore, SerieFolioOfAParentGivesOnlyItsFirstInstalment) {
    // Two instalments with the same parent serie and folio; the lower-case "a" still matches "A".
    save(parcialidad("1").set("seriePadre", "A").set("folioPadre", "7"));
    save(parcialidad("2").set("seriePadre", "A").set("folioPadre", "7"));
    Owned<TComprobanteParcialidadList> l(getComprobanteParcialidadBySerieFolioPadre(kRfc, folder().c_str(), "a", "7"));
    ASSERT_TRUE(l);
    ASSERT_EQ(l->count, 1);
    // Only the first one saved, tag "1", comes back.
    EXPECT_EQ(std::string(l->items[0]->serieParcialidad), "serieParcialidad-1-ñ");
}

struct PrefixCase {
    const char* prefix;
    std::vector<std::string> uuids;  // found, in row order
};

TEST_F(InstalmentStore, PrefixLookupTakesTheTextLiterally) {
    // The stored UUIDs hold LIKE wildcards, a quote and a backslash; each record's tag is its own
    // UUID.
    for (const char* u : {"ABC-1", "abd-2", "A%C-3", "A_C-4", "X'Y-5", "A\\C-6"}) save(padre(u).set("uuid", u));
    const std::vector<PrefixCase> cases = {
        {"", {"ABC-1", "abd-2", "A%C-3", "A_C-4", "X'Y-5", "A\\C-6"}},
        {"ab", {"ABC-1", "abd-2"}},
        {"ABC", {"ABC-1"}},
        {"A%", {"A%C-3"}},
        {"A_", {"A_C-4"}},
        {"%", {}},
        {"_", {}},
        {"X'", {"X'Y-5"}},
        {"A\\", {"A\\C-6"}},
        {"' OR '1'='1", {}},
        {"ZZZ", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        Owned<TComprobantePadreList> l(getComprobantesPadreByLike(kRfc, folder().c_str(), c.prefix));
        ASSERT_TRUE(l) << kestromLastError();
        std::vector<std::string> got;
        for (int i = 0; i < l->count; ++i) got.emplace_back(l->items[i]->uuid);
        EXPECT_EQ(got, c.uuids);
    }
}

// Quotes, wildcards and SQL fragments in lookup values are plain texts: they
// find their own row and nothing else, and leave the tables intact.
TEST_F(InstalmentStore, QuotesAndWildcardsInLookupValuesArePlainText) {
    // Quotes, double quotes, wildcards and statement text, each used as uuid, serie and folio of
    // one padre and as the lookup fields of one instalment.
    const std::vector<std::string> values = {"O'Brien", "50%", "%", "a_b", "\"x\"", "x'; DROP TABLE comprobantePadre; --",
                                             "' OR '1'='1"};
    int n = 0;
    for (const auto& v : values) {
        ++n;
        save(padre(std::to_string(n)).set("uuid", v).set("serie", v).set("folio", v));
        save(parcialidad(std::to_string(n)).set("uuidComprobantePadre", v).set("uuidComprobanteParcialidad", v)
                 .set("seriePadre", v).set("folioPadre", v));
    }
    // An extra padre whose uuid "50" is what "50%" would find if taken as a pattern, so a lookup
    // that did not match literally would return this row too.
    save(padre("plain").set("uuid", "50").set("serie", "ab").set("folio", "ab"));
    n = 0;
    for (const auto& v : values) {
        SCOPED_TRACE(v);
        const std::string tag = std::to_string(++n);
        Owned<TComprobantePadre> p(getComprobantePadreByUUID(kRfc, folder().c_str(), v.c_str()));
        ASSERT_TRUE(p) << kestromLastError();
        // The total shows which row was found: value n was saved with tag n.
        EXPECT_EQ(std::string(p->total), "total-" + tag + "-ñ");
        Owned<TComprobantePadre> s(getComprobantePadreBySerieFolio(kRfc, folder().c_str(), v.c_str(), v.c_str()));
        ASSERT_TRUE(s);
        EXPECT_EQ(std::string(s->total), "total-" + tag + "-ñ");
        auto l = byPadre(v);
        ASSERT_EQ(l->count, 1);
        EXPECT_EQ(std::string(l->items[0]->totalParcialidad), "totalParcialidad-" + tag + "-ñ");
        Owned<TComprobanteParcialidad> q(getComprobanteParcialidadByUUID(kRfc, folder().c_str(), v.c_str()));
        ASSERT_TRUE(q);
        EXPECT_EQ(std::string(q->totalParcialidad), "totalParcialidad-" + tag + "-ñ");
    }
    // All seven rows and the extra one remain, so the DROP TABLE text ran as data.
    EXPECT_EQ(padres()->count, static_cast<int>(values.size()) + 1);
}

TEST_F(InstalmentStore, AFileWithoutTheTableFailsTheReadWithAReason) {
    travesa::test::TempDir d;
    // A valid SQLite file that has only an unrelated table.
    rawExec(d.path() / "parcialidades.db", "CREATE TABLE other (x)");
    const std::string path = d.path().string();
    EXPECT_EQ(getComprobantePadreByUUID(kRfc, path.c_str(), "x"), nullptr);
    // The error text names the missing table.
    EXPECT_NE(std::string(kestromLastError()).find("comprobantePadre"), std::string::npos) << kestromLastError();
    EXPECT_EQ(getComprobantesParcialidadByPadre(kRfc, path.c_str(), "x"), nullptr);
    EXPECT_NE(std::string(kestromLastError()).find("comprobanteParcialidad"), std::string::npos);
    // Saving into such a file fails as well.
    EXPECT_EQ(saveComprobantePadre(kRfc, path.c_str(), padre("1").ptr()), KESTROM_FAILED);
    // A later call that works clears the reason.
    Owned<TComprobantePadreList> fine(getComprobantesPadre(kRfc, folder().c_str()));
    ASSERT_TRUE(fine);
    EXPECT_STREQ(kestromLastError(), "");
}

TEST_F(InstalmentStore, AFileThatIsNoDatabaseFailsAndStaysAsItWas) {
    travesa::test::TempDir d;
    // Plain text long enough that SQLite rejects it as not a database.
    const std::string junk = "this is not a database file, but it is long enough to look like one......";
    {
        std::ofstream(d.path() / "parcialidades.db") << junk;
    }
    const std::string path = d.path().string();
    EXPECT_EQ(createTableComprobantePadre(kRfc, path.c_str()), KESTROM_FAILED);
    EXPECT_STRNE(kestromLastError(), "");
    EXPECT_EQ(getComprobantesPadre(kRfc, path.c_str()), nullptr);
    EXPECT_EQ(saveComprobanteParcialidad(kRfc, path.c_str(), parcialidad("1").ptr()), KESTROM_FAILED);
    std::ifstream in(d.path() / "parcialidades.db");
    std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The failed create, read and save leave the file byte for byte as it was.
    EXPECT_EQ(back, junk);
}

TEST_F(InstalmentStore, SavingNoRecordFails) {
    // A null record fails with a reason for both kinds of record.
    EXPECT_EQ(saveComprobantePadre(kRfc, folder().c_str(), nullptr), KESTROM_FAILED);
    EXPECT_STRNE(kestromLastError(), "");
    EXPECT_EQ(saveComprobanteParcialidad(kRfc, folder().c_str(), nullptr), KESTROM_FAILED);
    // No row is stored after the two failed saves.
    EXPECT_EQ(padres()->count, 0);
}

}  // namespace
}  // namespace kestrom::test
