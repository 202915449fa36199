// The series editor's save and the series list's deletion.
#include "company/Folios.h"
#include "core/Constants.h"
#include "settings_fixture.h"
#include "shell/SeriesSettings.h"

using namespace travesa;
using namespace travesa::shell;
using namespace travesa::test;

namespace {

class SeriesTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        addOffice("SUR", "2", stored);
    }
    std::vector<std::string> seriesRows() {
        std::vector<std::string> out;
        for (const SerieRow& r : SeriesSettings(*data, prompter).rows())
            out.push_back(r.sucname + " " + r.serie + " " + std::to_string(r.fini) + "-" +
                          std::to_string(r.fdin) + " c" + std::to_string(r.cant) + " f" +
                          std::to_string(r.folio) + " e" + std::to_string(r.exped) + " t" +
                          std::to_string(r.tipo));
        return out;
    }
    std::vector<int64_t> logOf(const std::string& serie) {
        Statement st = db().prepare("SELECT folio FROM " + data->ctrFolios.quoted() +
                                    " WHERE serie = ? ORDER BY id");
        st.bind(1, serie);
        std::vector<int64_t> out;
        while (st.step()) out.push_back(st.integer(0));
        return out;
    }
};

struct EditorCase {
    const char* name;
    std::vector<std::string> before;  // "office serie fini fdin" rows stored first
    SerieInput input;
    std::vector<MsgResult> answers;
    bool close;
    std::vector<std::string> messages;
    std::vector<std::string> rows;  // dbseries afterwards
    std::vector<int64_t> log;       // ctr_folios of series A afterwards
};

class SeriesEditor : public SeriesTest, public ::testing::WithParamInterface<EditorCase> {};

TEST_P(SeriesEditor, Save) {
    const EditorCase& c = GetParam();
    for (const std::string& b : c.before) {
        char office[16], serie[16];
        long long fini = 0, fdin = 0;
        ASSERT_EQ(std::sscanf(b.c_str(), "%15s %15s %lld %lld", office, serie, &fini, &fdin), 4);
        addSerie(office, serie, fini, fdin);
    }
    for (MsgResult a : c.answers) prompter.answers.push_back(a);
    const SerieSave r = SeriesSettings(*data, prompter).save(c.input);
    EXPECT_EQ(r.close, c.close);
    std::vector<std::string> texts;
    for (const auto& s : prompter.shown) {
        texts.push_back(s.text);
        EXPECT_EQ(s.caption, std::string(TituloSistema) + " Mis Series y Folios");
    }
    EXPECT_EQ(texts, c.messages);
    EXPECT_EQ(seriesRows(), c.rows);
    EXPECT_EQ(logOf("A"), c.log);
}

SerieInput in(std::optional<std::string> office, std::string serie, std::string ini,
              std::string fin, int tipo = 0) {
    return {std::move(office), std::move(serie), std::move(ini), std::move(fin), tipo};
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, SeriesEditor,
    ::testing::Values(
        EditorCase{"New", {}, in("MATRIZ", " a ", "1", "100", 1), {}, true, {},
                   {"MATRIZ A 1-100 c100 f1 e0 t2"}, {0}},
        EditorCase{"LowerCaseIsTheSameSeries", {"MATRIZ A 1 100"}, in("MATRIZ", "a", "101", "200"),
                   {MsgResult::Yes}, true, {kMsgSerieExiste},
                   {"MATRIZ A 101-200 c100 f101 e0 t1"}, {100}},
        EditorCase{"OneFolioRange", {}, in(" MATRIZ ", "A", "1", "1", 2), {}, true, {},
                   {"MATRIZ A 1-1 c1 f1 e0 t3"}, {0}},
        EditorCase{"InvertedRange", {}, in("MATRIZ", "A", "5", "4"), {}, false,
                   {kMsgRangoInvertido}, {}, {}},
        EditorCase{"AnotherOfficesSeries", {"SUR A 1 100"}, in("MATRIZ", "A", "101", "200"), {}, true,
                   {kMsgSerieAjena}, {"SUR A 1-100 c100 f1 e0 t1"}, {}},
        EditorCase{"RangeMovedPastTheStoredEnd", {"MATRIZ A 1 100"}, in("MATRIZ", "A", "50", "200"),
                   {MsgResult::Yes}, true, {kMsgSerieExiste, kMsgRangoMenor},
                   {"MATRIZ A 1-100 c100 f1 e0 t1"}, {}},
        EditorCase{"ChangeAnsweredNo", {"MATRIZ A 1 100"}, in("MATRIZ", "A", "101", "200"),
                   {MsgResult::No}, true, {kMsgSerieExiste}, {"MATRIZ A 1-100 c100 f1 e0 t1"}, {}},
        EditorCase{"NoOffice", {}, in(std::nullopt, "A", "1", "100"), {}, false, {kMsgSinOficina}, {}, {}},
        EditorCase{"FolioAbove32Bits", {}, in("MATRIZ", "A", "1", "2147483648"), {}, false,
                   {"'2147483648' no es un número entero válido"}, {}, {}},
        EditorCase{"TopFolio", {}, in("MATRIZ", "A", "2147483647", "2147483647"), {}, true, {},
                   {"MATRIZ A 2147483647-2147483647 c1 f2147483647 e0 t1"}, {2147483646}},
        EditorCase{"EmptyFolio", {}, in("MATRIZ", "A", "", "100"), {}, false,
                   {"'' no es un número entero válido"}, {}, {}}),
    [](const ::testing::TestParamInfo<EditorCase>& i) { return std::string(i.param.name); });

