// The SAE road's "Facturar" end to end: a sale of the SAE stand-in issued
// through the shared pipeline with the real signer, its stored file, its
// rows, its sae_ctr row and every way the click stops.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cfdi/CadenaOriginal.h"
#include "company/ViewConfig.h"
#include "core/Constants.h"
#include "core/Encoding.h"
#include "core/FileIO.h"
#include "core/Format.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "issuing/Output.h"
#include "issuing/SaeIssue.h"
#include "pipeline_fakes.h"
#include "sae_fixture.h"
#include "support/SealFiles.h"

namespace fs = std::filesystem;
using namespace travesa;
using namespace travesa::test;

namespace {

class SaeIssueTest : public SaeCompany {
protected:
    SealFiles seal;
    ScriptedStamper stamper;
    ScriptedRenderer renderer;
    RecordingPrinter printer;
    std::vector<fs::path> previews, mailed;
    std::unique_ptr<FacturacionSae> sae;
    PdfRenderer* pdf = nullptr;         // the renderer of a run; null: the scripted one
    TicketPrinter* ticket = nullptr;    // the ticket printer of a run; null: the recording one
    BarcodeWriter barcode = [](const fs::path&, const fs::path&) { return true; };

    void SetUp() override {
        SaeCompany::SetUp();
        seal = makeSealFiles(prog / "certikey");
        data->KORVIDB().exec("UPDATE " + data->Sucursales.quoted() +
                                 " SET certi = 'csd.cer', sello = 'csd.key', pass = ?, seriecer = ?",
                             {DbValue{seal.password}, DbValue{seal.number}});
        writeStampingAccount({"AAA010101AAA", "clave"});
        sae = std::make_unique<FacturacionSae>(*data, prompter, clock);
        ASSERT_TRUE(sae->abrir());
    }

    IssueServices services(StampingService& stamping) {
        return IssueServices{stamping,  barcode,
                             pdf ? *pdf : static_cast<PdfRenderer&>(renderer),
                             ticket ? *ticket : static_cast<TicketPrinter&>(printer),
                             prompter,  clock,
                             [this](const fs::path& p) { previews.push_back(p); },
                             [this](const fs::path& p) { mailed.push_back(p); }};
    }

    // The form's values after loading sale `id` for `rfc` on series `serie`.
    VentaSae load(CategoriaSae c, const std::string& id, const std::string& serie = "A",
                  const std::string& rfc = "BBB010101BB1") {
        DatosParcialidades dialogo;
        EXPECT_EQ(sae->cargaVenta(c, id, dialogo).estado, FacturacionSae::Carga::Cargada) << id;
        EXPECT_TRUE(sae->buscaReceptor(rfc));
        VentaSae v = ventaCargada(*sae, *data);
        v.serieItem = serie + "->1";
        v.sucursal = "matriz";
        v.metodoDePago = "Efectivo";
        return v;
    }

    IssueResult issue(const VentaSae& v, StampingService& stamping) {
        IssueServices s = services(stamping);
        return issueSae(*data, v, s);
    }
    IssueResult issue(const VentaSae& v) { return issue(v, stamper); }

    std::string one(const std::string& sql) {
        auto st = data->KORVIDB().prepare(sql);
        return st.step() ? st.text(0) : std::string();
    }
    std::string t(const std::string& suffix) { return quoteIdentifier(kVelmarKey + suffix); }
    size_t messages() const {
        size_t n = 0;
        for (const auto& s : prompter.shown) n += s.kind == Shown::Kind::Message;
        return n;
    }
};

}  // namespace

