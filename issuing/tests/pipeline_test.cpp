// The shared issuing pipeline on the SQL Server road: a fixture sale issued
// end to end with the real signer and the local stamping service, the rows
// it registers, and every way a run can stop (before and after the stamp).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "cfdi/CadenaOriginal.h"
#include "cfdi/Signer.h"
#include "company/Folios.h"
#include "core/DataProtect.h"
#include "core/Encoding.h"
#include "core/FileIO.h"
#include "core/XmlDocument.h"
#include "core/ProgramFolder.h"
#include "issuing/ErpSettings.h"
#include "issuing/Pipeline.h"
#include "issuing/Registration.h"
#include "issuing/VelmarIssue.h"
#include "support/SealFiles.h"
#include "pipeline_fakes.h"
#include "velmar_fixture.h"

namespace fs = std::filesystem;
using namespace travesa;
using namespace travesa::test;

namespace {

const std::string kUuid = kStampUuid;

class PipelineTest : public VelmarCompany {
protected:
    SealFiles seal;
    ScriptedStamper stamper;
    ScriptedRenderer renderer;
    UnavailableTicketPrinter printer;
    std::vector<fs::path> previews;

    void SetUp() override {
        VelmarCompany::SetUp();
        seal = readyToStamp();
    }

    PdfRenderer* pdf = nullptr;  // the renderer of a run; null: the scripted one

    IssueServices services(StampingService& stamping) {
        return IssueServices{stamping, [](const fs::path&, const fs::path&) { return true; },
                             pdf ? *pdf : static_cast<PdfRenderer&>(renderer), printer,
                             prompter, clock, [this](const fs::path& p) { previews.push_back(p); }, {}};
    }

    // Loads a sale on a series and issues it.
    IssueResult issue(const std::string& id, const std::string& serie, StampingService& stamping,
                      const std::function<void(VelmarSale&)>& edit = {}) {
        VelmarSale sale(*data, prompter);
        EXPECT_TRUE(loadVelmarSale(sale, serie, id)) << id;
        if (edit) edit(sale);
        IssueServices s = services(stamping);
        return issueInvoice(*data, velmarIssueRequest(sale, ""), s);
    }

    int64_t count(const std::string& table) {
        auto st = data->KORVIDB().prepare("SELECT count(*) FROM " + quoteIdentifier(table));
        st.step();
        return st.integer(0);
    }
    std::string one(const std::string& sql) {
        auto st = data->KORVIDB().prepare(sql);
        return st.step() ? st.text(0) : std::string();
    }
    std::string t(const std::string& suffix) { return kVelmarKey + suffix; }

    // What the company's opening does before anything is issued: the
    // recovery, and the stamped files on disk read again.
    void companyOpened() {
        RecoveryServices r{stamper, [](const fs::path&, const fs::path&) { return true; }, prompter};
        finishPendingIssues(*data, r);
    }

    // Back to a company that has issued nothing.
    void reset() {
        Database& db = data->KORVIDB();
        db.exec("DROP TRIGGER IF EXISTS fail");
        for (const char* table : {"ctr_folios", "ctr_pendientes", "CFD_Reports", "IVAComprobante", "dbdivisas", "cfd32014",
                                  "movtos32014", "LD", "dbnotac"})
            db.exec("DELETE FROM " + quoteIdentifier(t(table)));
        db.exec("UPDATE " + quoteIdentifier(t("LM32014")) + " SET debe = 0, haber = 0, saldos = 0");
        db.exec("UPDATE " + quoteIdentifier(t("dbseries")) + " SET folio = 1, exped = 0");
        for (const char* area : {"xmlexped", "xmlImpresion", "pdfexped"}) fs::remove_all(prog / area);
        prompter.shown.clear();
        previews.clear();
    }
};

}  // namespace

TEST_F(PipelineTest, EndToEndWithTheRealSignerAndTheLocalStampingService) {
    clock.set(std::chrono::system_clock::now());
    const DateTime now = toLocal(clock.now());
    const std::string month = std::to_string(now.month) + std::to_string(now.year);
    StampingService& navolt = navoltService();
    const std::string before = askStampBalance(navolt, readStampingAccount(), kVelmarKey, "A");
    prompter.answers.push_back(MsgResult::Yes);  // show the PDF
    VistrelPdfRenderer vistrel;
    pdf = &vistrel;

    IssueResult r = issue("1", "A", navolt);
    ASSERT_TRUE(r.registered) << r.failure;
    ASSERT_TRUE(r.named);
    EXPECT_EQ(r.serie, "A");
    EXPECT_EQ(r.folio, 1);
    EXPECT_TRUE(isValidUuid(r.uuid));
    EXPECT_EQ(r.stampedPath, prog / "xmlexped/AAA010101AAA" / ("A1-" + r.uuid + ".xml"));
    EXPECT_EQ(r.printCopyPath, prog / "xmlImpresion/AAA010101AAA" / ("A1-" + r.uuid + ".xml"));
    EXPECT_TRUE(fs::exists(r.stampedPath));
    EXPECT_TRUE(fs::exists(r.printCopyPath));
    EXPECT_FALSE(fs::exists(firstStampedPath("AAA010101AAA", "AAA010101AAA", "A", 1)));
    EXPECT_FALSE(fs::exists(prog / "xmlImpresion/AAA010101AAA/CFDAAA010101AAAA1.xml"));
    EXPECT_EQ(previews, std::vector<fs::path>{r.pdfPath});
    // The PDF library's rendering of the print copy: a sound PDF that shows the stamp.
    EXPECT_EQ(std::system(("qpdf --check '" + r.pdfPath.string() + "' > /dev/null").c_str()), 0);
    const fs::path text = prog / "pdf.txt";
    ASSERT_EQ(std::system(("pdftotext '" + r.pdfPath.string() + "' '" + text.string() + "'").c_str()), 0);
    EXPECT_NE(readFile(text).find(r.uuid), std::string::npos);

    // The seal verifies over the cadena; the stamped file has no addenda; the
    // print copy is the stamped text, the addenda and the closing tag.
    const std::string stamped = readFile(r.stampedPath);
    EXPECT_EQ(stamped.find("cfdi:Addenda"), std::string::npos);
    const std::string cadena = cadenaOriginal(stamped);
    EXPECT_TRUE(opensslVerifiesSello(seal.cer, cadena, documentSello(stamped)) ||
                opensslVerifiesSello(seal.cer, Utf8ToWin1252(cadena), documentSello(stamped)));
    const std::string copy = readFile(r.printCopyPath);
    const std::string closing = "</cfdi:Comprobante>";
    ASSERT_NE(copy.find("<cfdi:Addenda"), std::string::npos);
    const std::string stampPart = stamped.substr(0, stamped.rfind("</cfdi:Complemento>"));
    EXPECT_EQ(copy.substr(0, stampPart.size()), stampPart);
    const std::string tail = "</addenda:Addenda></cfdi:Addenda>" + closing;
    EXPECT_EQ(copy.substr(copy.size() - tail.size()), tail);
    XmlDocument doc;
    EXPECT_NO_THROW(doc.loadText(copy));

    // Exact rows.
    EXPECT_EQ(count(t("ctr_folios")), 1);
    EXPECT_EQ(one("SELECT serie || '/' || folio FROM " + quoteIdentifier(t("ctr_folios"))), "A/1");
    EXPECT_EQ(one("SELECT folio || '/' || exped FROM " + quoteIdentifier(t("dbseries")) + " WHERE serie = 'A'"),
              "2/1");
    EXPECT_EQ(one("SELECT UUID || '|' || tipoIVA FROM " + quoteIdentifier(t("IVAComprobante"))), r.uuid + "|16");
    EXPECT_EQ(one("SELECT total || '|' || imp || '|' || rfc_fac || '|' || tipo || '|' || pagada || '|' || "
                  "credito FROM " + quoteIdentifier(t("cfd" + month))),
              "1160.00|160.00|AAA010101AAA|1|1|0");
    EXPECT_EQ(one("SELECT uuid || '|' || nc || '|' || moneda || '|' || tcambio FROM " +
                  quoteIdentifier(t("CFD_Reports"))),
              r.uuid + "|0|MXN|1.0");
    EXPECT_EQ(one("SELECT monedab || monedao FROM " + quoteIdentifier(t("dbdivisas"))), "12");
    EXPECT_EQ(one("SELECT tipo || '|' || concep FROM " + quoteIdentifier(t("movtos" + month))),
              "V|Documento A1 Expedido a AAA010101AAA");
    EXPECT_EQ(count(t("LD")), 2);
    EXPECT_EQ(one("SELECT haber || '|' || saldos FROM " + quoteIdentifier(t("LM" + month)) +
                  " WHERE cuentas = '2000000001'"),
              "1160.0|-1160.0");
    EXPECT_EQ(count(t("dbnotac")), 0);

    // One stamp spent.
    const std::string after = askStampBalance(navolt, readStampingAccount(), kVelmarKey, "A");
    auto b = parseStampBalance(before), a = parseStampBalance(after);
    ASSERT_TRUE(b && a) << before << " / " << after;
    EXPECT_EQ(b->left - a->left, 1);
}

