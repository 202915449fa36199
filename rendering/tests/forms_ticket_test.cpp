// The driver ticket on a real Qt page, printed into a PDF file: its text
// reads back and its bar code scans.
#include <gtest/gtest.h>

#include "QtTicketCanvas.h"
#include "core/FileIO.h"
#include "core/IniFile.h"
#include "rendering/CFDPrinting.h"
#include "support/QtApp.h"
#include "support/RunProgram.h"
#include "support/ScriptedPrompter.h"
#include "support/TempProgramFolder.h"
#include "ticket_fixture.h"

namespace fs = std::filesystem;
using namespace travesa;
using namespace travesa::test;
using travesa::rendering::QtTicketCanvas;

namespace {

TEST(QtTicket, PrintsIntoAPdfThatReadsBack) {
    qtApp();
    TempProgramFolder home;
    const fs::path xml = home / "A15.xml";
    writeFileAtomic(xml, ticketCfdi());
    IniFile(home / "printers.ini").writeInteger("Miniprinter", "interlineado", 32);
    const fs::path pdf = home / "ticket.pdf";
    TCFDPrinting::canvasFactory = [&] { return std::make_unique<QtTicketCanvas>(QString::fromStdString(pdf.string())); };
    ScriptedPrompter prompter;
    XmlDocument doc;
    TCFDPrinting ticket(0, "LPT1", doc, xml, prompter);
    ticket.printTicket();
    TCFDPrinting::canvasFactory = nullptr;

    const ProgramRun text = runProgram({"pdftotext", pdf.string(), "-"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("FACTURA"), std::string::npos);
    EXPECT_NE(text.out.find(kTicketUuid), std::string::npos);

    const ProgramRun pages = runProgram({"pdftoppm", "-r", "203", "-gray", "-png", pdf.string(), (home / "page").string()});
    ASSERT_EQ(pages.exitCode, 0) << pages.err;
    bool scanned = false;
    for (const auto& entry : fs::directory_iterator(home.path()))
        if (entry.path().extension() == ".png") {
            const auto qr = decodeQrImage(entry.path());
            if (qr && qr->find(kTicketUuid) != std::string::npos) scanned = true;
        }
    EXPECT_TRUE(scanned);
}

}  // namespace

namespace {

TEST(QtTicket, AMissingQueueIsAClearError) {
    qtApp();
    TempProgramFolder home;
    IniFile(home / "printers.ini").writeString("Miniprinter", "impresora", "cola-que-no-existe");
    try {
        QtTicketCanvas canvas;
        FAIL() << "a canvas without a printer";
    } catch (const TicketError& e) {
        EXPECT_NE(std::string(e.what()).find("cola-que-no-existe"), std::string::npos);
    }
}

}  // namespace
