// Receipt tickets: the ESC/POS bytes of a whole ticket, its row layouts and
// retention percentages, the reprint loop, the port names, and the driver
// ticket on a recording canvas.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>

#include "cfdi/CFDReader.h"
#include "core/AmountInWords.h"
#include "core/Encoding.h"
#include "core/FileIO.h"
#include "core/IniFile.h"
#include "rendering/CFDPrinting.h"
#include "support/ScriptedPrompter.h"
#include "support/TempProgramFolder.h"
#include "ticket_fixture.h"

namespace fs = std::filesystem;
using namespace travesa;
using namespace travesa::test;

namespace {

class TicketTest : public ::testing::Test {
protected:
    TempProgramFolder home;
    ScriptedPrompter prompter;
    XmlDocument doc;
    fs::path xml = home / "xmlexped/AAA010101AAA/A15.xml";
    fs::path port = home / "ticket.prn";

    void SetUp() override {
        fs::create_directories(xml.parent_path());
        writeFileAtomic(xml, ticketCfdi());
    }
    void TearDown() override { TCFDPrinting::canvasFactory = nullptr; }

    std::string printEscPos(const std::string& currency) {
        TCFDPrinting t(1, port.string(), doc, xml, prompter);
        t.setDatosFactura({"Vendedor", "", "Caja", "Pedido", "", ""}, {"Ana", "x", "3", "", "", ""},
                          "1,111.00", currency);
        t.printTicket();
        return readFile(port);
    }
};

TEST_F(TicketTest, EscPosGoldenTicket) {
    const std::string bytes = printEscPos("USD Dolar Estadounidense");
    const std::string cadena = Utf8ToWin1252(TCFDReader(xml).CadenaOriginal);
    const std::string words =
        trim(getCantidadConLetra(1, 1, Money::fromRaw(11110000), "", CentsRule::RoundHalfUp) + " USD USD");
    const std::string eq = std::string(40, '=') + "\n";
    const std::string expected =
        std::string("\x1b@\x1bt\x10\x1b" "a\x01\x1b!\x11" "Factura\n\n\x1b" "a") + std::string("\x00\x1b!\x00\x1b!\x01", 7) + eq +
        "Vendedor:\nAna\nCaja:\n3\n" + eq + "\n" +
        "\xD1" "and\xFA" " Comercial\nAAA010101AAA\n\x1b!\x01" +
        "JUAREZ 10  CENTRO 64000\nMONTERREY MONTERREY NUEVO LEON MEXICO\n" +
        "Expedido en:\nHIDALGO 5\nMEXICO\n" + eq +
        "Cliente G\xFC" "ero\nXAXX010101000\n\x1b!\x01" "MORELOS\nMEXICO\n" + eq +
        "Folio Fiscal:\n6F8B2C1A-3D4E-4F50-8A9B-0C1D2E3F4A5B\n"
        "No. de Serie del Certificado del SAT:\n20001000000100003992\n"
        "Fecha y hora de la certificaci\xF3n:\n2026-03-15T10:31:00\n" + eq + std::string("\x1b!\x00", 3) +
        "FOLIO:A15\nNo.Cert:20001000000200000192\n" + std::string("\x1b" "a\x00", 3) +
        "Fecha:2026-03-15T10:30:00\n" + std::string("\x1b" "a\x00", 3) + "\x1b!\x01" + eq +
        "Cant  Descripcion       Precio   importe\n" + eq +
        "2.00  Mesa             $250.00   $500.00\n"
        "   Aduana:NUEVO LAREDO\nPedimento:10 47 3807 8003832\n    Fecha:2026-01-10\n"
        "1.50  Instalacion de   $333.33   $500.00\n"
        "      muebles de oficina con garantia\n" + eq +
        "          Sub-Total:             1000.00\n"
        "         Descuento :              $50.00\n"
        "         IVA 16.00%:             $152.00\n"
        "         ISH 2.00 %:              $20.00\n"
        "  RET. IVA 10.6667%:             $106.67\n"
        "         ISN 0.50 %:               $5.00\n"
        "          Servicios:              $12.50\n"
        "          TOTAL USD:            1,111.00\n" + eq +
        "Forma de pago: PAGO EN UNA SOLA EXHIBICION\n" + eq + words + "\n" +
        "Total en MXN $ 19442.50\n1USD = 17.500000 MXN\n" +
        "\x1b" "d\x02\x1b!\x01" + eq + "ESTE DOCUMENTO ES UNA REPRESENTACION IMPRESA DE UN CFDI\n" + eq +
        "Sello del CFDI:\n" + eq + "SELLOCFD\n" + eq + "Sello del SAT:\n" + eq + "SELLOSAT\n" + eq +
        "Cadena Original del Complemento de certificaci\xF3n del SAT:\n" + eq + cadena + "\n" + eq +
        "\x1b" "a\x01\x1b!\x11***GRACIAS POR SU COMPRA***\n" + std::string("\x1dVB\x00\x1bp\x00\x3c\x78", 9);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(bytes.find('\xC3'), std::string::npos);
    EXPECT_EQ(prompter.shown.size(), 1u);  // one pass, one question
}

TEST_F(TicketTest, CurrencyChoiceSelectsTheWordsLine) {
    const std::string pesos = getCantidadConLetra(1, 1, Money::fromRaw(11110000), "PESOS", CentsRule::RoundHalfUp);
    const std::string plain = getCantidadConLetra(1, 1, Money::fromRaw(11110000), "", CentsRule::RoundHalfUp);
    struct Case {
        const char* choice;
        std::string line;  // empty: none
    };
    for (const Case& c : {Case{"MXN Peso Mexicano", trim(pesos + " USD MXN")},
                          Case{"USD Dolar Estadounidense", trim(plain + " USD USD")},
                          Case{"EUR Euro", trim(plain + " USD EUR")}, Case{"", ""}, Case{"JPY Yen", ""}}) {
        SCOPED_TRACE(c.choice);
        const std::string bytes = printEscPos(c.choice);
        const std::string before = "PAGO EN UNA SOLA EXHIBICION\n" + std::string(40, '=') + "\n";
        const auto at = bytes.find(before);
        ASSERT_NE(at, std::string::npos);
        const std::string next = bytes.substr(at + before.size(), bytes.find('\n', at + before.size()) - at - before.size());
        if (c.line.empty())
            EXPECT_EQ(next, "Total en MXN $ 19442.50");
        else
            EXPECT_EQ(next, c.line);
    }
}

TEST_F(TicketTest, NoExchangeLinesForPesos) {
    std::string text = ticketCfdi();
    text.replace(text.find("<korvi2010:moneda>USD"), 21, "<korvi2010:moneda>MXN");
    writeFileAtomic(xml, text);
    const std::string bytes = printEscPos("MXN Peso");
    EXPECT_EQ(bytes.find("Total en"), std::string::npos);
    EXPECT_EQ(bytes.find(" = "), std::string::npos);
}

TEST(TicketRows, ConceptAndTotalColumns) {
    // The row of the usual case: every piece in its columns.
    EXPECT_EQ(TCFDPrinting::writeLineaConcepto("1.00", "Tornillo de 3cm", "$10.00", "$10.00"),
              "1.00  Tornillo de 3cm   $10.00    $10.00");
    const std::string row = TCFDPrinting::writeLineaConcepto("10.5", "Mesa", "$250.00", "$2625.00");
    EXPECT_EQ(row.substr(0, 4), "10.5");
    EXPECT_EQ(row.find("Mesa"), 6u);
    EXPECT_EQ(row.find("$250.00") + 7, 30u);
    EXPECT_EQ(row.size(), 40u);
    // A long description goes on below instead of under the price.
    const std::string longRow = TCFDPrinting::writeLineaConcepto(
        "1.00", "Escritorio ejecutivo de madera de roble macizo con cajonera y cerradura", "$9999.99",
        "$99999.99");
    EXPECT_EQ(longRow,
              "1.00  Escritorio      $9999.99 $99999.99\n"
              "      ejecutivo de madera de roble\n"
              "      macizo con cajonera y cerradura");
    // A description without blanks is cut where the room ends.
    EXPECT_EQ(TCFDPrinting::writeLineaConcepto("1.00", std::string(30, 'X'), "$1.00", "$1.00"),
              "1.00  " + std::string(18, 'X') + " $1.00     $1.00\n      " + std::string(12, 'X'));

    EXPECT_EQ(TCFDPrinting::writeLineaTotal("Sub-Total:", "1160.00"), "          Sub-Total:             1160.00");
    EXPECT_EQ(TCFDPrinting::writeLineaTotal("Una etiqueta muy larga:", "$1.00"),
              "Una etiqueta muy larga:            $1.00");
}

TEST(TicketRows, RetentionPercentages) {
    struct Case {
        const char* impuesto;
        const char* importe;
        const char* subTotal;
        const char* iva;
        const char* expected;
    };
    for (const Case& c : {Case{"IVA", "106.60", "1000", "160", "10.6667"},
                          Case{"IVA", "107.00", "1000", "160", "10.6667"},
                          Case{"IVA", "106.67", "1000", "160", "10.6667"},
                          Case{"IVA", "107.10", "1000", "160", "10.7100"},
                          Case{"IVA", "73.30", "1000", "160", "7.3333"},
                          Case{"IVA", "74.00", "1000", "160", "7.3333"},
                          Case{"IVA", "160.00", "1000", "160.00", "100"},
                          Case{"IVA", "40.00", "1000", "0", "4.0000"},
                          Case{"ISR", "100.00", "1000", "160", "10.00"},
                          Case{"ISR", "106.67", "1000", "106.67", "10.67"},
                          Case{"IVA", "10.00", "0", "160", ""}}) {
        EXPECT_EQ(TCFDPrinting::porcentajeRetencion(c.impuesto, c.importe, c.subTotal, c.iva), c.expected)
            << c.impuesto << " " << c.importe << "/" << c.subTotal;
    }
}

TEST_F(TicketTest, YesThenNoPrintsTwicePortFailingTwiceAsksNothing) {
    prompter.answers = {MsgResult::Yes, MsgResult::No};
    printEscPos("");
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].caption, "Imprimiendo");
    EXPECT_EQ(prompter.shown[0].text,
              "Verifique que el ticket este completo y bien impreso, ¿Desea imprimirlo nuevamente?");
    EXPECT_EQ(prompter.shown[0].icon, MsgIcon::Question);

    prompter.shown.clear();
    TCFDPrinting t(1, (home / "no/such/folder/ticket.prn").string(), doc, xml, prompter);
    EXPECT_THROW(t.printTicket(), TicketError);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(TicketTest, PortNames) {
    EXPECT_EQ(ticketPortDevice("LPT1"), fs::path("/dev/lp0"));
    EXPECT_EQ(ticketPortDevice("lpt3"), fs::path("/dev/lp2"));
    EXPECT_EQ(ticketPortDevice("COM4"), fs::path("/dev/ttyS3"));
    EXPECT_EQ(ticketPortDevice("/tmp/t.prn"), fs::path("/tmp/t.prn"));
    EXPECT_THROW(ticketPortDevice("LPT9"), TicketError);
    IniFile ini(home / "printers.ini");
    ini.writeString("Ports", "LPT1", "/dev/usb/lp0");
    ini.writeString("Ports", "CAJA", "impresora");
    EXPECT_EQ(ticketPortDevice("lpt1"), fs::path("/dev/usb/lp0"));
    EXPECT_THROW(ticketPortDevice("CAJA"), TicketError);
}

