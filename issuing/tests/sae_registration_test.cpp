// The SAE road's registration rows and the booking of a document in the
// journal and the month's ledger, as pure functions and on a company.
#include <gtest/gtest.h>

#include "company/Data.h"
#include "issuing/Booking.h"
#include "issuing/SaeIssue.h"
#include "velmar_fixture.h"

using namespace travesa;
using namespace travesa::test;

namespace {

// Fixed UUID passed to buildRegistrationSae and expected back in the IVAComprobante, ERPVentas and
// SAECTR_FAC rows; the instalment case below prefixes it with a blank and expects it back without
// one.
const std::string kUuid = "6F2A3C4D-1B2E-4F3A-9B8C-7D6E5F4A3B2C";

// Builds the in-memory tax table (impuesto, tasa, monto) with one appended row per string triple,
// in the given order; an empty list gives the three columns and no rows.
MemDataset impuestos(std::initializer_list<std::array<const char*, 3>> rows) {
    MemDataset t({{"impuesto"}, {"tasa"}, {"monto"}});
    for (const auto& r : rows) {
        const size_t i = t.append();
        t.set(i, "impuesto", r[0]);
        t.set(i, "tasa", r[1]);
        t.set(i, "monto", r[2]);
    }
    return t;
}

// The total carries six decimals so the rounding of each row can be checked: 1160.456789 becomes
// 1160.4568 at four places and 1160.46 at two.
VentaSae venta(CategoriaSae c) {
    VentaSae v;
    v.categoria = c;
    v.tipoDocumento = letraDocumento(c);
    v.idVenta = "1";
    v.receptor.set("RFC", "BBB010101BB1");
    v.total = 1160.456789;
    v.totalIva = 160;
    v.impuestos = impuestos({{"IEPS", "8", "7.2"}, {"IVA", "16", "160"}});
    return v;
}

// Series A with folio 15 makes the concept read "Documento A15 …", and the instant is checked both
// as a full timestamp and as a bare date.
IssueHeader header() {
    IssueHeader h;
    h.office = "MATRIZ";
    h.serie = "A";
    h.folio = 15;
    h.instant = DateTime{2014, 3, 15, 10, 30, 0};
    h.idfact = "2014031510300012345678";
    return h;
}

// Returns the row of the first insert whose component matches; an absent component throws
// out_of_range carrying its name, so the failing test shows which component was missing.
const Row& rowOf(const Registration& r, const std::string& component) {
    for (const auto& insert : r.rows)
        if (insert.component == component) return insert.row;
    throw std::out_of_range(component);
}

// Turns a column's variant into text: strings as they are, integers in decimal, and doubles
// through Money at four places (160 gives "160.0000"). Any other alternative gives "null", and a
// missing column gives "absent", so an empty result means the column holds an empty string.
std::string text(const Row& row, const std::string& column) {
    for (const auto& [c, v] : row) {
        if (c != column) continue;
        if (const auto* s = std::get_if<std::string>(&v)) return *s;
        if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
        if (const auto* d = std::get_if<double>(&v)) return Money::fromDouble(*d).format("########0.0000");
        return "null";
    }
    return "absent";
}

}  // namespace

// Only IVA rows count and the last one wins. An amount of zero still qualifies, so 11 replaces 16;
// a negative amount is passed over, so 16 stays. With no IVA row the result is "---".
TEST(SaeRegistration, TipoIvaIsTheLastIvaRateWithAnAmount) {
    EXPECT_EQ(tipoIvaSae(impuestos({})), "---");
    EXPECT_EQ(tipoIvaSae(impuestos({{"IEPS", "8", "1"}})), "---");
    EXPECT_EQ(tipoIvaSae(impuestos({{"IVA", "16", "10"}, {"IVA", "11", "0"}})), "11");
    EXPECT_EQ(tipoIvaSae(impuestos({{"IVA", "16", "10"}, {"IVA", "11", "-1"}})), "16");
}