TEST_F(SaeIssueTest, AnInvoiceEndToEndWithTheLocalStampingService) {
    clock.set(std::chrono::system_clock::now());
    const DateTime now = toLocal(clock.now());
    const std::string month = std::to_string(now.month) + std::to_string(now.year);
    VentaSae v = load(CategoriaSae::FacturaNormal, "1");
    prompter.answers = {MsgResult::Yes, MsgResult::No};  // confirm; do not show the PDF

    IssueResult r = issue(v, navoltService());
    ASSERT_TRUE(r.registered) << r.failure;
    EXPECT_EQ(r.folio, 1);
    EXPECT_EQ(r.stampedPath, prog / "xmlexped" / kVelmarKey / ("A1-" + r.uuid + ".xml"));
    EXPECT_EQ(r.pdfPath, prog / "pdfexped" / kVelmarKey / ("A1-" + r.uuid + ".pdf"));
    EXPECT_EQ(renderer.calls, std::vector<std::string>{r.stampedPath.string()});
    EXPECT_EQ(std::system(("xmllint --noout '" + r.stampedPath.string() + "'").c_str()), 0);
    const std::string stamped = readFile(r.stampedPath);
    EXPECT_NE(stamped.find("tipoDeComprobante=\"ingreso\""), std::string::npos);
    EXPECT_NE(stamped.find("rfc=\"" + data->emisor.rfc + "\""), std::string::npos);
    EXPECT_NE(stamped.find("descripcion=\"TORNILLO &amp; TUERCA\""), std::string::npos);
    EXPECT_EQ(stamped.find("cfdi:Addenda"), std::string::npos);
    const std::string cadena = cadenaOriginal(stamped);
    EXPECT_TRUE(opensslVerifiesSello(seal.cer, cadena, documentSello(stamped)) ||
                opensslVerifiesSello(seal.cer, Utf8ToWin1252(cadena), documentSello(stamped)));

    EXPECT_EQ(one("SELECT tip_doc || '|' || clv_doc || '|' || noParc || '|' || serie || folio || '|' || uuid FROM " +
                  t("sae_ctr")),
              "F|1|0|A1|" + r.uuid);
    EXPECT_EQ(one("SELECT tipo || '|' || concep FROM " + t("movtos" + month)),
              "V|Documento A1 Expedido a BBB010101BB1");
    EXPECT_EQ(one("SELECT nc || '|' || moneda || '|' || uuid FROM " + t("CFD_Reports")), "0|MXN|" + r.uuid);
    EXPECT_EQ(one("SELECT count(*) FROM " + t("LD")), "2");
    EXPECT_EQ(one("SELECT folio || '/' || exped FROM " + t("dbseries") + " WHERE serie = 'A'"), "2/1");

    // Loading the same sale again asks whether to show the invoice made.
    DatosParcialidades dialogo;
    const auto again = sae->cargaVenta(CategoriaSae::FacturaNormal, "1", dialogo);
    EXPECT_EQ(again.estado, FacturacionSae::Carga::YaFacturada);
    EXPECT_EQ(again.serieFolio, "A->1");
}

TEST_F(SaeIssueTest, ACreditNoteRegistersAndBooksTheOtherSide) {
    VentaSae v = load(CategoriaSae::NotaCredito, "4", "NC");
    v.enviarCorreo = true;
    prompter.answers = {MsgResult::Yes};
    IssueResult r = issue(v);
    ASSERT_TRUE(r.registered) << r.failure;
    EXPECT_NE(readFile(r.stampedPath).find("tipoDeComprobante=\"egreso\""), std::string::npos);
    EXPECT_EQ(one("SELECT count(*) FROM " + t("dbnotac")), "1");
    EXPECT_EQ(one("SELECT tipo FROM " + t("movtos32014")), "NC");
    EXPECT_EQ(one("SELECT nc FROM " + t("CFD_Reports")), "1");
    EXPECT_EQ(one("SELECT tip_doc || clv_doc FROM " + t("sae_ctr")), "D4");
    EXPECT_EQ(one("SELECT debe || '|' || saldos FROM " + t("LM32014") + " WHERE cuentas = '2000000001'"),
              "11.6|11.6");
    // "Enviar por email": the mail form gets the stored CFDI, no print question.
    EXPECT_EQ(mailed, std::vector<fs::path>{r.stampedPath});
    EXPECT_TRUE(previews.empty());
}

TEST_F(SaeIssueTest, FoliosFollowTheSeriesAndTheLog) {
    data->KORVIDB().exec("UPDATE " + t("dbseries") + " SET folio = 15 WHERE serie = 'A'");
    for (int64_t expected : {15, 16}) {
        prompter.answers = {MsgResult::Yes, MsgResult::No};
        IssueResult r = issue(load(CategoriaSae::FacturaNormal, expected == 15 ? "1" : "2"));
        ASSERT_TRUE(r.registered) << r.failure;
        EXPECT_EQ(r.folio, expected);
    }
    EXPECT_EQ(one("SELECT folio FROM " + t("dbseries") + " WHERE serie = 'A'"), "17");
    EXPECT_EQ(one("SELECT group_concat(folio) FROM " + t("ctr_folios")), "15,16");
    // The log wins over the series row.
    data->KORVIDB().exec("UPDATE " + t("dbseries") + " SET folio = 3 WHERE serie = 'A'");
    stamper.uuid = "6F2A3C4D-1B2E-4F3A-9B8C-7D6E5F4A3B2D";
    prompter.answers = {MsgResult::Yes, MsgResult::No};
    IssueResult r = issue(load(CategoriaSae::FacturaNormal, "3"));
    EXPECT_EQ(r.folio, 17);
}

