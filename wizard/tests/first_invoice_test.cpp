// A company made by the wizard on an empty program folder issues its first
// invoice: the account comes from the account command of the built Orbeta,
// and the stylesheet, the invoice layout and the page backgrounds are the
// ones installed beside the executable (the build's program folder), since
// the new folder has none of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "cfdi/CadenaOriginal.h"
#include "company/CompanySchema.h"
#include "company/Data.h"
#include "core/DataProtect.h"
#include "core/Encoding.h"
#include "core/FileIO.h"
#include "core/ProgramFolder.h"
#include "issuing/Output.h"
#include "issuing/Pipeline.h"
#include "issuing/Stamping.h"
#include "issuing/VelmarIssue.h"
#include "issuing/VelmarSale.h"
#include "support/ErpFixture.h"
#include "support/FixedClock.h"
#include "support/ScriptedPrompter.h"
#include "support/SealFiles.h"
#include "support/TempProgramFolder.h"
#include "support/TestNames.h"
#include "wizard/Account.h"
#include "wizard/Setup.h"
#include "company_setup_fixture.h"

namespace {

// Every box shown, for a failure's message.
std::string shownTexts(const ScriptedPrompter& prompter) {
    std::string out;
    for (const Shown& s : prompter.shown) out += "[" + s.caption + "] " + s.text + "\n";
    return out;
}

const char* const kInstalledData[] = {"ostring.xsl", "invoiceFormat.xml", "templates.xml"};

// The program folder a person starts with: nothing of the installation in it.
class EmptyProgramFolder : public ::testing::Test {
protected:
    TempProgramFolder prog;
    TempDir sealDir;

    void SetUp() override {
        for (const char* name : kInstalledData) fs::remove(prog / name);
        setenv("TRAVESA_DATA", TRAVESA_PROGRAM_DIR, 1);
    }
    void TearDown() override { unsetenv("TRAVESA_DATA"); }

    std::string shell(const std::string& command) {
        const fs::path out = sealDir.path() / "out.txt";
        const int rc = std::system((command + " > '" + out.string() + "' 2>&1").c_str());
        return std::to_string(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1) + "|" + readFile(out);
    }
};

}  // namespace

TEST(InstalledData, ProgramFolderCopyFirstThenTheInstalledOne) {
    TempProgramFolder prog;
    TempDir installed;
    writeFileAtomic(installed.path() / "ostring.xsl", "installed");
    setenv("TRAVESA_DATA", installed.path().c_str(), 1);
    for (const char* name : kInstalledData) fs::remove(prog / name);
    EXPECT_EQ(installedDataPath("ostring.xsl"), installed.path() / "ostring.xsl");
    writeFileAtomic(prog / "ostring.xsl", "own");
    EXPECT_EQ(installedDataPath("ostring.xsl"), prog / "ostring.xsl");
    // Neither: the program folder's name, for the message that follows.
    EXPECT_EQ(installedDataPath("templates.xml"), prog / "templates.xml");
    fs::create_directory(prog / "invoiceFormat.xml");  // not a file: passed over
    EXPECT_EQ(installedDataPath("invoiceFormat.xml"), prog / "invoiceFormat.xml");
    unsetenv("TRAVESA_DATA");
    // Without TRAVESA_DATA: beside the executable.
    fs::remove(prog / "ostring.xsl");
    EXPECT_EQ(installedDataPath("ostring.xsl"),
              fs::exists(executableFolder() / "ostring.xsl") ? executableFolder() / "ostring.xsl"
                                                             : prog / "ostring.xsl");
}