// One sale is run as an invoice and as a credit note. Only the MovTos tipo, the ERPVentas nc flag,
// the NotaC insert and the side of the first entry differ.
TEST(SaeRegistration, RowsOfAnInvoiceAndACreditNote) {
    struct Case {
        CategoriaSae categoria;
        const char* movtoTipo;
        const char* nc;
        bool notac;
        const char* firstSide;
    };
    for (const Case& c : {Case{CategoriaSae::FacturaNormal, "V", "0", false, "H"},
                          Case{CategoriaSae::NotaCredito, "NC", "1", true, "D"}}) {
        SCOPED_TRACE(c.movtoTipo);
        VentaSae v = venta(c.categoria);
        // The exchange rate is stored inverted: 1 / 13 = 0.076923…, which shows as "0.0769" at
        // four places.
        v.usd = 13.0;
        const Registration r = buildRegistrationSae(v, header(), kUuid);
        const std::string concepto = "Documento A15 Expedido a BBB010101BB1";
        EXPECT_EQ(text(rowOf(r, "IVAComprobante"), "tipoIVA"), "16");
        EXPECT_EQ(text(rowOf(r, "IVAComprobante"), "UUID"), kUuid);
        const Row& rep = rowOf(r, "ERPVentas");
        EXPECT_EQ(text(rep, "total"), "1160.4568");
        EXPECT_EQ(text(rep, "imp"), "160.0000");
        EXPECT_EQ(text(rep, "folio"), "15");
        EXPECT_EQ(text(rep, "fecha"), "2014-03-15 10:30:00");
        EXPECT_EQ(text(rep, "nc"), c.nc);
        EXPECT_EQ(text(rep, "moneda"), "MXN");
        EXPECT_EQ(text(rep, "uuid"), kUuid);
        const Row& cfd = rowOf(r, "CFD");
        // CFD keeps two decimals where ERPVentas keeps four: 1160.456789 gives 1160.46 here
        // against 1160.4568 above.
        EXPECT_EQ(text(cfd, "total"), "1160.46");
        EXPECT_EQ(text(cfd, "imp"), "160.00");
        // The four CFD columns are joined into one string so a single comparison covers them all.
        EXPECT_EQ(text(cfd, "ivaret") + text(cfd, "lretna") + text(cfd, "pagada") + text(cfd, "credito"),
                  "-1.000010");
        EXPECT_EQ(text(rowOf(r, "Divisas"), "tcambio"), "0.0769");
        EXPECT_EQ(text(rowOf(r, "MovTos"), "tipo"), c.movtoTipo);
        EXPECT_EQ(text(rowOf(r, "MovTos"), "concep"), concepto);
        EXPECT_EQ(text(rowOf(r, "MovTos"), "fecha"), "2014-03-15");
        bool notac = false;
        // Scans every insert because rowOf would throw when NotaC is absent, as it is for an
        // invoice.
        for (const auto& insert : r.rows) notac |= insert.component == "NotaC";
        EXPECT_EQ(notac, c.notac);
        const Row& ctr = rowOf(r, "SAECTR_FAC");
        // Expects the document letter, clave "1" from the sale id, instalment number 0, series
        // plus folio, and the UUID.
        EXPECT_EQ(text(ctr, "tip_doc") + "|" + text(ctr, "clv_doc") + "|" + text(ctr, "noParc") + "|" +
                      text(ctr, "serie") + text(ctr, "folio") + "|" + text(ctr, "uuid"),
                  letraDocumento(c.categoria) + "|1|0|A15|" + kUuid);
        // Exactly two entries, on accounts 2000000001 then 1000000001. The amount 11604568 raw is
        // 1160.4568, the four-place total, since 11600000 raw books as 1160.0 below.
        ASSERT_EQ(r.asientos.size(), 2u);
        EXPECT_EQ(r.asientos[0].cuenta, "2000000001");
        EXPECT_EQ(r.asientos[0].lado, c.firstSide);
        EXPECT_EQ(r.asientos[1].cuenta, "1000000001");
        EXPECT_EQ(r.asientos[0].monto, Money::fromRaw(11604568));
        EXPECT_EQ(r.asientos[0].concepto, concepto);
    }
}

