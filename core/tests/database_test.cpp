// Stored SQL text on the company database: only one statement that reads.
#include <gtest/gtest.h>

#include "core/Database.h"
#include "support/TempProgramFolder.h"

using namespace travesa;

namespace {

struct StoredCase {
    const char* name;
    const char* sql;
    bool accepted;
};

// Parameterised over StoredCase; each SQL text runs against its own fresh database file.
class PrepareReadOnly : public testing::TestWithParam<StoredCase> {};

TEST_P(PrepareReadOnly, AcceptsOneReadingStatementOnly) {
    test::TempDir dir;
    Database db(dir / "t.db");
    // One row is stored first, so an accepted read has something to step onto and a write that
    // slipped through would change the final count.
    db.exec("CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('x')");
    if (GetParam().accepted) {
        Statement st = db.prepareReadOnly(GetParam().sql);
        EXPECT_TRUE(st.step());
    } else {
        EXPECT_THROW(db.prepareReadOnly(GetParam().sql), DbError);
    }
    Statement count = db.prepare("SELECT count(*) FROM t");
    ASSERT_TRUE(count.step());
    // Rejected texts must throw DbError when prepared, before anything runs. That is why the count
    // stays 1 in both branches, where a Delete or SecondStatement case that ran would leave 0.
    EXPECT_EQ(count.integer(0), 1);  // nothing changed, nothing ran
}

// The name field becomes the test name suffix, so it must contain only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrepareReadOnly,
    testing::Values(StoredCase{"Select", "select a from t where a = 'x'", true},
                    StoredCase{"TrailingSemicolonAndComment", "select a from t; -- fin\n", true},
                    StoredCase{"Delete", "delete from t", false},
                    StoredCase{"Insert", "insert into t values ('y')", false},
                    StoredCase{"SecondStatement", "select a from t; delete from t", false},
                    StoredCase{"UpdateReturning", "update t set a = 'y' returning a", false},
                    StoredCase{"Attach", "attach database ':memory:' as m", false},
                    StoredCase{"Pragma", "pragma writable_schema = 1", false},
                    StoredCase{"Empty", "  ", false}),
    [](const testing::TestParamInfo<StoredCase>& i) { return std::string(i.param.name); });

}  // namespace