// A port that cannot be opened says why in Spanish, naming the port and the
// device. Causes this process can make are made for real; the others (tests
// run as root, who may write anywhere) are checked by their error number.
TEST_F(TicketTest, PortThatCannotOpenSaysWhy) {
    fs::create_directories(home / "carpeta");
    writeFileAtomic(home / "archivo", "x");
    writeFileAtomic(home / "solo-lectura", "x");
    fs::permissions(home / "solo-lectura", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Opening a socket file gives "no such device or address" (when the
    // temporary folder's path is short enough for a socket).
    std::optional<fs::path> socketPath = home / "s";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (socketPath->string().size() < sizeof addr.sun_path) {
        std::strcpy(addr.sun_path, socketPath->c_str());
        ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    } else {
        socketPath.reset();
    }
    const bool root = ::geteuid() == 0;

    const std::string noDevice =
        "no existe el dispositivo ni la carpeta que lo contiene (revise que la impresora esté conectada y encendida)";
    const std::string denied =
        "permiso denegado (el usuario necesita permiso de escritura en el dispositivo: el grupo lp para las "
        "impresoras, dialout para los puertos serie)";
    const std::string noAddress =
        "no hay ningún dispositivo conectado en esa dirección (revise que la impresora esté conectada y encendida)";
    struct Case {
        const char* what;
        int err;
        std::optional<fs::path> device;  // where the cause is made for real
        std::string reason;
    } cases[] = {
        {"missing folder", ENOENT, home / "no/existe/lp0", noDevice},
        {"a folder", EISDIR, home / "carpeta", "es una carpeta, no un dispositivo ni un archivo"},
        {"a file used as a folder", ENOTDIR, home / "archivo/lp0", "una parte de la ruta no es una carpeta"},
        {"no write permission", EACCES, root ? std::nullopt : std::optional(home / "solo-lectura"), denied},
        {"operation not permitted", EPERM, std::nullopt, denied},
        {"a socket", ENXIO, socketPath, noAddress},
        {"no such device", ENODEV, std::nullopt, noAddress},
        {"busy", EBUSY, std::nullopt, "el dispositivo está ocupado por otro programa"},
        {"read-only", EROFS, std::nullopt, "el sistema de archivos es de solo lectura"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ticketPortReason(c.err), c.reason);
        if (!c.device) continue;
        TCFDPrinting t(1, c.device->string(), doc, xml, prompter);
        try {
            t.printTicket();
            ADD_FAILURE() << "printed";
        } catch (const TicketError& e) {
            EXPECT_EQ(std::string(e.what()), "No se pudo abrir el puerto " + c.device->string() + ": " + c.reason);
        }
    }
    ::close(sock);
    // A number without a text of its own still says which error it was.
    EXPECT_NE(ticketPortReason(EOVERFLOW).find(std::to_string(EOVERFLOW)), std::string::npos);
    EXPECT_TRUE(prompter.shown.empty());
}

// A port name mapped in printers.ini: the message names both the port and
// its device.
TEST_F(TicketTest, MappedPortThatCannotOpenNamesPortAndDevice) {
    const fs::path device = home / "usb/lp0";
    IniFile(home / "printers.ini").writeString("Ports", "CAJA", device.string());
    TCFDPrinting t(1, "CAJA", doc, xml, prompter);
    try {
        t.printTicket();
        FAIL() << "printed";
    } catch (const TicketError& e) {
        EXPECT_EQ(std::string(e.what()), "No se pudo abrir el puerto CAJA (" + device.string() +
                                             "): no existe el dispositivo ni la carpeta que lo contiene (revise "
                                             "que la impresora esté conectada y encendida)");
    }
    EXPECT_TRUE(prompter.shown.empty());
    // Once the device is there, the same port prints.
    fs::create_directories(device.parent_path());
    prompter.answers = {MsgResult::No};
    t.printTicket();
    EXPECT_EQ(readFile(device).substr(0, 2), "\x1b@");
}

// ---- the driver ticket ----

struct DrawnText {
    int x, y;
    std::string text;
    int page;
};

class RecordingCanvas : public TicketCanvas {
public:
    std::vector<DrawnText>* texts;
    int* pages;
    bool* ended;
    int height;
    RecordingCanvas(std::vector<DrawnText>* t, int* p, bool* e, int h) : texts(t), pages(p), ended(e), height(h) {}
    void beginDoc() override { *pages = 1; }
    void textOut(int x, int y, const std::string& text) override { texts->push_back({x, y, text, *pages}); }
    int textWidth(const std::string& text) override { return 6 * static_cast<int>(utf8ToUtf32(text).size()); }
    int pageWidth() override { return 300; }
    int pageHeight() override { return height; }
    void drawBitmap(int x, int y, const fs::path& bmp) override {
        texts->push_back({x, y, "<bitmap " + bmp.filename().string() + ">", *pages});
    }
    void newPage() override { ++*pages; }
    void endDoc() override { *ended = true; }
    void abortDoc() override { *ended = false; }
};

TEST_F(TicketTest, DriverTicketPositions) {
    std::vector<DrawnText> texts;
    int pages = 0;
    bool ended = false;
    TCFDPrinting::canvasFactory = [&] { return std::make_unique<RecordingCanvas>(&texts, &pages, &ended, 100000); };
    TCFDPrinting t(0, "LPT1", doc, xml, prompter);
    t.setDatosFactura({"Vendedor", "", "", "", "", ""}, {"Ana", "", "", "", "", ""}, "", "");
    t.printTicket();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(fs::exists(home / "Kodrix.bmp"));
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, std::string(33, '='));
    EXPECT_EQ(texts[0].y, 1);
    EXPECT_EQ(texts[1].text, "FACTURA");
    EXPECT_EQ(texts[1].y, 13);
    auto find = [&](const std::string& s) {
        for (const auto& d : texts)
            if (d.text == s) return d;
        ADD_FAILURE() << "not drawn: " << s;
        return DrawnText{};
    };
    EXPECT_EQ(find("Vendedor:\n").x, 0);
    const DrawnText mesa = find("Mesa");
    EXPECT_EQ(mesa.x, 70);
    EXPECT_EQ(find("2.00").y, mesa.y);
    EXPECT_EQ(find("$250.00").x, 325 - 42);
    EXPECT_EQ(find("$500.00").x, 425 - 42);
    const DrawnText sub = find("Sub-Total:");
    EXPECT_EQ(sub.x, 100 - 60);
    EXPECT_EQ(find("1000.00").x, 200 - 42);
    EXPECT_EQ(find("1111.00").x, 200 - 42);  // the total as written
    find("TOTAL USD:");
    // The bitmap closes the ticket, one unit below the last line.
    EXPECT_EQ(texts.back().text, "<bitmap Kodrix.bmp>");
    EXPECT_EQ(texts.back().x, 0);
    EXPECT_EQ(texts.back().y, texts[texts.size() - 2].y + 12 + 1);
    EXPECT_EQ(pages, 1);
}

TEST_F(TicketTest, DriverTicketWrapsAndBreaksPages) {
    std::string text = ticketCfdi();
    text.replace(text.find("SELLOCFD"), 8, std::string(120, 'S'));
    writeFileAtomic(xml, text);
    std::vector<DrawnText> texts;
    int pages = 0;
    bool ended = false;
    TCFDPrinting::canvasFactory = [&] { return std::make_unique<RecordingCanvas>(&texts, &pages, &ended, 240); };
    TCFDPrinting t(0, "LPT1", doc, xml, prompter);
    t.printTicket();
    int wrapped = 0;
    for (const auto& d : texts) {
        if (d.text == std::string(50, 'S') || d.text == std::string(20, 'S')) ++wrapped;
        if (d.text.rfind("<bitmap", 0) != 0) {
            EXPECT_LE(d.y + 12, 240) << d.text;
            EXPECT_LE(6 * static_cast<int>(utf8ToUtf32(d.text).size()), 300) << d.text;
        }
    }
    EXPECT_EQ(wrapped, 3);
    EXPECT_GT(pages, 5);
    EXPECT_TRUE(ended);
}

TEST_F(TicketTest, FailingBarcodeIsAnErrorAndNothingIsPrinted) {
    std::vector<DrawnText> texts;
    int pages = 0;
    bool ended = false;
    TCFDPrinting::canvasFactory = [&] { return std::make_unique<RecordingCanvas>(&texts, &pages, &ended, 100000); };
    writeFileAtomic(home / "Kodrix.bmp", "stale");
    const auto saved = TCFDPrinting::generaKodrix;
    TCFDPrinting::generaKodrix = [](const char*, int32_t, int32_t) { return int32_t{2}; };
    TCFDPrinting t(0, "LPT1", doc, xml, prompter);
    EXPECT_THROW(t.printTicket(), TicketError);
    TCFDPrinting::generaKodrix = saved;
    EXPECT_TRUE(texts.empty());
    EXPECT_EQ(pages, 0);
    EXPECT_FALSE(fs::exists(home / "Kodrix.bmp"));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(TicketTest, NoPrinterIsAClearError) {
    TCFDPrinting t(0, "LPT1", doc, xml, prompter);
    try {
        t.printTicket();
        FAIL();
    } catch (const TicketError& e) {
        EXPECT_NE(std::string(e.what()).find("impresora"), std::string::npos);
    }
}

}  // namespace