// noParc is 0 for a single payment. A plan with a count gives -1, the total at two places
// (1160.46) and the header instant in ISO form. An instalment gives its own number and the trimmed
// original UUID. A plan with no count falls back to the single-payment row. Every other column is
// present but empty.
TEST(SaeRegistration, SaeCtrOfEachPaymentForm) {
    struct Case {
        const char* name;
        FormaPago forma;
        DatosParcialidades datos;
        const char* expected;  // noParc|montoTot|fecOrig|uuidOrig
    };
    DatosParcialidades plan;
    plan.totalParcialidades = "3";
    DatosParcialidades pago;
    pago.parcialidad = "2";
    pago.de = "6";
    pago.folioFiscalOrig = " " + kUuid;
    pago.montoOriginal = "$1,160.00";
    pago.fechaOriginal = "2014-01-02T10:00:00";
    DatosParcialidades vacio;
    const Case cases[] = {
        {"Single", FormaPago::UnaSolaExhibicion, vacio, "0|||"},
        {"Plan", FormaPago::Parcialidades, plan, "-1|1160.46|2014-03-15T10:30:00|"},
        {"Instalment", FormaPago::PagoParcialidad, pago, "2|||6F2A3C4D-1B2E-4F3A-9B8C-7D6E5F4A3B2C"},
        {"PlanWithoutNumbers", FormaPago::Parcialidades, vacio, "0|||"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VentaSae v = venta(CategoriaSae::FacturaNormal);
        v.formaPago = c.forma;
        v.parcialidades = c.datos;
        const Registration r = buildRegistrationSae(v, header(), kUuid);
        const Row& ctr = rowOf(r, "SAECTR_FAC");
        EXPECT_EQ(text(ctr, "noParc") + "|" + text(ctr, "montoTot") + "|" + text(ctr, "fecOrig") + "|" +
                      text(ctr, "uuidOrig"),
                  c.expected);
    }
}

// A sale without a category throws RegistrationError instead of producing rows.
TEST(SaeRegistration, NoCategoryIsRefused) {
    EXPECT_THROW(buildRegistrationSae(venta(CategoriaSae::Ninguna), header(), kUuid), RegistrationError);
}

// Creates the March 2014 month tables before each test, because booking writes to that month's LM
// ledger as well as to the LD journal.
class BookingTest : public VelmarCompany {
protected:
    const DateTime when{2014, 3, 15, 10, 30, 0};

    void SetUp() override {
        VelmarCompany::SetUp();
        data->ensureMonthTables(3, 2014);
    }
    // Reads debe|haber|saldos of one account from the March ledger, or "none" when the ledger has
    // no row for it.
    std::string ledger(const std::string& cuenta) {
        auto st = data->KORVIDB().prepare("SELECT debe || '|' || haber || '|' || saldos FROM " +
                                          data->monthTable("LM", 3, 2014).quoted() + " WHERE cuentas = ?");
        st.bind(1, cuenta);
        return st.step() ? st.text(0) : "none";
    }
    // Lists every journal line as fecha|cuenta|debe|haber in nomovto order, which is the order of
    // booking.
    std::vector<std::string> journal() {
        std::vector<std::string> out;
        auto st = data->KORVIDB().prepare("SELECT fecha || '|' || cuenta || '|' || debe || '|' || haber FROM " +
                                          data->LD.quoted() + " ORDER BY nomovto");
        while (st.step()) out.push_back(st.text(0));
        return out;
    }
};

TEST_F(BookingTest, AnInvoiceThenACreditNote) {
    // An "ingreso" of 1160 is credited to 2000000001 and debited to 1000000001, and saldos is debe
    // minus haber: 0 − 1160 = −1160 and 1160 − 0 = 1160.
    bookAsientos(*data, asientosDocumento("ingreso", "Documento A1 Expedido a X", Money::fromRaw(11600000)), when);
    EXPECT_EQ(ledger("2000000001"), "0.0|1160.0|-1160.0");
    EXPECT_EQ(ledger("1000000001"), "1160.0|0.0|1160.0");
    EXPECT_EQ(journal(), (std::vector<std::string>{"2014-03-15|2000000001|0.0|1160.0",
                                                   "2014-03-15|1000000001|1160.0|0.0"}));
    // An "egreso" books the opposite sides: 2000000001 reaches 580 − 1160 = −580 and 1000000001
    // reaches 1160 − 580 = 580, while the journal grows by two lines to four.
    bookAsientos(*data, asientosDocumento("egreso", "Documento NC1 Expedido a X", Money::fromRaw(5800000)), when);
    EXPECT_EQ(ledger("2000000001"), "580.0|1160.0|-580.0");
    EXPECT_EQ(ledger("1000000001"), "1160.0|580.0|580.0");
    EXPECT_EQ(journal().size(), 4u);
    // A "traslado" document yields no entries at all.
    EXPECT_TRUE(asientosDocumento("traslado", "x", Money::fromRaw(1)).empty());
}

TEST_F(BookingTest, SidesAccountsAndRounding) {
    const TableRef lm = data->monthTable("LM", 3, 2014);
    // A lowercase "h" counts as the haber side, and the parsed amount is kept at four places
    // (1160.4568).
    updateSaldoCuenta(*data, lm, "2000000001", "h", *Money::parse("1160.456789"));
    EXPECT_EQ(ledger("2000000001"), "0.0|1160.4568|-1160.4568");
    // Side "X" is neither debe nor haber, so the ledger stays as it was.
    updateSaldoCuenta(*data, lm, "2000000001", "X", Money::fromRaw(10000));
    EXPECT_EQ(ledger("2000000001"), "0.0|1160.4568|-1160.4568");
    // An account the ledger does not hold: the journal line stays, the ledger is unchanged.
    bookAsientos(*data, {{"9999999999", "c", "D", Money::fromRaw(10000)}}, when);
    EXPECT_EQ(journal(), std::vector<std::string>{"2014-03-15|9999999999|1.0|0.0"});
    EXPECT_EQ(ledger("9999999999"), "none");
    // With an unknown side "x" no journal line is written, so the count stays at one.
    addAsientoDiario(*data, "1000000001", "c", "x", Money::fromRaw(1), when);
    EXPECT_EQ(journal().size(), 1u);
}