TEST(Registration, ValuesAsATable) {
    struct Case {
        const char* name;
        std::function<void(TComprobante&, TReceptor&)> edit;
        std::map<std::string, std::string> cfd, reports, divisas, movtos;
        std::string tipoIva;
        size_t asientos;
        std::string firstSide;
        bool notaC;
    };
    auto iva = [](TComprobante& c, std::vector<std::pair<std::string, std::string>> lines) {
        c.getImpuestos().getTraslados().clear();
        for (auto& [tasa, importe] : lines) {
            TTraslado t;
            t.setImpuesto("IVA");
            t.setTasa(tasa);
            t.setImporte(importe);
            c.getImpuestos().getTraslados().push_back(t);
        }
    };
    const Case cases[] = {
        {"Ingreso", [](TComprobante&, TReceptor&) {}, {{"imp", "160.00"}, {"total", "1160.00"}, {"tipo", "1"},
          {"ivaret", "-1.0"}, {"isrret", "-1.0"}, {"locret", "-1.0"}, {"pagada", "1"}, {"credito", "0"}},
         {{"nc", "0"}, {"tcambio", "1.0"}}, {{"monedab", "1"}, {"monedao", "2"}}, {{"tipo", "V"}}, "16", 2, "H",
         false},
        {"NoIva", [&](TComprobante& c, TReceptor&) { iva(c, {}); }, {{"imp", "-1.00"}}, {}, {}, {}, "--", 2, "H",
         false},
        {"NoTransferredTotal", [&](TComprobante& c, TReceptor&) { c.setTotalImpuestosTrasladados(""); },
         {{"imp", "0.00"}}, {}, {}, {}, "16", 2, "H", false},
        {"MixedRates", [&](TComprobante& c, TReceptor&) { iva(c, {{"16", "16.00"}, {"0", "0.00"}}); },
         {{"imp", "16.00"}}, {}, {}, {}, "---", 2, "H", false},
        {"Withheld", [](TComprobante& c, TReceptor&) {
             TRetencion r;
             r.setImpuesto("ISR");
             r.setImporte("10.005");
             c.getImpuestos().getRetenciones().push_back(r);
             c.setTotalRetencionesLocales("5.5");
         },
         {{"isrret", "10.005"}, {"ivaret", "-1.0"}, {"locret", "5.5"}}, {}, {}, {}, "16", 2, "H", false},
        {"Parcialidades", [](TComprobante& c, TReceptor&) { c.setMetodoDePago("Pago en Parcialidades"); },
         {{"pagada", "0"}, {"credito", "1"}}, {}, {}, {}, "16", 2, "H", false},
        {"Credit", [](TComprobante& c, TReceptor&) { c.setCondicionesDePago("30 días"); },
         {{"pagada", "0"}, {"credito", "1"}}, {}, {}, {}, "16", 2, "H", false},
        {"EgresoUsd", [](TComprobante& c, TReceptor&) {
             c.setTipoDeComprobante("egreso");
             c.setMoneda("USD");
             c.setTipoCambio("19.5");
         },
         {{"tipo", "2"}, {"ltrana", "USD"}, {"lretna", "19.5"}}, {{"nc", "1"}, {"tcambio", "19.5"}},
         {{"monedab", "2"}, {"monedao", "1"}}, {{"tipo", "NC"}}, "16", 2, "D", true},
        {"Eur", [](TComprobante& c, TReceptor&) { c.setMoneda("EUR"); }, {}, {}, {{"monedab", "3"}, {"monedao", "1"}},
         {}, "16", 2, "H", false},
        {"Traslado", [](TComprobante& c, TReceptor&) { c.setTipoDeComprobante("traslado"); }, {{"tipo", "3"}},
         {{"nc", "0"}}, {}, {{"tipo", "V"}}, "16", 0, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TComprobante comp;
        comp.setTipoDeComprobante("ingreso");
        comp.setTotal("1160");
        comp.setMoneda("MXN");
        comp.setMetodoDePago("Transferencia");
        comp.setTotalImpuestosTrasladados("160.00");
        iva(comp, {{"16", "160"}});
        TReceptor rec;
        rec.setRfc("AAA010101AAA");
        c.edit(comp, rec);
        IssueHeader h{"MATRIZ", "A", 7, DateTime{2014, 3, 15, 10, 30, 0}, "2014031510300012345678"};
        Registration r = buildRegistration(comp, rec, h, kUuid);
        auto find = [&](const char* component) -> const Row* {
            for (const auto& i : r.rows)
                if (i.component == component) return &i.row;
            return nullptr;
        };
        auto check = [&](const char* component, const std::map<std::string, std::string>& expected) {
            const Row* row = find(component);
            ASSERT_NE(row, nullptr) << component;
            for (const auto& [column, value] : expected) {
                std::string got = "?";
                for (const auto& [col, v] : *row)
                    if (col == column) {
                        if (auto* s = std::get_if<std::string>(&v)) got = *s;
                        else if (auto* i = std::get_if<int64_t>(&v)) got = std::to_string(*i);
                        else if (auto* d = std::get_if<double>(&v)) {
                            std::ostringstream o;
                            o << *d;
                            got = o.str();
                            if (got.find('.') == std::string::npos) got += ".0";
                        }
                    }
                EXPECT_EQ(got, value) << component << "." << column;
            }
        };
        check("CFD", c.cfd);
        check("ERPVentas", c.reports);
        check("Divisas", c.divisas);
        check("MovTos", c.movtos);
        check("IVAComprobante", {{"tipoIVA", c.tipoIva}, {"UUID", kUuid}, {"idfac", h.idfact}});
        EXPECT_EQ(r.asientos.size(), c.asientos);
        if (!r.asientos.empty()) {
            EXPECT_EQ(r.asientos[0].cuenta, "2000000001");
            EXPECT_EQ(r.asientos[0].lado, c.firstSide);
        }
        EXPECT_EQ(find("NotaC") != nullptr, c.notaC);
    }
    TComprobante bad;
    bad.setTipoDeComprobante("nomina");
    bad.setTotal("1");
    EXPECT_THROW(buildRegistration(bad, TReceptor(), IssueHeader{}, kUuid), RegistrationError);
    const std::string id = newIdFact(DateTime{2014, 3, 5, 7, 8, 9});
    EXPECT_EQ(id.size(), 22u);
    EXPECT_EQ(id.substr(0, 14), "20140305070809");
    EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos);
}

