// The next folio of a series: the log's highest folio plus one, else the
// series row's folio, else 0.
#include <gtest/gtest.h>

#include "company/CompanySchema.h"
#include "company/Folios.h"
#include "support/TempProgramFolder.h"

using namespace travesa;
using namespace travesa::test;

namespace {

constexpr const char* kKey = "AAA010101AAA";

class FoliosTest : public ::testing::Test {
protected:
    TempDir dir;
    Database db{dir / "t.db"};

    void SetUp() override {
        ensureTable(db, *findTable("dbseries"), kKey, 0, 0);
        ensureTable(db, *findTable("ctr_folios"), kKey, 0, 0);
    }
    void series(const std::string& office, const std::string& serie, int64_t folio) {
        insertRow(db, *findTable("dbseries"), tableName(*findTable("dbseries"), kKey),
                  {{"sucname", office}, {"serie", serie}, {"fini", int64_t{1}},
                   {"fdin", int64_t{100}}, {"folio", folio}, {"cant", int64_t{100}},
                   {"exped", int64_t{0}}, {"tipo", int64_t{1}}});
    }
    void logged(const std::string& serie, int64_t folio) {
        insertRow(db, *findTable("ctr_folios"), tableName(*findTable("ctr_folios"), kKey),
                  {{"serie", serie}, {"folio", folio}});
    }
};

TEST_F(FoliosTest, HighestLoggedFolioWinsOverTheSeriesRow) {
    series("MATRIZ", "A", 10);
    logged("A", 7);
    logged("A", 12);
    logged("B", 40);  // another series does not count
    EXPECT_EQ(nextFolio(db, kKey, "MATRIZ", "A"), 13);
}

TEST_F(FoliosTest, SeriesRowFolioWhenNothingIsLogged) {
    series("MATRIZ", "A", 15);
    series("SUR", "B", 3);
    logged("C", 99);
    EXPECT_EQ(nextFolio(db, kKey, "MATRIZ", "A"), 15);
    EXPECT_EQ(nextFolio(db, kKey, "SUR", "B"), 3);
    // The series row belongs to its office only.
    EXPECT_EQ(nextFolio(db, kKey, "SUR", "A"), 0);
}

TEST_F(FoliosTest, ZeroWithoutRowsOrTables) {
    EXPECT_EQ(nextFolio(db, kKey, "MATRIZ", "A"), 0);
    Database empty(dir / "empty.db");
    EXPECT_EQ(nextFolio(empty, kKey, "MATRIZ", "A"), 0);
}

TEST_F(FoliosTest, ValuesNeverBecomeSql) {
    series("MATRIZ", "A", 5);
    EXPECT_EQ(nextFolio(db, kKey, "MATRIZ' OR '1'='1", "A' OR '1'='1"), 0);
    EXPECT_THROW(nextFolio(db, "X\"; DROP TABLE t; --", "MATRIZ", "A"), CompanyKeyError);
}

TEST_F(FoliosTest, LogEntryBeforeARangeStartsIt) {
    // A range 1-100 was registered (log 0), folios 1..3 issued, then the
    // series was deleted and registered again from 1: the log keeps 3.
    series("MATRIZ", "A", 1);
    for (int64_t f : {0, 1, 2, 3, 0}) logged("A", f);
    EXPECT_EQ(nextFolio(db, kKey, "MATRIZ", "A"), 4);
}

}  // namespace
