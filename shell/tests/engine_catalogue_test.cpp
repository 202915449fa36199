// The customer catalogue's rules and table work.
#include <gtest/gtest.h>

#include "catalogue_fixture.h"
#include "shell/CustomerCatalogue.h"

using namespace travesa;
using namespace travesa::shell;
using namespace travesa::shell::clientes;
using namespace travesa::test;

namespace {

struct KeyCase {
    const char* name;
    Field field;
    const char* typed;
    const char* kept;
};

class CustomerKeyFilterTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(CustomerKeyFilterTest, KeepsOnlyTheEditsCharacters) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(keyfilter::apply(edits()[c.field].filter, c.typed), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, CustomerKeyFilterTest,
    ::testing::Values(
        KeyCase{"NameUpperCasesAndKeepsSymbols", razon, "ñandú & co. #1 {x}", "ÑAND & CO. #1 {X}"},
        KeyCase{"NameDropsTildeAndBracket", razon, "a~[b]<", "AB"},
        KeyCase{"RfcNoSpace", rfc, "abc 010101 a&1-", "ABC010101A&1"},
        KeyCase{"StreetKeepsSlashAndHyphen", direccion, "av. 5-b/2, (int)", "AV. 5-B/2, (INT"},
        KeyCase{"ExteriorWithoutComma", noe, "12,a.b", "12A.B"},
        KeyCase{"InteriorWithoutFullStopOrComma", noi, "1.2,3-a", "123-A"},
        KeyCase{"PostalCodeDigitsOnly", cp, "64a0-00", "64000"},
        KeyCase{"PlaceLettersAndSpace", loc, "san pedro 2", "SAN PEDRO "},
        KeyCase{"CountryLetters", pais, "méxico", "MXICO"},
        KeyCase{"PhoneDigits", tel, "(81) 555-1234", "815551234"},
        KeyCase{"MailLowerCased", mail, "Ana.Pérez@Mail.COM!", "ana.prez@mail.com"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CustomerRules, EditWidthsFitTheirColumns) {
    const TableDef& def = *findTable("dbclientes");
    for (const EditDef& e : edits()) {
        SCOPED_TRACE(e.edit);
        ASSERT_GT(e.maxLength, 0);
        EXPECT_LE(e.maxLength, def.field(e.column)->size);
    }
}

TEST(CustomerRules, EnteringAndLeavingEdits) {
    EXPECT_FALSE(emptiesOnEnter(razon));
    EXPECT_TRUE(emptiesOnEnter(rfc));
    EXPECT_TRUE(emptiesOnEnter(mail));
    EXPECT_EQ(textOnLeave(loc, ""), "N/A");
    EXPECT_EQ(textOnLeave(noi, ""), "N/A");
    EXPECT_EQ(textOnLeave(tel, ""), "N/A");
    EXPECT_EQ(textOnLeave(pais, ""), "MEXICO");
    EXPECT_EQ(textOnLeave(direccion, ""), "");
    EXPECT_EQ(textOnLeave(mail, "a@bcdefg.mx"), "N/A");       // 11 characters
    EXPECT_EQ(textOnLeave(mail, "ab@cdefg.mx1"), "ab@cdefg.mx1");  // 12
}

TEST(CustomerRules, ValidationLimits) {
    Values v = initialValues();
    v[razon] = "ABC";
    v[rfc] = "AAA010101AA";
    v[pais] = "MX";
    Refused r = validate(v);
    EXPECT_TRUE(r.nombre && r.rfc && r.pais);
    v[razon] = "ABCD";
    v[rfc] = "AAA010101AAA";
    v[pais] = "MEX";
    EXPECT_FALSE(validate(v).any());
    v[rfc] = "AAAA010101AAA";
    EXPECT_FALSE(validate(v).any());
    v[razon] = "ÑAÑO";  // characters, not bytes
    EXPECT_FALSE(validate(v).nombre);
}

class CustomerCatalogueTest : public CatalogueEngineTest {
protected:
    std::unique_ptr<CustomerCatalogue> cat;
    void SetUp() override {
        CatalogueEngineTest::SetUp();
        cat = std::make_unique<CustomerCatalogue>(*data, prompter);
    }
    Values customer(const std::string& name, const std::string& r) {
        Values v = initialValues();
        v[razon] = name;
        v[rfc] = r;
        return v;
    }
};

TEST_F(CustomerCatalogueTest, RefusedSaveWritesNothingButFillsPlaceholders) {
    for (auto [name, r, country] : {std::tuple{"ABC", "AAA010101AAA", "MEXICO"},
                                 std::tuple{"ABCD", "AAA010101AA", "MEXICO"},
                                 std::tuple{"ABCD", "AAA010101AAA", "MX"}}) {
        Values v = customer(name, r);
        v[pais] = country;
        v[direccion] = "";
        EXPECT_EQ(cat->save(v).saved, CustomerCatalogue::Saved::Refused);
        EXPECT_EQ(v[direccion], "N/A");
    }
    EXPECT_TRUE(rows(data->Clientes).empty());
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(CustomerCatalogueTest, SaveStoresPlaceholdersAndOverwritesTheRowOfTheRfcInAnyCase) {
    addCustomer({"VIEJO NOMBRE", "ñaa010101aaa", "X", "1", "N/A", "C", "64000", "N/A", "M", "E",
                 "MEXICO", "N/A", "N/A"});
    Values v = customer("NUEVO NOMBRE", "ÑAA010101AAA");
    v[direccion] = "";
    v[cp] = "0";
    ASSERT_EQ(cat->save(v).saved, CustomerCatalogue::Saved::Written);
    auto all = rows(data->Clientes);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0][0], "NUEVO NOMBRE");
    EXPECT_EQ(all[0][1], "ÑAA010101AAA");
    EXPECT_EQ(all[0][2], "N/A");
    EXPECT_EQ(all[0][6], "");

    Values other = customer("OTRO CLIENTE", "BBB010101BBB");
    ASSERT_EQ(cat->save(other).saved, CustomerCatalogue::Saved::Written);
    EXPECT_EQ(rows(data->Clientes).size(), 2u);
}

TEST_F(CustomerCatalogueTest, TableErrorIsShownAndReportedAsFailure) {
    db().exec("CREATE TRIGGER no_insert BEFORE INSERT ON dbclientes BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
    Values v = customer("NUEVO NOMBRE", "AAA010101AAA");
    EXPECT_EQ(cat->save(v).saved, CustomerCatalogue::Saved::Failed);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, "Travesa Clientes");
    EXPECT_EQ(prompter.shown[0].icon, MsgIcon::Error);
}

TEST_F(CustomerCatalogueTest, SearchIsAPrefixWithWildcardsAndQuotesTakenLiterally) {
    for (const char* name : {"O'BRIEN SA", "O'BRIENES", "OBRIEN", "100% NATURAL", "100 NATURAL", "A_B", "AXB"})
        addCustomer({name, std::string("R") + name, "", "", "", "", "", "", "", "", "MEXICO", "", ""});
    EXPECT_EQ(cat->searchNames("O'BRIEN"), (std::vector<std::string>{"O'BRIEN SA", "O'BRIENES"}));
    EXPECT_EQ(cat->searchNames("100%"), (std::vector<std::string>{"100% NATURAL"}));
    EXPECT_EQ(cat->searchNames("A_"), (std::vector<std::string>{"A_B"}));
    EXPECT_EQ(cat->searchNames("' OR 1=1 --"), std::vector<std::string>{});
    EXPECT_EQ(cat->searchRfcs("RO'B").size(), 2u);
}

TEST_F(CustomerCatalogueTest, LoadTakesTheFirstRowIgnoringCase) {
    addCustomer({"ñandú sa", "aaa010101aaa", "CALLE", "1", "N/A", "COL", "64000", "N/A", "MTY", "NL",
                 "MEXICO", "N/A", "n/a"});
    addCustomer({"ÑANDÚ SA", "BBB010101BBB", "OTRA", "2", "N/A", "COL", "64000", "N/A", "MTY", "NL",
                 "MEXICO", "N/A", "n/a"});
    auto byName = cat->loadByName("ÑANDÚ SA");
    ASSERT_TRUE(byName);
    EXPECT_EQ((*byName)[rfc], "aaa010101aaa");
    auto byRfc = cat->loadByRfc("BBB010101BBB");
    ASSERT_TRUE(byRfc);
    EXPECT_EQ((*byRfc)[direccion], "OTRA");
    EXPECT_FALSE(cat->loadByRfc("CCC010101CCC"));
}

TEST_F(CustomerCatalogueTest, DeleteRemovesOnlyTheRowOfTheRfc) {
    addCustomer({"UNO SA", "aaa010101aaa", "", "", "", "", "", "", "", "", "MEXICO", "", ""});
    addCustomer({"DOS SA", "BBB010101BBB", "", "", "", "", "", "", "", "", "MEXICO", "", ""});
    EXPECT_FALSE(cat->remove("ZZZ010101ZZZ"));
    EXPECT_EQ(rows(data->Clientes).size(), 2u);
    EXPECT_TRUE(cat->remove("AAA010101AAA"));
    auto all = rows(data->Clientes);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0][0], "DOS SA");
}

TEST(CustomerRules, FormStatesAfterDeleteAndClear) {
    Values cur = initialValues();
    cur[razon] = "X";
    cur[tel] = "8112345678";
    cur[mail] = "ana@mail.com";
    Values d = afterDelete(cur);
    EXPECT_EQ(d[razon], "");
    EXPECT_EQ(d[pais], "");
    EXPECT_EQ(d[noi], "N/A");
    EXPECT_EQ(d[loc], "N/A");
    EXPECT_EQ(d[tel], "8112345678");
    EXPECT_EQ(d[mail], "ana@mail.com");
    Values c = afterClear();
    EXPECT_EQ(c[cp], "");
    EXPECT_EQ(c[pais], "MEXICO");
    EXPECT_EQ(c[mail], "N/A");
    EXPECT_EQ(c[mun], "");
    Values s = afterSaveAnother();
    EXPECT_EQ(s[cp], "0");
    EXPECT_EQ(s[noe], "N/A");
    EXPECT_EQ(s[rfc], "");
}

}  // namespace