TEST_F(PipelineTest, FailuresAsATable) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<void(VelmarSale&)> edit;
        bool serviceCalled;
        bool stamped;
        int64_t ctrFolios;
        std::string message;  // the last one shown (a prefix)
        int64_t nextFolio;
    };
    const std::string firstFile = "CFDAAA010101AAAA1.xml";
    const Case cases[] = {
        {"ErrorReply", [this] { stamper.error = "301 - El CFDI no es válido"; }, {}, true, false, 0,
         "301 - El CFDI no es válido", 1},
        {"SuccessReplyWithoutAWholeStamp", [this] { stamper.error = "101 - <cfdi:Comprobante/>"; }, {}, true, false,
         1, "La factura A1 recibió del servicio de timbrado una respuesta de éxito sin un timbre completo", 2},
        {"MonedaTooLong", {}, [](VelmarSale& s) { s.comprobante.setMoneda("PESOS"); }, false, false, 0,
         "No se puede facturar: moneda «PESOS» no es válido", 1},
        {"TipoCambioNotANumber", {}, [](VelmarSale& s) { s.comprobante.setTipoCambio("diecinueve"); }, false,
         false, 0, "No se puede facturar: TipoCambio «diecinueve» no es válido", 1},
        {"NoMoneda", {}, [](VelmarSale& s) { s.comprobante.setMoneda(""); }, false, false, 0,
         "No se puede facturar: moneda «» no es válido", 1},
        // A stamped file whose UUID the register does not hold (a restored
        // older database): the company's stamped files, read at its opening.
        {"UnregisteredStampedFileOnDisk",
         [this] {
             fs::create_directories(prog / "xmlexped/AAA010101AAA");
             writeFileAtomic(prog / "xmlexped/AAA010101AAA" / ("A1-" + kUuid + ".xml"), "<x/>");
         },
         {}, false, false, 0, "No se puede facturar: ya existe un comprobante timbrado", 1},
        // Named after a UUID registered for its folio (the folio counter was
        // set back meanwhile): the names are looked up, the folder is never listed.
        {"StampedFileOnDisk",
         [this] {
             fs::create_directories(prog / "xmlexped/AAA010101AAA");
             writeFileAtomic(prog / "xmlexped/AAA010101AAA" / ("A1-" + kUuid + ".xml"), "<x/>");
             std::string columns = "serie, folio, uuid", values = "'A', '1', '" + kUuid + "'";
             auto st = data->KORVIDB().prepare("PRAGMA table_info(" + quoteIdentifier(t("CFD_Reports")) + ")");
             while (st.step()) {
                 const std::string column = st.text(1);
                 if (st.integer(3) == 0 || column == "serie" || column == "folio" || column == "uuid") continue;
                 columns += ", " + quoteIdentifier(column);
                 values += ", 0";
             }
             // Only the folio and its UUID matter here.
             data->KORVIDB().exec("PRAGMA ignore_check_constraints = ON");
             data->KORVIDB().exec("INSERT INTO " + quoteIdentifier(t("CFD_Reports")) + " (" + columns +
                                  ") VALUES (" + values + ")");
             data->KORVIDB().exec("PRAGMA ignore_check_constraints = OFF");
         },
         {}, false, false, 0, "No se puede facturar: ya existe un comprobante timbrado", 1},
        {"StampedFirstNameOnDisk",
         [this, firstFile] {
             fs::create_directories(prog / "xmlexped/AAA010101AAA");
             writeFileAtomic(prog / "xmlexped/AAA010101AAA" / firstFile,
                             "<a><tfd:TimbreFiscalDigital UUID=\"x\"/></a>");
         },
         {}, false, false, 0, "No se puede facturar: ya existe un comprobante timbrado", 1},
        {"RegistrationFailsAfterTheStamp",
         [this] {
             data->KORVIDB().exec("CREATE TRIGGER fail BEFORE INSERT ON " + quoteIdentifier(t("CFD_Reports")) +
                                    " BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
         },
         {}, true, true, 1, "La factura A1 quedó timbrada con el UUID " + kUuid, 2},
        {"RendererFails", [this] { renderer.error = "sin papel"; }, {}, true, true, 1,
         "La factura A1 quedó timbrada con el UUID " + kUuid, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        stamper = ScriptedStamper();
        renderer = ScriptedRenderer();
        if (c.prepare) c.prepare();
        companyOpened();
        IssueResult r = issue("1", "A", stamper, c.edit);
        EXPECT_EQ(stamper.calls > 0, c.serviceCalled);
        EXPECT_EQ(r.stamped, c.stamped);
        EXPECT_EQ(count(t("ctr_folios")), c.ctrFolios);
        ASSERT_FALSE(prompter.messages().empty());
        EXPECT_EQ(prompter.messages().back().substr(0, c.message.size()), c.message);
        EXPECT_EQ(nextFolio(*data, "MATRIZ", "A"), c.nextFolio);
        if (c.stamped) {
            // Whatever failed afterwards, the stamped file stays and the person has its path.
            EXPECT_TRUE(fs::exists(r.stampedPath));
            EXPECT_NE(prompter.messages().back().find(r.stampedPath.string()), std::string::npos);
        } else if (std::string(c.name) != "StampedFirstNameOnDisk") {
            EXPECT_FALSE(fs::exists(prog / "xmlexped/AAA010101AAA" / firstFile) &&
                         readFile(prog / "xmlexped/AAA010101AAA" / firstFile).find("TimbreFiscal") !=
                             std::string::npos);
        }
    }
}

// A stamped file is found by its name, <serie><folio>-<UUID>.xml (or
// <UUID>-<serie><folio>.xml as an earlier program named it), whatever the
// register holds; where the name also fits another serie and folio
// ("A11" is A, 11 and A1, 1) the document's own serie and folio decide.
TEST_F(PipelineTest, AStampedFileBlocksItsFolioByNameAndContent) {
    auto comprobante = [](const std::string& serie, const std::string& folio) {
        return "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" serie=\"" + serie + "\" folio=\"" +
               folio + "\"><cfdi:Complemento><tfd:TimbreFiscalDigital UUID=\"" + kUuid +
               "\"/></cfdi:Complemento></cfdi:Comprobante>";
    };
    const std::string current = "A11-" + kUuid + ".xml", earlier = kUuid + "-A11.xml";
    struct Case {
        const char* name;
        std::string file, content;
        bool removedAfterOpening;
        bool refused;
    };
    const Case cases[] = {
        {"ItsOwn", current, comprobante("A", "11"), false, true},
        {"AnotherSerieAndFolioOfTheSameName", current, comprobante("A1", "1"), false, false},
        {"NotADocument", current, "basura", false, true},
        {"WithoutAFolio", current, "<cfdi:Comprobante serie=\"A\"/>", false, true},
        {"EarlierNaming", earlier, comprobante("A", "11"), false, true},
        {"RemovedSinceTheOpening", current, comprobante("A", "11"), true, false},
        {"NotAStampName", "A11-otro.xml", comprobante("A", "11"), false, false},
    };
    const fs::path folder = prog / "xmlexped" / kVelmarKey;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        stamper = ScriptedStamper();
        stamper.uuid = "7F2A3C4D-1B2E-4F3A-9B8C-7D6E5F4A3B2C";
        data->KORVIDB().exec("INSERT INTO " + quoteIdentifier(t("ctr_folios")) + " (serie, folio) VALUES ('A', 10)");
        fs::create_directories(folder);
        writeFileAtomic(folder / c.file, c.content);
        companyOpened();
        if (c.removedAfterOpening) fs::remove(folder / c.file);
        IssueResult r = issue("1", "A", stamper);
        EXPECT_EQ(r.folio, 11);
        EXPECT_EQ(r.registered, !c.refused) << r.failure;
        EXPECT_EQ(stamper.calls, c.refused ? 0 : 1);
        if (c.refused) {
            EXPECT_EQ(prompter.messages().back(), yaTimbradoText("A", 11, folder / c.file));
            EXPECT_EQ(nextFolio(*data, "MATRIZ", "A"), 11);  // released
            EXPECT_EQ(count(t("ctr_pendientes")), 0);
        }
    }
}