TEST_F(SaeIssueTest, ARefusalReusesTheFolio) {
    stamper.error = "301 - El CFDI no es válido";
    prompter.answers = {MsgResult::Yes};
    VentaSae v = load(CategoriaSae::FacturaNormal, "1");
    IssueResult r = issue(v);
    EXPECT_FALSE(r.stamped);
    EXPECT_EQ(one("SELECT count(*) FROM " + t("ctr_folios")), "0");
    EXPECT_EQ(one("SELECT count(*) FROM " + t("sae_ctr")), "0");
    stamper.error.clear();
    prompter.answers = {MsgResult::Yes, MsgResult::No};
    r = issue(v);
    ASSERT_TRUE(r.registered) << r.failure;
    EXPECT_EQ(r.folio, 1);
}

TEST_F(SaeIssueTest, AStoredNameThatCannotBeWrittenKeepsTheReservationAndTheStamp) {
    VentaSae v = load(CategoriaSae::FacturaNormal, "1");
    // Something takes the stored name while the service stamps (works for root too).
    const fs::path taken = prog / "xmlexped" / kVelmarKey / ("A1-" + kStampUuid + ".xml");
    stamper.during = [&] { fs::create_directories(taken / "x"); };
    prompter.answers = {MsgResult::Yes};
    IssueResult r = issue(v);
    EXPECT_TRUE(r.stamped);
    EXPECT_FALSE(r.named);
    EXPECT_NE(r.failure.find("La factura A1 quedó timbrada con el UUID " + kStampUuid), std::string::npos);
    EXPECT_EQ(prompter.shown.back().text, r.failure);
    EXPECT_EQ(one("SELECT count(*) FROM " + t("ctr_folios")), "1");
    ASSERT_TRUE(fs::is_regular_file(r.stampedPath));
    EXPECT_NE(readFile(r.stampedPath).find(kStampUuid), std::string::npos);
    EXPECT_TRUE(renderer.calls.empty());
}

TEST_F(SaeIssueTest, ASecondClickMeanwhileDoesNothing) {
    VentaSae v = load(CategoriaSae::FacturaNormal, "1");
    IssueResult second;
    stamper.during = [&] { second = issue(v); };
    prompter.answers = {MsgResult::Yes, MsgResult::No};
    IssueResult r = issue(v);
    ASSERT_TRUE(r.registered) << r.failure;
    EXPECT_FALSE(second.started);
    EXPECT_EQ(stamper.calls, 1);
    EXPECT_EQ(one("SELECT count(*) FROM " + t("sae_ctr")), "1");
}

