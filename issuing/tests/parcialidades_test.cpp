// Instalment payments: the dialog's date check, the fallbacks to a single
// payment, the CFDI texts, the original date handed to the dialog, and what
// the dialog proposes from the company's instalment store.
#include <gtest/gtest.h>

#include "company/Data.h"
#include "core/Database.h"
#include "issuing/Parcialidades.h"
#include "support/TempProgramFolder.h"

using namespace travesa;

namespace {

struct DateCase {
    const char* name;
    const char* fecha;
    bool valida;
};

class FechaParcialidad : public testing::TestWithParam<DateCase> {};

TEST_P(FechaParcialidad, Check) {
    EXPECT_EQ(fechaParcialidadValida(GetParam().fecha), GetParam().valida);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FechaParcialidad,
    testing::Values(DateCase{"Initial", "2012-02-02T12:00:00", true},
                    DateCase{"YearAfter2030", "2031-01-01T00:00:00", false},
                    DateCase{"YearBefore2012", "2011-12-31T00:00:00", false},
                    DateCase{"Day31InFebruary", "2013-02-31T10:00:00", true},
                    DateCase{"EighteenCharacters", "2013-1-05T10:00:00", false},
                    DateCase{"YearNotANumber", "20AB-01-05T10:00:00", true},
                    DateCase{"BlankForT", "2013-01-05 10:00:00", false},
                    DateCase{"Month13", "2013-13-05T10:00:00", false},
                    DateCase{"Day0", "2013-01-00T10:00:00", false},
                    DateCase{"Hour24", "2013-01-05T24:00:00", false},
                    DateCase{"Minute60", "2013-01-05T10:60:00", false},
                    DateCase{"Second60", "2013-01-05T10:00:60", false},
                    DateCase{"SlashSeparator", "2013/01/05T10:00:00", false},
                    DateCase{"Empty", "", false}),
    [](const testing::TestParamInfo<DateCase>& i) { return std::string(i.param.name); });

}  // namespace

TEST(FormaPago, FallsBackToSinglePaymentWhenNumbersAreNotAboveZero) {
    DatosParcialidades d;
    EXPECT_EQ(formaPagoEfectiva(FormaPago::Parcialidades, d), FormaPago::UnaSolaExhibicion);
    d.totalParcialidades = "-2";
    EXPECT_EQ(formaPagoEfectiva(FormaPago::Parcialidades, d), FormaPago::UnaSolaExhibicion);
    d.totalParcialidades = "abc";
    EXPECT_EQ(formaPagoEfectiva(FormaPago::Parcialidades, d), FormaPago::UnaSolaExhibicion);
    d.totalParcialidades = "6";
    EXPECT_EQ(pagoCfdi(FormaPago::Parcialidades, d).formaDePago, "PARCIALIDADES 6");

    d = {};
    d.parcialidad = "0";  // instalment 0 of 3
    d.de = "3";
    d.montoOriginal = "$1,500.00";
    EXPECT_EQ(formaPagoEfectiva(FormaPago::PagoParcialidad, d), FormaPago::UnaSolaExhibicion);
    EXPECT_EQ(pagoCfdi(FormaPago::PagoParcialidad, d).formaDePago, "PAGO EN UNA SOLA EXHIBICION");
    d.parcialidad = "2";
    d.montoOriginal = "$0.00";
    EXPECT_EQ(formaPagoEfectiva(FormaPago::PagoParcialidad, d), FormaPago::UnaSolaExhibicion);
}

TEST(FormaPago, InstalmentOfAnEarlierInvoiceNamesIt) {
    DatosParcialidades d;
    d.parcialidad = "2";
    d.de = "3";
    d.montoOriginal = " $1,500.50 ";
    d.folioFiscalOrig = "6F1E2C3D-0000-4000-8000-000000000001";
    d.fechaOriginal = "2013-03-01T10:00:00";
    PagoCfdi p = pagoCfdi(FormaPago::PagoParcialidad, d);
    EXPECT_EQ(p.formaDePago, "PARCIALIDAD 2 DE 3");
    EXPECT_EQ(p.montoFolioFiscalOrig, "1500.50");
    EXPECT_EQ(p.folioFiscalOrig, d.folioFiscalOrig);
    EXPECT_EQ(p.fechaFolioFiscalOrig, "2013-03-01T10:00:00");
    EXPECT_EQ(p.serieFolioFiscalOrig, "");
    EXPECT_EQ(pagoCfdi(FormaPago::UnaSolaExhibicion, d).folioFiscalOrig, "");
}