TEST_F(PipelineTest, RendererFailingStillIssuesAndRegisters) {
    renderer.error = "sin papel";
    IssueResult r = issue("1", "A", stamper);
    EXPECT_TRUE(r.registered);
    EXPECT_TRUE(r.named);
    EXPECT_EQ(count(t("CFD_Reports")), 1);
    EXPECT_TRUE(previews.empty());
    UnavailablePdfRenderer unavailable;
    EXPECT_FALSE(unavailable.render({}, prompter).error.empty());
}

TEST_F(PipelineTest, MonthRolloverRegistersInTheInvoicesMonth) {
    clock.set(DateTime{2014, 4, 1, 0, 0, 5});  // the company was opened in March
    IssueResult r = issue("1", "A", stamper);
    ASSERT_TRUE(r.registered) << r.failure;
    EXPECT_EQ(count(t("cfd42014")), 1);
    EXPECT_EQ(count(t("cfd32014")), 0);
    EXPECT_EQ(count(t("movtos42014")), 1);
    EXPECT_EQ(one("SELECT debe FROM " + quoteIdentifier(t("LM42014")) + " WHERE cuentas = '1000000001'"), "1160.0");
}

TEST_F(PipelineTest, EgresoAndTrasladoAndTheSecondClick) {
    IssueResult nc = issue("6", "NC", stamper);
    ASSERT_TRUE(nc.registered) << nc.failure;
    EXPECT_EQ(count(t("dbnotac")), 1);
    EXPECT_EQ(one("SELECT tipo FROM " + quoteIdentifier(t("movtos32014"))), "NC");

    stamper.uuid = "7F2A3C4D-1B2E-4F3A-9B8C-7D6E5F4A3B2C";
    IssueResult tr = issue("7", "T", stamper);
    ASSERT_TRUE(tr.registered) << tr.failure;
    EXPECT_EQ(count(t("LD")), 2);  // the egreso's two lines only

    // A click during a slow stamping call starts nothing.
    stamper.uuid = "8F2A3C4D-1B2E-4F3A-9B8C-7D6E5F4A3B2C";
    IssueResult inner;
    stamper.during = [&] {
        EXPECT_TRUE(issuingInProgress());
        inner = issue("1", "A", stamper);
    };
    IssueResult outer = issue("1", "A", stamper);
    stamper.during = nullptr;
    EXPECT_TRUE(outer.registered) << outer.failure;
    EXPECT_FALSE(inner.started);
    EXPECT_EQ(count(t("ctr_folios")), 3);
    EXPECT_FALSE(issuingInProgress());
}