TEST_F(SaeIssueTest, StopsBeforeAnythingIsStamped) {
    struct Case {
        const char* name;
        std::function<void(VentaSae&)> edit;
        std::vector<MsgResult> answers;
        std::string lastMessage;  // "" when none is shown
        size_t messages;
    };
    const Case cases[] = {
        {"NoLines", [](VentaSae& v) { v.detalle.clear(); }, {}, kMsgDatosIncompletos, 1},
        {"NoSeries", [](VentaSae& v) { v.serieItem.clear(); }, {}, "", 0},
        {"Declined", {}, {MsgResult::No}, "", 0},
        {"NoCountry", [](VentaSae& v) { v.receptor.set("PAIS", " "); }, {MsgResult::Yes}, kMsgDatosIncompletos, 1},
        {"UnknownOffice", [](VentaSae& v) { v.sucursal = "OTRA"; }, {MsgResult::Yes}, kMsgSinSucursal, 1},
        {"WrongPassword",
         [this](VentaSae&) {
             data->KORVIDB().exec("UPDATE " + t("dbsucursales") + " SET pass = 'mala'");
         },
         {MsgResult::Yes}, kMsgErrorKey, 1},
        {"IdTooWide", [](VentaSae& v) { v.idVenta = "1234567890123456"; }, {MsgResult::Yes},
         "No se puede facturar: clv_doc «1234567890123456» no es válido", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VentaSae v = load(CategoriaSae::FacturaNormal, "1");
        if (c.edit) c.edit(v);
        prompter.shown.clear();
        prompter.answers.assign(c.answers.begin(), c.answers.end());
        const IssueResult r = issue(v);
        EXPECT_FALSE(r.stamped);
        EXPECT_EQ(stamper.calls, 0);
        EXPECT_EQ(messages(), c.messages);
        if (!c.lastMessage.empty()) {
            ASSERT_FALSE(prompter.shown.empty());
            EXPECT_EQ(prompter.shown.back().text, c.lastMessage);
        }
        EXPECT_EQ(one("SELECT count(*) FROM " + t("ctr_folios")), "0");
        data->KORVIDB().exec("UPDATE " + t("dbsucursales") + " SET pass = ?", {DbValue{seal.password}});
    }
}

TEST_F(SaeIssueTest, TransferLinesWithOneRateAndWithSeveral) {
    VentaSae v = load(CategoriaSae::FacturaNormal, "1");
    IssueHeader h;
    h.serie = "A";
    h.folio = 1;
    h.instant = DateTime{2014, 3, 15, 10, 30, 0};
    OfficeData office;
    office.seriecer = seal.number;
    OficinaSae oficina;
    oficina.sucname = "MATRIZ";
    oficina.pais = "México";
    oficina.muni = "Monterrey";
    auto trasladosOf = [&](const VentaSae& venta) {
        const std::string text = textoCfdiSae(*data, venta, h, office, oficina);
        const size_t a = text.find("<cfdi:Traslados>"), b = text.find("</cfdi:Traslados>");
        return a == std::string::npos ? std::string() : text.substr(a + 18, b - a - 18);
    };
    v.totalIva = 16;
    v.totalIeps = 8;
    v.impuestos.clear();
    for (auto [imp, tasa, monto] : {std::tuple{"IEPS", "8.0", "8"}, std::tuple{"IVA", "16.0", "16"}}) {
        const size_t i = v.impuestos.append();
        v.impuestos.set(i, "impuesto", imp);
        v.impuestos.set(i, "tasa", tasa);
        v.impuestos.set(i, "monto", monto);
    }
    EXPECT_EQ(trasladosOf(v), "<cfdi:Traslado importe=\"8.00\" tasa=\"8\" impuesto=\"IEPS\"/>\r\n"
                              "<cfdi:Traslado importe=\"16.00\" tasa=\"16\" impuesto=\"IVA\"/>\r\n");
    EXPECT_NE(textoCfdiSae(*data, v, h, office, oficina).find("totalImpuestosTrasladados=\"24.00\""),
              std::string::npos);
    // Two IVA rates: each line its own amount, not the header's whole total.
    v.totalIva = 27;
    const size_t i = v.impuestos.append();
    v.impuestos.set(i, "impuesto", "IVA");
    v.impuestos.set(i, "tasa", "11");
    v.impuestos.set(i, "monto", "11");
    v.totalIeps = 0;
    EXPECT_EQ(trasladosOf(v), "<cfdi:Traslado importe=\"16.00\" tasa=\"16\" impuesto=\"IVA\"/>\r\n"
                              "<cfdi:Traslado importe=\"11.00\" tasa=\"11\" impuesto=\"IVA\"/>\r\n");
}

TEST_F(SaeIssueTest, TheMonthCrossingRegistersInTheInvoicesMonth) {
    clock.set(DateTime{2014, 4, 1, 0, 0, 5});
    prompter.answers = {MsgResult::Yes, MsgResult::No};
    IssueResult r = issue(load(CategoriaSae::FacturaNormal, "1"));
    ASSERT_TRUE(r.registered) << r.failure;
    EXPECT_EQ(one("SELECT count(*) FROM " + t("cfd42014")), "1");
    EXPECT_EQ(one("SELECT count(*) FROM " + t("movtos42014")), "1");
    EXPECT_EQ(one("SELECT haber FROM " + t("LM42014") + " WHERE cuentas = '2000000001'"),
              one("SELECT total FROM " + t("CFD_Reports")));
    EXPECT_EQ(one("SELECT mes || '/' || ano FROM " + t("sae_ctr")), "4/2014");
}

TEST_F(SaeIssueTest, TheTicketGetsTheTotalAndTheCurrency) {
    writeFileAtomic(prog / "printers.ini", "[Printer]\r\nalways=1\r\n");
    prompter.answers = {MsgResult::Yes};
    VentaSae v = load(CategoriaSae::FacturaNormal, "1");
    IssueResult r = issue(v);
    ASSERT_TRUE(r.registered) << r.failure;
    ASSERT_EQ(printer.datos.size(), 1u);
    EXPECT_EQ(printer.datos[0].total, formatFloat("###,###,##0.00", v.total));
    EXPECT_EQ(printer.datos[0].moneda.substr(0, 4), "MXN ");
    EXPECT_EQ(printer.printed, std::vector<fs::path>{r.stampedPath});
    EXPECT_TRUE(renderer.calls.empty());
}

// The program's own renderer draws the SAE invoice: beside the stored CFDI,
// with the stamp's UUID, total and bar code.
TEST_F(SaeIssueTest, ThePdfIsDrawnByTheProgramsRenderer) {
    ViewerPdfRenderer viewer(clock);
    pdf = &viewer;
    barcode = kodrixBarcodeWriter();
    prompter.answers = {MsgResult::Yes, MsgResult::Yes};  // confirm; show the PDF
    VentaSae v = load(CategoriaSae::FacturaNormal, "1");
    IssueResult r = issue(v);
    ASSERT_TRUE(r.registered) << r.failure;
    EXPECT_EQ(r.pdfPath, prog / "pdfexped" / kVelmarKey / ("A1-" + r.uuid + ".pdf"));
    EXPECT_EQ(previews, std::vector<fs::path>{r.pdfPath});
    EXPECT_EQ(std::system(("qpdf --check '" + r.pdfPath.string() + "' > /dev/null").c_str()), 0);
    const fs::path text = prog / "pdf.txt";
    ASSERT_EQ(std::system(("pdftotext '" + r.pdfPath.string() + "' '" + text.string() + "'").c_str()), 0);
    const std::string shown = readFile(text);
    EXPECT_NE(shown.find(r.uuid), std::string::npos);
    EXPECT_NE(shown.find(formatFloat("###,###,##0.00", v.total)), std::string::npos) << shown;
    // The stamp's bar code is on the page.
    const fs::path page = prog / "pagina";
    ASSERT_EQ(std::system(("pdftoppm -r 200 -f 1 -l 1 -png -singlefile '" + r.pdfPath.string() + "' '" +
                           page.string() + "'").c_str()),
              0);
    const fs::path qr = prog / "qr.txt";
    std::system(("zbarimg -q --raw -Sbinary '" + page.string() + ".png' > '" + qr.string() + "' 2>/dev/null").c_str());
    EXPECT_NE(readFile(qr).find("id=" + r.uuid), std::string::npos) << readFile(qr);

    // Without the program's page backgrounds there is no PDF: the person is
    // told where the issued invoice is, and nothing is offered.
    fs::remove(prog / "templates.xml");
    stamper.uuid = "6F2A3C4D-1B2E-4F3A-9B8C-7D6E5F4A3B2E";
    prompter.shown.clear();
    previews.clear();
    prompter.answers = {MsgResult::Yes};
    r = issue(load(CategoriaSae::FacturaNormal, "2"));
    ASSERT_TRUE(r.registered) << r.failure;
    EXPECT_TRUE(r.pdfPath.empty());
    EXPECT_NE(r.failure.find("La factura A2 quedó timbrada con el UUID " + stamper.uuid), std::string::npos);
    EXPECT_EQ(prompter.shown.back().text, r.failure);
    EXPECT_TRUE(previews.empty());
}

// [VIEWCONFIG] with the company's own layout files: a sound pair draws the
// PDF; a broken one is told once, leaves no PDF, and the preview question
// still follows.
TEST_F(SaeIssueTest, TheCompanysOwnLayoutFiles) {
    ViewerPdfRenderer viewer(clock);
    pdf = &viewer;
    const fs::path broken = prog / "roto.xml";
    writeFileAtomic(broken, "<no es un formato");
    const std::string program = TRAVESA_PROGRAM_DIR;
    struct Case {
        const char* name;
        std::string templateFile, formatFile;
        bool written;
    };
    const Case cases[] = {
        {"SoundPair", program + "/templates.xml", program + "/invoiceFormat.xml", true},
        {"BrokenFormat", program + "/templates.xml", broken.string(), false},
        {"BrokenTemplate", broken.string(), program + "/invoiceFormat.xml", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini(configAdvancePath(kVelmarKey));
        ini.writeBool("VIEWCONFIG", "uses", true);
        ini.writeString("VIEWCONFIG", "template", c.templateFile);
        ini.writeString("VIEWCONFIG", "invoiceFormat", c.formatFile);
        stamper.uuid = "6F2A3C4D-1B2E-4F3A-9B8C-7D6E5F4A3B2" + std::to_string(n++);
        prompter.shown.clear();
        previews.clear();
        prompter.answers = {MsgResult::Yes, MsgResult::Yes};  // confirm; show the PDF
        IssueResult r = issue(load(CategoriaSae::FacturaNormal, std::to_string(n)));
        ASSERT_TRUE(r.registered) << r.failure;
        const fs::path expected = prog / "pdfexped" / kVelmarKey / ("A" + std::to_string(n) + "-" + r.uuid + ".pdf");
        EXPECT_EQ(fs::exists(expected), c.written);
        EXPECT_EQ(r.pdfPath.empty(), !c.written);
        size_t told = 0;
        for (const auto& shown : prompter.shown)
            if (shown.text == kMsgErrorFormato) {
                ++told;
                EXPECT_EQ(shown.caption, std::string(TituloSistema) + " Facturas");
            }
        EXPECT_EQ(told, c.written ? 0u : 1u);
        // The preview question is the last thing asked, and Yes shows the PDF's place.
        EXPECT_EQ(prompter.shown.back().text,
                  "La factura fue generada, la puede consultar en reporte mensual, ¿Desea imprimirla ahora?");
        EXPECT_EQ(previews, std::vector<fs::path>{expected});
    }
}

// "Print always" with an ESC/POS printer on a port mapped to a file: the
// ticket shows the UUID and the total the road handed over; no PDF is made.
TEST_F(SaeIssueTest, TheTicketIsPrintedWithEscPosAndNoPdf) {
    const fs::path port = prog / "ticket.bin";
    writeFileAtomic(prog / "printers.ini", "[Miniprinter]\r\ndriver=1\r\nport=LPT1\r\n[Printer]\r\nalways=1\r\n"
                                           "[Ports]\r\nLPT1=" + port.string() + "\r\n");
    CfdTicketPrinter printing(prompter);
    ticket = &printing;
    // Confirm; print it again once; then no.
    prompter.answers = {MsgResult::Yes, MsgResult::Yes, MsgResult::No};
    VentaSae v = load(CategoriaSae::FacturaNormal, "1");
    IssueResult r = issue(v);
    ASSERT_TRUE(r.registered) << r.failure;
    EXPECT_TRUE(r.failure.empty()) << r.failure;
    const std::string bytes = readFile(port);
    EXPECT_EQ(bytes.substr(0, 2), "\x1b@");
    EXPECT_NE(bytes.find(r.uuid), std::string::npos);
    const std::string total = formatFloat("###,###,##0.00", v.total);
    EXPECT_NE(bytes.find("TOTAL :"), std::string::npos);
    EXPECT_NE(bytes.find(total + "\n"), std::string::npos) << bytes;
    size_t reprint = 0;
    for (const auto& shown : prompter.shown) reprint += shown.caption == "Imprimiendo";
    EXPECT_EQ(reprint, 2u);
    EXPECT_TRUE(renderer.calls.empty());
    EXPECT_TRUE(r.pdfPath.empty());
    EXPECT_FALSE(fs::exists(prog / "pdfexped" / kVelmarKey) && !fs::is_empty(prog / "pdfexped" / kVelmarKey));

    // A port that leads nowhere: the invoice stays issued and the person is told where it is.
    writeFileAtomic(prog / "printers.ini", "[Miniprinter]\r\ndriver=1\r\nport=XYZ\r\n[Printer]\r\nalways=1\r\n");
    stamper.uuid = "6F2A3C4D-1B2E-4F3A-9B8C-7D6E5F4A3B2E";
    prompter.answers = {MsgResult::Yes};
    r = issue(load(CategoriaSae::FacturaNormal, "2"));
    EXPECT_TRUE(r.registered);
    EXPECT_NE(r.failure.find("quedó timbrada con el UUID " + stamper.uuid), std::string::npos);
    EXPECT_NE(r.failure.find("XYZ"), std::string::npos);
}