TEST_F(SeriesTest, CantidadIsShownEvenWhenTheSaveStops) {
    SeriesSettings s(*data, prompter);
    EXPECT_EQ(s.save(in("MATRIZ", "A", "", "10")).cantidad, 11);
    EXPECT_EQ(s.save(in("MATRIZ", "A", "5", "4")).cantidad, 0);
}

TEST_F(SeriesTest, ExpedidosSurviveAChangedRange) {
    addSerie("MATRIZ", "A", 1, 100);
    db().exec("UPDATE " + data->Series.quoted() + " SET exped = 37");
    prompter.answers = {MsgResult::Yes};
    EXPECT_TRUE(SeriesSettings(*data, prompter).save(in("MATRIZ", "A", "101", "300")).close);
    EXPECT_EQ(seriesRows(), std::vector<std::string>{"MATRIZ A 101-300 c200 f101 e37 t1"});
}

TEST_F(SeriesTest, DeletedAndAddedAgainContinuesAfterTheHighestUsedFolio) {
    SeriesSettings s(*data, prompter);
    ASSERT_TRUE(s.save(in("MATRIZ", "A", "1", "100")).close);
    EXPECT_EQ(nextFolio(*data, "MATRIZ", "A"), 1);
    for (int64_t f : {1, 2, 3})
        insertRow(db(), *data->ctrFolios.def, data->ctrFolios.name, {{"serie", "A"}, {"folio", f}});
    prompter.answers = {MsgResult::Yes};
    ASSERT_TRUE(s.remove("matriz", "a"));
    EXPECT_TRUE(s.rows().empty());
    ASSERT_TRUE(s.save(in("MATRIZ", "A", "1", "100")).close);
    EXPECT_EQ(nextFolio(*data, "MATRIZ", "A"), 4);
}

TEST_F(SeriesTest, DeleteAnsweredNoOrOfAnotherOffice) {
    addSerie("MATRIZ", "A", 1, 10);
    addSerie("MATRIZ", "A", 11, 20);  // a second row of the same series stays
    SeriesSettings s(*data, prompter);
    prompter.answers = {MsgResult::No, MsgResult::Yes, MsgResult::Yes};
    EXPECT_FALSE(s.remove("MATRIZ", "A"));
    EXPECT_FALSE(s.remove("SUR", "A"));
    EXPECT_TRUE(s.remove("MATRIZ", "A"));
    EXPECT_EQ(prompter.shown[0].text, kMsgEliminarSerie);
    EXPECT_EQ(seriesRows(), std::vector<std::string>{"MATRIZ A 11-20 c10 f11 e0 t1"});
}

TEST_F(SeriesTest, SeriesLettersCompareWithAccentsAndEnye) {
    SeriesSettings s(*data, prompter);
    ASSERT_TRUE(s.save(in("MATRIZ", "ñ", "1", "10")).close);
    EXPECT_TRUE(s.save(in("SUR", "Ñ", "11", "20")).close);
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{kMsgSerieAjena});
    EXPECT_EQ(seriesRows(), std::vector<std::string>{"MATRIZ Ñ 1-10 c10 f1 e0 t1"});
}

TEST_F(SeriesTest, OfficesListAndStartingEntry) {
    SeriesSettings s(*data, prompter);
    EXPECT_EQ(s.offices(), (std::vector<std::string>{"MATRIZ", "SUR"}));
    EXPECT_EQ(SeriesSettings::startingOffice({"SUR", "MATRIZ"}), 1);
    EXPECT_EQ(SeriesSettings::startingOffice({"SUR"}), 0);
    EXPECT_EQ(SeriesSettings::startingOffice({}), -1);
    EXPECT_EQ(tipoTexto(2), "Egreso");
    EXPECT_EQ(tipoTexto(7), "");
}

TEST(ParseFolio, SignedThirtyTwoBitWholeNumbers) {
    EXPECT_EQ(parseFolio("0"), 0);
    EXPECT_EQ(parseFolio("0000000012"), 12);
    EXPECT_EQ(parseFolio("2147483647"), 2147483647);
    for (const char* bad : {"", "2147483648", "00000000001", "12a", "-1", " 1"})
        EXPECT_EQ(parseFolio(bad), std::nullopt) << bad;
}

}  // namespace