TEST(PipelinePaths, BuiltFromTheirParts) {
    TempDir dir;
    fs::create_directories(dir / "xmlexped/prog");
    setenv("TRAVESA_HOME", (dir / "xmlexped/prog").c_str(), 1);
    EXPECT_EQ(firstStampedPath("A&B010101AB1", "A&B010101AB1", "A", 3),
              dir / "xmlexped/prog/xmlexped/A&B010101AB1/CFDA&B010101AB1A3.xml");
    EXPECT_EQ(finalPath("xmlImpresion", "AAA-010101-AAA", "A", 3, kUuid, ".xml"),
              dir / "xmlexped/prog/xmlImpresion/AAA-010101-AAA" / ("A3-" + kUuid + ".xml"));
    unsetenv("TRAVESA_HOME");
}

class PipelineOtherRfc : public PipelineTest {
protected:
    void SetUp() override {
        rfc = "A&B-010101AB1";
        PipelineTest::SetUp();
    }
};

TEST_F(PipelineOtherRfc, RfcWithAmpersandAndDashNamesItsFolders) {
    EXPECT_EQ(data->claveEmpresa, "A_B_010101AB1");
    EXPECT_EQ(data->emisor.rfc, rfc);
    IssueResult r = issue("1", "A", stamper);
    ASSERT_TRUE(r.registered) << r.failure;
    EXPECT_EQ(r.stampedPath, prog / "xmlexped" / rfc / ("A1-" + kUuid + ".xml"));
    EXPECT_EQ(r.printCopyPath, prog / "xmlImpresion" / rfc / ("A1-" + kUuid + ".xml"));
    EXPECT_TRUE(fs::exists(r.stampedPath));
    EXPECT_TRUE(fs::exists(r.printCopyPath));
    EXPECT_EQ(count(data->claveEmpresa + "ctr_folios"), 1);
}

TEST_F(PipelineTest, AStampThatCannotBeWrittenKeepsItsFolioAndIsSavedByTheNextRun) {
    // The stamp comes back but the stamped text cannot be written at its
    // first name (here a folder stands in its way). The sealed text lives in
    // the pending record, not in a file there.
    const fs::path first = firstStampedPath(kVelmarKey, kVelmarKey, "A", 1);
    bool sealedFileThere = true;
    stamper.during = [&] {
        if (stamper.calls != 1) return;
        sealedFileThere = fs::exists(first);
        fs::create_directories(first / "x");
    };
    IssueResult r = issue("1", "A", stamper);
    EXPECT_TRUE(r.stamped);
    EXPECT_FALSE(r.registered);
    EXPECT_EQ(r.uuid, kUuid);
    EXPECT_EQ(count(t("ctr_folios")), 1);  // kept: the stamp exists
    EXPECT_EQ(nextFolio(*data, "MATRIZ", "A"), 2);
    const std::string told = prompter.messages().back();
    EXPECT_NE(told.find("La factura A1 quedó timbrada con el UUID " + kUuid), std::string::npos) << told;
    EXPECT_NE(told.find("queda reservado"), std::string::npos) << told;

    EXPECT_FALSE(sealedFileThere);

    // The next run asks for the same stamp again, with the text the record
    // kept, and registers it.
    fs::remove_all(first);
    stamper.during = nullptr;
    RecoveryServices s{stamper, [](const fs::path&, const fs::path&) { return true; }, prompter};
    EXPECT_EQ(finishPendingIssues(*data, s), 1);
    EXPECT_EQ(stamper.calls, 2);
    EXPECT_EQ(one("SELECT serie || folio || '|' || uuid FROM " + quoteIdentifier(t("CFD_Reports"))), "A1|" + kUuid);
    EXPECT_TRUE(fs::exists(finalPath("xmlexped", kVelmarKey, "A", 1, kUuid, ".xml")));
    EXPECT_TRUE(fs::exists(finalPath("xmlImpresion", kVelmarKey, "A", 1, kUuid, ".xml")));
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(count(t("ctr_pendientes")), 0);
    EXPECT_NE(prompter.messages().back().find("quedó registrada ahora"), std::string::npos);
}

TEST_F(PipelineTest, ARunThatDiedAfterSendingAsksAgainWithTheTextItSent) {
    // The record keeps the sealed text sent; a record of an older program
    // has none and names the sealed file it left at the first name.
    const fs::path first = firstStampedPath(kVelmarKey, kVelmarKey, "A", 1);
    for (const bool olderRecord : {false, true}) {
        SCOPED_TRACE(olderRecord ? "sealed file of an older program" : "text in the record");
        reset();
        stamper = ScriptedStamper();
        stamper.during = [&] { fs::create_directories(first / "x"); };  // the stamped text cannot be written
        ASSERT_TRUE(issue("1", "A", stamper).stamped);
        const std::string sent = stamper.lastSent;
        ASSERT_GE(documentSello(sent).size(), kMinSelloLength);
        EXPECT_EQ(one("SELECT sellado FROM " + quoteIdentifier(t("ctr_pendientes"))), sent);
        fs::remove_all(first);
        if (olderRecord) {
            writeFileAtomic(first, sent);
            data->KORVIDB().exec("UPDATE " + quoteIdentifier(t("ctr_pendientes")) + " SET sellado = NULL");
        }
        stamper.during = nullptr;
        stamper.lastSent.clear();
        RecoveryServices s{stamper, [](const fs::path&, const fs::path&) { return true; }, prompter};
        EXPECT_EQ(finishPendingIssues(*data, s), 1);
        EXPECT_EQ(stamper.calls, 2);
        EXPECT_EQ(stamper.lastSent, sent);  // the very same document: the same stamp, charged once
        const fs::path stored = finalPath("xmlexped", kVelmarKey, "A", 1, kUuid, ".xml");
        const auto text = tryReadFile(stored);
        ASSERT_TRUE(text);
        EXPECT_TRUE(hasCompleteStamp(*text));
        EXPECT_EQ(one("SELECT serie || folio || '|' || uuid FROM " + quoteIdentifier(t("CFD_Reports"))),
                  "A1|" + kUuid);
        EXPECT_FALSE(fs::exists(first));
        EXPECT_EQ(count(t("ctr_pendientes")), 0);
    }
}