#if defined(TRAVESA_ORBETA_FILE) && defined(TRAVESA_KESTROM_FILE)
TEST_F(EmptyProgramFolder, WizardCompanyWithTheAccountCommandIssuesItsFirstSale) {
    const std::string orbeta = std::string("'") + TRAVESA_ORBETA_FILE + "' --cuenta-timbrado";
    // The account: the password comes in on the standard input, never as an argument.
    EXPECT_EQ(shell("printf 'mi clave\\n' | " + orbeta + " AAA010101AAA"),
              "0|Cuenta de timbrado de AAA010101AAA guardada en " + (prog / "Timbrado.ini").string() + "\n");
    const std::string ini = readFile(prog / "Timbrado.ini");
    EXPECT_EQ(ini.find("mi clave"), std::string::npos);
    const StampingAccount account = readStampingAccount();
    EXPECT_EQ(account.user, "AAA010101AAA");
    EXPECT_EQ(account.password, "mi clave");

    // The company, as the wizard's "Terminar" makes it.
    FixedClock clock{toLocal(std::chrono::system_clock::now())};
    ScriptedPrompter prompter;
    const SealFiles seal = makeSealFiles(sealDir.path());
    const wizard::CompanySetup d = sampleCompanySetup(seal);
    ASSERT_TRUE(wizard::setupCompany(d, clock, prompter)) << shownTexts(prompter);
    for (const char* name : kInstalledData) EXPECT_FALSE(fs::exists(prog / name)) << name;

    // The main program opens it and issues the ERP's first sale.
    fs::copy_file(TRAVESA_KESTROM_FILE, prog / "Lib/libKestrom.so");
    ErpFixture erp;
    ErpFixture::writeOdbcIni("AAA010101AAA");
    TData data(prompter, clock);
    ASSERT_TRUE(data.openEmpresa("AAA010101AAA"));
    data.regimenFiscal = "Régimen General de Ley Personas Morales";
    VelmarSale sale(data, prompter);
    sale.readSettings();
    sale.loadSeriesTimbres();
    ASSERT_FALSE(sale.series.empty());
    sale.selectSerie(0);
    ASSERT_TRUE(sale.loadSale("1")) << shownTexts(prompter);

    ViewerPdfRenderer renderer(clock);
    CfdTicketPrinter printer(prompter);
    prompter.answers.push_back(MsgResult::No);  // no preview
    IssueServices services{navoltService(), kodrixBarcodeWriter(), renderer, printer, prompter, clock, {}, {}};
    int told = 0;
    const int listener = addIssuedListener([&] { ++told; });
    const IssueResult r = issueInvoice(data, velmarIssueRequest(sale, ""), services);
    removeIssuedListener(listener);
    ASSERT_TRUE(r.registered) << r.failure << shownTexts(prompter);
    EXPECT_EQ(told, 1);  // the browser hears of it
    EXPECT_TRUE(isValidUuid(r.uuid));

    const std::string stamped = readFile(r.stampedPath);
    const std::string cadena = cadenaOriginal(stamped);
    EXPECT_TRUE(opensslVerifiesSello(seal.cer, cadena, documentSello(stamped)) ||
                opensslVerifiesSello(seal.cer, Utf8ToWin1252(cadena), documentSello(stamped)));
    ASSERT_TRUE(fs::is_regular_file(r.pdfPath)) << r.pdfPath;
    EXPECT_EQ(std::system(("qpdf --check '" + r.pdfPath.string() + "' > /dev/null").c_str()), 0);
}

TEST_F(EmptyProgramFolder, AccountCommandRefusesAnEmptyUserOrPassword) {
    const std::string orbeta = std::string("'") + TRAVESA_ORBETA_FILE + "' --cuenta-timbrado";
    struct Case {
        std::string command, expected;
    } cases[] = {
        {"printf 'clave\\n' | " + orbeta,
         "2|Escriba el usuario de la cuenta de timbrado: Orbeta --cuenta-timbrado <usuario>\n"},
        {"printf '\\n' | " + orbeta + " AAA010101AAA",
         "2|La contraseña de la cuenta de timbrado está vacía; no se guardó nada.\n"},
        {orbeta + " AAA010101AAA < /dev/null",
         "2|La contraseña de la cuenta de timbrado está vacía; no se guardó nada.\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shell(c.command), c.expected) << c.command;
        EXPECT_FALSE(fs::exists(prog / "Timbrado.ini")) << c.command;
    }
}

TEST_F(EmptyProgramFolder, AccountCommandReplacesTheAccountAndTellsWhenItCannotWrite) {
    std::istringstream first("primera\n"), second("segunda\r\n");
    std::ostringstream out, err;
    EXPECT_TRUE(wizard::missingAccountMessage());  // the wizard's closing hint
    ASSERT_EQ(wizard::registerStampingAccount("AAA010101AAA", first, out, err), 0) << err.str();
    ASSERT_EQ(wizard::registerStampingAccount(" BBB010101BBB ", second, out, err), 0) << err.str();
    EXPECT_EQ(readStampingAccount().user, "BBB010101BBB");
    EXPECT_EQ(readStampingAccount().password, "segunda");
    EXPECT_EQ(wizard::missingAccountMessage(), std::nullopt);

    fs::remove(prog / "Timbrado.ini");
    fs::create_directory(prog / "Timbrado.ini");  // cannot be written as a file
    std::istringstream third("tercera\n");
    std::ostringstream err2;
    EXPECT_EQ(wizard::registerStampingAccount("AAA010101AAA", third, out, err2), 1);
    EXPECT_NE(err2.str().find("No se pudo guardar la cuenta de timbrado en " +
                              (prog / "Timbrado.ini").string()),
              std::string::npos)
        << err2.str();
    EXPECT_EQ(err2.str().find("tercera"), std::string::npos);
}
#endif