TEST(FechaOriginal, DialogGetsTheTForm) {
    EXPECT_EQ(fechaOriginalParaDialogo("2013-03-01T10:20:30"), "2013-03-01T10:20:30");
    EXPECT_EQ(fechaOriginalParaDialogo("2013-03-01 10:20:30"), "2013-03-01T10:20:30");
    EXPECT_EQ(fechaOriginalParaDialogo("2013-03-01 10:20:30.000"), "2013-03-01T10:20:30");
    // The dialog's own check then accepts it.
    EXPECT_TRUE(fechaParcialidadValida(*fechaOriginalParaDialogo("2013-03-01 10:20:30")));
    for (const char* bad : {"", "2013-02-30T10:00:00", "ayer", "2013-03-01", "01/03/2013 10:00:00"})
        EXPECT_EQ(fechaOriginalParaDialogo(bad), std::nullopt) << bad;
}

namespace {

// A company folder whose instalment store the real store library made, with
// one parent of three agreed instalments, two of them stored.
class InstalmentStore : public testing::Test {
protected:
    static constexpr const char* kKey = "AAA010101AAA";
    static constexpr const char* kPadre = "6F1E2C3D-0000-4000-8000-00000000000A";
    test::TempProgramFolder prog;
    std::filesystem::path folder = prog / "db" / kKey;

    void SetUp() override {
        std::filesystem::create_directories(prog / "Lib");
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(std::filesystem::path(TRAVESA_PROGRAM_DIR) / "Lib/libKestrom.so",
                                   prog / "Lib/libKestrom.so");
        createInstalmentTables(kKey, folder);
    }
    Database store() { return Database(folder / "parcialidades.db"); }
    void addParent(const std::string& uuid, const std::string& total) {
        store().exec("INSERT INTO comprobantePadre (nParcialidad, total, fecha, serie, folio, uuid) "
                     "VALUES ('3', ?, '2013-03-01T10:20:30', 'A', '7', ?)",
                     {DbValue{total}, DbValue{uuid}});
    }
    void addInstalment(const std::string& parent, const std::string& n) {
        store().exec("INSERT INTO comprobanteParcialidad (uuidComprobantePadre, xParcialidad) VALUES (?, ?)",
                     {DbValue{parent}, DbValue{n}});
    }
};

}  // namespace

TEST_F(InstalmentStore, EmptyStoreListsNothingAndProposesNothing) {
    EXPECT_TRUE(padresConParcialidades(kKey, folder).empty());
    EXPECT_EQ(propuestaParcialidad(kKey, folder, kPadre), std::nullopt);
}

TEST_F(InstalmentStore, PickedParentProposesTheNextInstalment) {
    addParent(kPadre, "1500.50");
    addParent("6F1E2C3D-0000-4000-8000-00000000000B", "20.00");
    addInstalment(kPadre, "1");
    addInstalment(kPadre, "2");
    addInstalment("6F1E2C3D-0000-4000-8000-00000000000B", "1");
    EXPECT_EQ(padresConParcialidades(kKey, folder),
              (std::vector<std::string>{kPadre, "6F1E2C3D-0000-4000-8000-00000000000B"}));

    // The parent is found in any letter case; its instalments by its stored UUID.
    for (std::string picked : {std::string(kPadre), std::string("6f1e2c3d-0000-4000-8000-00000000000a")}) {
        const auto p = propuestaParcialidad(kKey, folder, picked);
        ASSERT_TRUE(p) << picked;
        EXPECT_EQ(p->folioFiscalOrig, kPadre);
        EXPECT_EQ(p->de, "3");
        EXPECT_EQ(p->montoOriginal, "1500.50");
        EXPECT_EQ(p->fechaOriginal, "2013-03-01T10:20:30");
        EXPECT_EQ(p->parcialidad, "3");
    }
    EXPECT_EQ(propuestaParcialidad(kKey, folder, "6F1E2C3D-0000-4000-8000-00000000000C"), std::nullopt);
}

TEST_F(InstalmentStore, UnreadableInstalmentsProposeTheFirst) {
    addParent(kPadre, "1500.50");
    addInstalment(kPadre, "1");
    store().exec("DROP TABLE comprobanteParcialidad");
    const auto p = propuestaParcialidad(kKey, folder, kPadre);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->parcialidad, "1");
    EXPECT_EQ(p->de, "3");
}

TEST_F(InstalmentStore, WithoutTheStoreLibraryTheDialogIsFilledByHand) {
    addParent(kPadre, "1500.50");
    std::filesystem::remove(prog / "Lib/libKestrom.so");
    EXPECT_TRUE(padresConParcialidades(kKey, folder).empty());
    EXPECT_EQ(propuestaParcialidad(kKey, folder, kPadre), std::nullopt);
}