TEST_F(PipelineTest, NamesAPowerCutTookAfterRegistrationAreMadeAgain) {
    // The stamped file and the print copy get their first names without a
    // folder sync of their own; their folders are synced with the final
    // names. A power cut after the registration can take either first name.
    const fs::path first = firstStampedPath(kVelmarKey, kVelmarKey, "A", 1);
    const fs::path copy = prog / "xmlImpresion" / kVelmarKey / first.filename();
    struct Case {
        const char* name;
        bool stampedLost, copyLost;
        int calls;  // stamping calls in all: a lost stamped file is asked for again
    };
    for (const Case& c : {Case{"both", true, true, 2}, Case{"stamped file", true, false, 2},
                          Case{"print copy", false, true, 1}}) {
        SCOPED_TRACE(c.name);
        reset();
        stamper = ScriptedStamper();
        renderer.calls.clear();
        VelmarSale sale(*data, prompter);
        ASSERT_TRUE(loadVelmarSale(sale, "A", "1"));
        IssueServices run = services(stamper);
        run.watch = [](IssueStep step) {
            if (step == IssueStep::Registered) throw std::runtime_error("corte de luz");
        };
        EXPECT_THROW(issueInvoice(*data, velmarIssueRequest(sale, ""), run), std::runtime_error);
        const std::string stamped = readFile(first);
        const std::string printed = readFile(copy);
        EXPECT_EQ(printed, printCopyText(stamped, one("SELECT addenda FROM " + quoteIdentifier(t("ctr_pendientes")))));
        if (c.stampedLost) fs::remove(first);
        if (c.copyLost) fs::remove(copy);

        RecoveryServices s{stamper, [](const fs::path&, const fs::path&) { return true; }, prompter};
        s.sqlServerPdf = &renderer;
        EXPECT_EQ(finishPendingIssues(*data, s), 1);
        EXPECT_EQ(stamper.calls, c.calls);
        EXPECT_EQ(tryReadFile(finalPath("xmlexped", kVelmarKey, "A", 1, kUuid, ".xml")), stamped);
        EXPECT_EQ(tryReadFile(finalPath("xmlImpresion", kVelmarKey, "A", 1, kUuid, ".xml")), printed);
        EXPECT_TRUE(fs::exists(finalPath("pdfexped", kVelmarKey, "A", 1, kUuid, ".pdf")));
        EXPECT_FALSE(fs::exists(first));
        EXPECT_FALSE(fs::exists(copy));
        EXPECT_EQ(count(t("CFD_Reports")), 1);
        EXPECT_EQ(count(t("ctr_pendientes")), 0);
    }
}

TEST_F(PipelineTest, PendingIssuesAreFinishedOrReleasedByTheNextRun) {
    // A registration that failed after the stamp: the stamp stays, the folio
    // stays, and the next run registers it before its own invoice.
    data->KORVIDB().exec("CREATE TRIGGER fail BEFORE INSERT ON " + quoteIdentifier(t("CFD_Reports")) +
                         " BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
    IssueResult failed = issue("1", "A", stamper);
    ASSERT_TRUE(failed.stamped);
    ASSERT_FALSE(failed.registered);
    data->KORVIDB().exec("DROP TRIGGER fail");
    stamper.during = [&] { stamper.uuid = "7F2A3C4D-1B2E-4F3A-9B8C-7D6E5F4A3B2C"; };
    IssueResult next = issue("1", "A", stamper);
    ASSERT_TRUE(next.registered) << next.failure;
    EXPECT_EQ(next.folio, 2);
    EXPECT_EQ(stamper.calls, 2);  // the stamped file on disk was registered as it was
    EXPECT_EQ(count(t("CFD_Reports")), 2);
    EXPECT_EQ(one("SELECT group_concat(folio || uuid, ',') FROM (SELECT folio, uuid FROM " +
                  quoteIdentifier(t("CFD_Reports")) + " ORDER BY folio)"),
              "1" + kUuid + ",2" + stamper.uuid);
    EXPECT_EQ(count(t("ctr_pendientes")), 0);
    EXPECT_EQ(count(t("LD")), 4);
    EXPECT_EQ(one("SELECT folio || '/' || exped FROM " + quoteIdentifier(t("dbseries")) + " WHERE serie = 'A'"),
              "3/2");

    // A record that cannot be read keeps its folio and is told, every run,
    // until it is dealt with.
    reset();
    stamper = ScriptedStamper();
    data->KORVIDB().exec("CREATE TRIGGER fail BEFORE INSERT ON " + quoteIdentifier(t("CFD_Reports")) +
                         " BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
    ASSERT_TRUE(issue("1", "A", stamper).stamped);
    data->KORVIDB().exec("DROP TRIGGER fail");
    data->KORVIDB().exec("UPDATE " + quoteIdentifier(t("ctr_pendientes")) + " SET registro = 'T9:roto'");
    RecoveryServices s{stamper, [](const fs::path&, const fs::path&) { return true; }, prompter};
    EXPECT_EQ(finishPendingIssues(*data, s), 0);
    EXPECT_EQ(count(t("ctr_folios")), 1);
    EXPECT_EQ(count(t("ctr_pendientes")), 1);
    const std::string told = prompter.messages().back();
    EXPECT_NE(told.find("La factura A1 quedó timbrada con el UUID " + kUuid), std::string::npos) << told;
    EXPECT_NE(told.find("queda reservado"), std::string::npos) << told;
    EXPECT_EQ(count(t("CFD_Reports")), 0);

    // A run that died before the sealed document could reach the service:
    // its folio is given back and its sealed file removed.
    reset();
    stamper = ScriptedStamper();
    const fs::path first = firstStampedPath(kVelmarKey, kVelmarKey, "A", 1);
    fs::create_directories(first.parent_path());
    writeFileAtomic(first, "<cfdi:Comprobante sello=\"abc\"/>");
    Database& db = data->KORVIDB();
    db.exec("INSERT INTO " + quoteIdentifier(t("ctr_folios")) + " (serie, folio) VALUES ('A', 1)");
    db.exec("INSERT INTO " + quoteIdentifier(t("ctr_pendientes")) +
                " (reserva, serie, folio, sucname, via, estado, fecha, idfact, archivo) VALUES (?, 'A', 1, 'MATRIZ', 0, "
                "?, '2014-03-15 10:30:00', '1', ?)",
            {DbValue{db.lastInsertRowid()}, DbValue{int64_t{1}}, DbValue{first.string()}});
    EXPECT_EQ(finishPendingIssues(*data, s), 1);
    EXPECT_EQ(stamper.calls, 0);  // not sealed: nothing could have been stamped
    EXPECT_EQ(count(t("ctr_folios")), 0);
    EXPECT_EQ(count(t("ctr_pendientes")), 0);
    EXPECT_FALSE(fs::exists(first));
}

TEST_F(PipelineTest, HostileSealFilesAndNamesStopBeforeAnyStampAndChangeNothingStored) {
    IssueResult good = issue("1", "A", stamper);
    ASSERT_TRUE(good.registered) << good.failure;
    const std::string stored = readFile(good.stampedPath);
    struct Case {
        const char* name;
        SealVariant variant;  // the office's seal files
        std::string certi = "csd.cer", sello = "csd.key";
    };
    const Case cases[] = {
        {"WrongPassword", SealVariant::WrongPassword},
        {"CorruptCertificate", SealVariant::GarbageCertificate},
        {"CorruptKey", SealVariant::GarbageKey},
        {"MissingFiles", SealVariant::Good, "nada.cer", "nada.key"},
        {"CertificateNameLeavesTheFolder", SealVariant::Good, "../csd.cer"},
        {"KeyNameIsAPath", SealVariant::Good, "csd.cer", "otra/csd.key"},
        {"KeyNameWithSqlText", SealVariant::Good, "csd.cer", "x'; DROP TABLE dbseries; --"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SealOptions options;
        options.rfc = rfc;
        options.variant = c.variant;
        options.stem = "hostil";
        const SealFiles files = makeSealFiles(prog / "certikey", options);
        const std::string certi = c.certi == "csd.cer" ? "hostil.cer" : c.certi;
        const std::string sello = c.sello == "csd.key" ? "hostil.key" : c.sello;
        data->KORVIDB().exec("UPDATE " + data->Sucursales.quoted() + " SET certi = ?, sello = ?, pass = ?",
                             {DbValue{certi}, DbValue{sello}, DbValue{seal.password}});
        prompter.shown.clear();
        stamper.calls = 0;
        IssueResult r = issue("1", "A", stamper);
        EXPECT_FALSE(r.stamped);
        EXPECT_EQ(stamper.calls, 0);
        EXPECT_FALSE(prompter.messages().empty());
        EXPECT_EQ(count(t("ctr_folios")), 1);  // the good invoice's only
        EXPECT_EQ(count(t("ctr_pendientes")), 0);
        EXPECT_EQ(nextFolio(*data, "MATRIZ", "A"), 2);
        EXPECT_FALSE(fs::exists(firstStampedPath(kVelmarKey, kVelmarKey, "A", 2)));
        EXPECT_EQ(count(t("CFD_Reports")), 1);
        EXPECT_EQ(one("SELECT count(*) FROM " + quoteIdentifier(t("dbseries"))), "3");
        EXPECT_EQ(readFile(good.stampedPath), stored);
    }
    // The right files again: the next invoice takes the next folio.
    data->KORVIDB().exec("UPDATE " + data->Sucursales.quoted() + " SET certi = 'csd.cer', sello = 'csd.key'");
    stamper.uuid = "7F2A3C4D-1B2E-4F3A-9B8C-7D6E5F4A3B2C";
    IssueResult next = issue("1", "A", stamper);
    EXPECT_TRUE(next.registered) << next.failure;
    EXPECT_EQ(next.folio, 2);
}

TEST_F(PipelineTest, SeriesAndCustomisationNamesThatBecomePaths) {
    Database& db = data->KORVIDB();
    for (const char* serie : {"../A", "B/C", "A' OR 1=1"})
        insertRow(db, *data->Series.def, data->Series.name,
                  {{"sucname", "MATRIZ"}, {"serie", serie}, {"fini", int64_t{1}}, {"fdin", int64_t{1000}},
                   {"folio", int64_t{1}}, {"cant", int64_t{1000}}, {"exped", int64_t{0}}, {"tipo", int64_t{1}}});
    for (const char* serie : {"../A", "B/C"}) {
        SCOPED_TRACE(serie);
        IssueResult r = issue("1", serie, stamper);
        EXPECT_FALSE(r.started);
        EXPECT_EQ(prompter.messages().back(), std::string("No se puede facturar: serie «") + serie + "» no es válido");
    }
    IssueResult custom = issue("1", "A", stamper);
    ASSERT_TRUE(custom.registered);
    {
        VelmarSale sale(*data, prompter);
        ASSERT_TRUE(loadVelmarSale(sale, "A", "1"));
        IssueServices s = services(stamper);
        IssueResult r = issueInvoice(*data, velmarIssueRequest(sale, "../fuera"), s);
        EXPECT_FALSE(r.started);
        EXPECT_EQ(prompter.messages().back(), "No se puede facturar: personalización «../fuera» no es válido");
    }
    EXPECT_EQ(count(t("ctr_folios")), 1);
    EXPECT_EQ(count(t("ctr_pendientes")), 0);
    EXPECT_EQ(stamper.calls, 1);

    // SQL text in a series is only a name: it issues under its own spelling.
    stamper.uuid = "7F2A3C4D-1B2E-4F3A-9B8C-7D6E5F4A3B2C";
    IssueResult quoted = issue("1", "A' OR 1=1", stamper);
    ASSERT_TRUE(quoted.registered) << quoted.failure;
    EXPECT_EQ(quoted.folio, 1);
    EXPECT_EQ(quoted.stampedPath, finalPath("xmlexped", kVelmarKey, "A' OR 1=1", 1, stamper.uuid, ".xml"));
    EXPECT_EQ(one("SELECT folio || '/' || exped FROM " + quoteIdentifier(t("dbseries")) + " WHERE serie = 'A'"),
              "2/1");
    EXPECT_EQ(one("SELECT count(*) FROM " + quoteIdentifier(t("dbseries"))), "6");
}

// A program folder restored for another user (or machine): the passwords it
// holds were protected under that user's data key. Each is named so the
// person can enter it again, and no ciphertext is ever sent as a password.
TEST_F(PipelineTest, PasswordsOfAnotherDataKeyAreNamedAndNeverSent) {
    class Recording : public ScriptedStamper {
    public:
        std::vector<std::string> passwords;
        std::string consumeTimbres(const std::string& u, const std::string& p, const std::string& r,
                                   const std::string& s, const std::string& c) override {
            passwords.push_back(p);
            return ScriptedStamper::consumeTimbres(u, p, r, s, c);
        }
    } stamping;
    // The values as the other user's key left them.
    const std::string ownConfig = std::getenv("XDG_CONFIG_HOME");
    TempDir otherUser;
    ::setenv("XDG_CONFIG_HOME", otherUser.path().c_str(), 1);
    const std::string sealPass = DataProtect::protect(seal.password);
    writeStampingAccount({"AAA010101AAA", "clave"});
    const std::string foreignAccount = readFile(prog / "Timbrado.ini");
    const std::string conn = protectConnectionPassword("Data Source=ventas;User Id=u;Password=odbc-clave");
    ::setenv("XDG_CONFIG_HOME", ownConfig.c_str(), 1);
    writeStampingAccount({"AAA010101AAA", "clave"});
    const std::string ownAccount = readFile(prog / "Timbrado.ini");

    struct Case {
        const char* name;
        bool foreignSeal, foreignAccount;
        const char* named;
    } cases[] = {
        {"seal key", true, false, "la contraseña de la llave privada de la oficina MATRIZ"},
        {"stamping account", false, true, "la contraseña de la cuenta de timbrado"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data->KORVIDB().exec("UPDATE " + data->Sucursales.quoted() + " SET pass = ?",
                             {DbValue{c.foreignSeal ? sealPass : seal.password}});
        writeFileAtomic(prog / "Timbrado.ini", c.foreignAccount ? foreignAccount : ownAccount);
        prompter.shown.clear();
        IssueResult r = issue("1", "A", stamping);
        EXPECT_FALSE(r.stamped);
        EXPECT_TRUE(stamping.passwords.empty());
        bool named = false;
        for (const std::string& m : prompter.messages()) {
            named = named || m.find(c.named) != std::string::npos;
            EXPECT_EQ(m.find(sealPass), std::string::npos) << m;
        }
        EXPECT_TRUE(named) << ::testing::PrintToString(prompter.messages());
        EXPECT_EQ(nextFolio(*data, "MATRIZ", "A"), 1);  // nothing reserved is kept
    }
    // The ERP connection's password: refused by name, never handed to ODBC.
    try {
        restoreConnectionPassword(conn);
        ADD_FAILURE() << "a password of another key was used";
    } catch (const DataProtect::NotOpened& e) {
        EXPECT_NE(std::string(e.what()).find("la contraseña de la conexión ODBC"), std::string::npos) << e.what();
    }
    // Entered again under this user's key: the invoice goes out.
    writeFileAtomic(prog / "Timbrado.ini", ownAccount);
    data->KORVIDB().exec("UPDATE " + data->Sucursales.quoted() + " SET pass = ?", {DbValue{DataProtect::protect(seal.password)}});
    IssueResult r = issue("1", "A", stamping);
    EXPECT_TRUE(r.registered) << r.failure;
    ASSERT_EQ(stamping.passwords.size(), 1u);
    EXPECT_EQ(stamping.passwords[0], "clave");
}

// A run that ends before its output (the watch throws, as a kill would stop
// it there) leaves its record; the recovery makes the PDF, leaves a whole one
// alone, and never prints a ticket again but says it was not printed.
TEST_F(PipelineTest, TheOutputOfARunThatEndedIsFinishedByTheRecovery) {
    struct Case {
        const char* name;
        bool ticket;
        bool pdfAlreadyThere;
        std::string told;  // a part of the recovery's message, "" for none
        size_t rendered;   // PDFs the recovery made
    };
    const Case cases[] = {
        {"PdfMissing", false, false, "su PDF se generó ahora en ", 1},
        {"PdfWhole", false, true, "", 0},
        {"Ticket", true, false, "su ticket no se imprimió.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        stamper = ScriptedStamper();
        renderer = ScriptedRenderer();
        RecordingPrinter tickets;
        VelmarSale sale(*data, prompter);
        ASSERT_TRUE(loadVelmarSale(sale, "A", "1"));
        IssueRequest request = velmarIssueRequest(sale, "");
        request.ticket.always = c.ticket;
        const fs::path pdf = finalPath("pdfexped", kVelmarKey, "A", 1, kUuid, ".pdf");
        IssueServices s{stamper, [](const fs::path&, const fs::path&) { return true; }, renderer, tickets,
                        prompter, clock, {}, {}, [&](IssueStep step) {
                            if (step != IssueStep::Output) return;
                            if (c.pdfAlreadyThere) writeFileAtomic(pdf, "%PDF-1.4\n");
                            throw std::runtime_error("ended");
                        }};
        EXPECT_THROW(issueInvoice(*data, request, s), std::runtime_error);
        EXPECT_EQ(count(t("ctr_pendientes")), 1) << "the record waits for the output";
        EXPECT_EQ(count(t("CFD_Reports")), 1);
        prompter.shown.clear();

        ScriptedRenderer again;
        RecoveryServices r{stamper, [](const fs::path&, const fs::path&) { return true; }, prompter, {}, &again,
                           &again};
        EXPECT_EQ(finishPendingIssues(*data, r), 1);
        EXPECT_EQ(count(t("ctr_pendientes")), 0);
        EXPECT_EQ(count(t("CFD_Reports")), 1) << "registered once";
        EXPECT_EQ(again.calls.size(), c.rendered);
        EXPECT_TRUE(tickets.printed.empty()) << "a ticket is never printed again";
        EXPECT_EQ(fs::exists(pdf), !c.ticket);
        if (c.told.empty()) {
            EXPECT_TRUE(prompter.messages().empty());
        } else {
            ASSERT_EQ(prompter.messages().size(), 1u);
            EXPECT_NE(prompter.messages()[0].find("La factura A1 quedó timbrada con el UUID " + kUuid), std::string::npos);
            EXPECT_NE(prompter.messages()[0].find(c.told), std::string::npos) << prompter.messages()[0];
        }
    }
}

TEST_F(PipelineTest, ARecordTableOfAnOlderProgramGetsItsOutputColumn) {
    data->KORVIDB().exec("DROP TABLE " + quoteIdentifier(t("ctr_pendientes")));
    data->KORVIDB().exec("CREATE TABLE " + quoteIdentifier(t("ctr_pendientes")) +
                         " (id INTEGER PRIMARY KEY AUTOINCREMENT, reserva INTEGER NOT NULL, serie VARCHAR(15), "
                         "folio INTEGER NOT NULL, sucname VARCHAR(50), via INTEGER NOT NULL, estado INTEGER NOT NULL, "
                         "fecha VARCHAR(19) NOT NULL, idfact VARCHAR(30), archivo TEXT NOT NULL, addenda TEXT, "
                         "cierre TEXT, registro TEXT)");
    const IssueResult r = issue("1", "A", stamper);
    ASSERT_TRUE(r.registered && r.named) << r.failure;
    EXPECT_TRUE(fs::exists(r.pdfPath));
    EXPECT_EQ(count(t("ctr_pendientes")), 0);
}
