// The company setup of the configuration wizard, on a temporary program
// folder with seal files made for the test.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "company/CompanySchema.h"
#include "core/Constants.h"
#include "company/Data.h"
#include "core/DataProtect.h"
#include "core/Database.h"
#include "core/FileIO.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "cfdi/Signer.h"
#include "support/FixedClock.h"
#include "support/RunProgram.h"
#include "support/ScriptedPrompter.h"
#include "support/SealFiles.h"
#include "support/TempProgramFolder.h"
#include "support/TestNames.h"
#include "wizard/Setup.h"
#include "company_setup_fixture.h"
#include "wizard/Signer.h"

using namespace travesa::wizard;

namespace {

struct Rows {
    std::vector<std::string> columns;
    std::vector<std::vector<DbValue>> rows;

    std::string text(size_t row, const std::string& column) const {
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i] == column) {
                const DbValue& v = rows.at(row)[i];
                if (auto s = std::get_if<std::string>(&v)) return *s;
                if (auto n = std::get_if<int64_t>(&v)) return std::to_string(*n);
                return "<null>";
            }
        ADD_FAILURE() << "no column " << column;
        return {};
    }
};

Rows readTable(const std::string& table) {
    Rows out;
    if (!fs::exists(companyDatabasePath())) return out;
    Database db(companyDatabasePath());
    if (!db.tableExists(table)) return out;
    Statement st = db.prepare("SELECT * FROM " + quoteIdentifier(table) + " ORDER BY rowid");
    for (int i = 0; i < st.columnCount(); ++i) out.columns.push_back(st.columnName(i));
    while (st.step()) {
        std::vector<DbValue> row;
        for (int i = 0; i < st.columnCount(); ++i) row.push_back(st.value(i));
        out.rows.push_back(std::move(row));
    }
    return out;
}

std::string dateOf(TimePoint tp) { return dateValue(toLocal(tp)); }

class SetupTest : public WizardTest {
protected:
    // As typed, with the blanks and small letters the wizard trims and raises.
    CompanySetup company() const {
        CompanySetup d = test::sampleCompanySetup(seal);
        d.rfc = " aaa010101aaa ";
        d.serie = " a ";
        return d;
    }

    std::string tasa(const std::string& key) {
        return IniFile(program / ("db/" + key + "IVA.ini")).readString("IVA", "tasa");
    }

    // Nothing of a company was written: no list row, no seal files.
    void expectNothingWritten() {
        EXPECT_TRUE(readTable("dbempresas").rows.empty());
        EXPECT_FALSE(fs::exists(program / "certikey/csd.key"));
        EXPECT_FALSE(fs::exists(program / "certikey/csd.cer"));
        EXPECT_FALSE(fs::exists(program / "db/AAA010101AAAIVA.ini"));
    }
};

TEST_F(SetupTest, CompleteCompanyHasItsRowsAndFiles) {
    ASSERT_TRUE(setupCompany(company(), clock, prompter));
    EXPECT_TRUE(prompter.shown.empty());

    for (const char* folder : {"db", "certikey", "pdfexped", "xmlexped", "netdir", "privatedir"})
        EXPECT_TRUE(fs::is_directory(program / folder)) << folder;

    Rows empresas = readTable("dbempresas");
    ASSERT_EQ(empresas.rows.size(), 1u);
    EXPECT_EQ(empresas.text(0, "rfc"), "AAA010101AAA");
    EXPECT_EQ(empresas.text(0, "nombre"), "Comercial de Prueba SA de CV");

    Rows suc = readTable("AAA010101AAAdbsucursales");
    ASSERT_EQ(suc.rows.size(), 1u);
    EXPECT_EQ(suc.text(0, "sucname"), "MATRIZ");
    EXPECT_EQ(suc.text(0, "sucalias"), "MATRIZ");
    EXPECT_EQ(suc.text(0, "tipo"), "1");
    EXPECT_EQ(suc.text(0, "local"), "Cuauhtémoc");
    EXPECT_EQ(suc.text(0, "muni"), "Cuauhtémoc");
    EXPECT_EQ(suc.text(0, "edo"), "Ciudad de México");
    EXPECT_EQ(suc.text(0, "pais"), "México");
    EXPECT_EQ(suc.text(0, "cadu"), dateOf(seal.notAfter));
    EXPECT_EQ(suc.text(0, "seriecer"), seal.number);
    EXPECT_EQ(suc.text(0, "sello"), "csd.key");
    EXPECT_EQ(suc.text(0, "certi"), "csd.cer");
    EXPECT_EQ(suc.text(0, "tel"), "<null>");
    EXPECT_EQ(suc.text(0, "mail"), "<null>");
    // The key password is never kept in the clear, and the sealing gets it back.
    std::string pass = suc.text(0, "pass");
    EXPECT_EQ(pass.find(seal.password), std::string::npos);
    EXPECT_TRUE(DataProtect::isProtected(pass));
    EXPECT_EQ(DataProtect::unprotect(pass), seal.password);

    Rows dir = readTable("AAA010101AAAdbdirsuc");
    ASSERT_EQ(dir.rows.size(), 1u);
    EXPECT_EQ(dir.text(0, "sucname"), "MATRIZ");
    EXPECT_EQ(dir.text(0, "direccion"), "Av. Juárez");
    EXPECT_EQ(dir.text(0, "noe"), "100");
    EXPECT_EQ(dir.text(0, "noi"), "N/A");
    EXPECT_EQ(dir.text(0, "colonia"), "Centro");
    EXPECT_EQ(dir.text(0, "cp"), "06000");

    Rows series = readTable("AAA010101AAAdbseries");
    ASSERT_EQ(series.rows.size(), 1u);
    EXPECT_EQ(series.text(0, "sucname"), "MATRIZ");
    EXPECT_EQ(series.text(0, "serie"), "A");
    EXPECT_EQ(series.text(0, "fini"), "1");
    EXPECT_EQ(series.text(0, "fdin"), "100");
    EXPECT_EQ(series.text(0, "folio"), "1");
    EXPECT_EQ(series.text(0, "cant"), "99");
    EXPECT_EQ(series.text(0, "exped"), "0");
    EXPECT_EQ(series.text(0, "tipo"), "1");

    EXPECT_EQ(tasa("AAA010101AAA"), "16");

    EXPECT_EQ(readFile(program / "certikey/csd.key"), readFile(seal.key));
    EXPECT_EQ(readFile(program / "certikey/csd.cer"), readFile(seal.cer));
    struct stat st {};
    ASSERT_EQ(::stat((program / "certikey/csd.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The key in certikey opens with the password the office row keeps.
    EXPECT_TRUE(CheckKeyPassword((program / "certikey" / suc.text(0, "sello")).string(),
                                 DataProtect::unprotect(pass)));
}

#ifdef TRAVESA_KESTROM_FILE
TEST_F(SetupTest, MainProgramOpensTheCompany) {
    ASSERT_TRUE(setupCompany(company(), clock, prompter));
    fs::copy_file(TRAVESA_KESTROM_FILE, program / "Lib/libKestrom.so");

    TData data(prompter, clock);
    ASSERT_TRUE(data.openEmpresa("AAA010101AAA"));
    EXPECT_EQ(data.claveEmpresa, "AAA010101AAA");
    EXPECT_EQ(data.emisor.rfc, "AAA010101AAA");
    EXPECT_EQ(data.emisor.nombre, "Comercial de Prueba SA de CV");
    EXPECT_EQ(data.emisor.calle, "Av. Juárez");
    EXPECT_EQ(data.emisor.codigoPostal, "06000");
    EXPECT_EQ(data.emisor.municipio, "Cuauhtémoc");
    EXPECT_EQ(data.emisor.pais, "México");
    EXPECT_TRUE(prompter.shown.empty());
    // It added its own tables and kept the wizard's rows.
    EXPECT_TRUE(data.KORVIDB().tableExists("AAA010101AAAcfd32014"));
    EXPECT_EQ(readTable("AAA010101AAAdbsucursales").rows.size(), 1u);
    EXPECT_EQ(readTable("AAA010101AAAdbseries").rows.size(), 1u);
}
#endif

TEST_F(SetupTest, FinishingTwiceAddsNothingAndRewritesTheRate) {
    CompanySetup d = company();
    ASSERT_TRUE(setupCompany(d, clock, prompter));
    d.zona = ZonaIva::Frontera;
    ASSERT_TRUE(setupCompany(d, clock, prompter));
    EXPECT_TRUE(prompter.shown.empty());

    EXPECT_EQ(readTable("dbempresas").rows.size(), 1u);
    EXPECT_EQ(readTable("AAA010101AAAdbsucursales").rows.size(), 1u);
    EXPECT_EQ(readTable("AAA010101AAAdbdirsuc").rows.size(), 1u);
    EXPECT_EQ(readTable("AAA010101AAAdbseries").rows.size(), 1u);
    EXPECT_EQ(tasa("AAA010101AAA"), "11");
    EXPECT_EQ(readFile(program / "certikey/csd.key"), readFile(seal.key));
}

TEST_F(SetupTest, RfcWithAmpersandNamesTablesWithUnderscore) {
    CompanySetup d = company();
    d.rfc = "a&b010101ab1";
    const auto own = test::makeSealFiles(sealDir / "amp", {.rfc = "A&B010101AB1"});
    d.archivoCer = own.cer.string();
    ASSERT_TRUE(setupCompany(d, clock, prompter));

    Rows empresas = readTable("dbempresas");
    ASSERT_EQ(empresas.rows.size(), 1u);
    EXPECT_EQ(empresas.text(0, "rfc"), "A_B010101AB1");
    for (const char* suffix : {"dbsucursales", "dbdirsuc", "dbseries"})
        EXPECT_EQ(readTable(std::string("A_B010101AB1") + suffix).rows.size(), 1u) << suffix;
    EXPECT_EQ(tasa("A_B010101AB1"), "16");
    // The real RFC stays known for the invoices.
    Database db(companyDatabasePath());
    EXPECT_EQ(companyRfc(db, "A_B010101AB1"), "A&B010101AB1");
}

TEST_F(SetupTest, VatRateByZoneBeforeAndAfter2010) {
    struct Case {
        ZonaIva zona;
        DateTime today;
        const char* tasa;
    } cases[] = {
        {ZonaIva::RestoDelPais, {2009, 12, 31, 23, 59, 59}, "15"},
        {ZonaIva::Frontera, {2009, 12, 31, 23, 59, 59}, "10"},
        {ZonaIva::RestoDelPais, {2010, 1, 1, 0, 0, 0}, "16"},
        {ZonaIva::Frontera, {2010, 1, 1, 0, 0, 0}, "11"},
        {ZonaIva::RestoDelPais, {2014, 3, 15, 10, 0, 0}, "16"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tasaIva(c.zona, c.today), c.tasa);
        CompanySetup d = company();
        d.zona = c.zona;
        clock.set(c.today);
        ASSERT_TRUE(setupCompany(d, clock, prompter));
        EXPECT_EQ(tasa("AAA010101AAA"), c.tasa) << c.today.year;
    }
}

TEST_F(SetupTest, WrongPasswordStopsOnTheSealPageAndWritesNothing) {
    ScriptedPrompter page;
    const std::string rfc = "AAA010101AAA";
    EXPECT_FALSE(checkSealPage(seal.key.string(), "otra", seal.cer.string(), rfc, page));
    EXPECT_EQ(page.messages(), std::vector<std::string>{kMsgPasswordIncorrecto});
    // The right password passes only once a certificate was chosen.
    EXPECT_TRUE(checkSealPage(seal.key.string(), seal.password, seal.cer.string(), rfc, page));
    EXPECT_FALSE(checkSealPage(seal.key.string(), seal.password, "", rfc, page));
    EXPECT_EQ(page.messages(), (std::vector<std::string>{kMsgPasswordIncorrecto, kMsgFaltaCertificado}));

    CompanySetup d = company();
    d.password = "otra";
    EXPECT_FALSE(setupCompany(d, clock, prompter));
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{kMsgPasswordIncorrecto});
    expectNothingWritten();
}

TEST_F(SetupTest, BadValuesAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        void (*change)(CompanySetup&);
        std::string message;
    } cases[] = {
        {"short RFC", [](CompanySetup& d) { d.rfc = "AAA010101AA"; }, rfcMessage()},
        {"RFC with a path", [](CompanySetup& d) { d.rfc = "../010101AAA"; }, rfcMessage()},
        {"no razón social", [](CompanySetup& d) { d.razonSocial = " "; },
         "Indique la razón social."},
        {"no municipio", [](CompanySetup& d) { d.municipio = ""; }, "Indique el municipio."},
        {"long postal code", [](CompanySetup& d) { d.codigoPostal = "0600012"; },
         "En el código postal caben a lo más 6 caracteres."},
        {"equal folios", [](CompanySetup& d) { d.folioFinal = d.folioInicial; }, kMsgFolios},
        {"folio beyond the column",
         [](CompanySetup& d) { d.folioFinal = 2147483648LL; },
         "Los folios deben ser números enteros entre 0 y 2147483647."},
        {"long series", [](CompanySetup& d) { d.serie = "ABCDEFGHIJK"; },
         "La serie admite a lo más 10 letras (A-Z, Ñ); déjela vacía si no solicitó una."},
        {"no certificate", [](CompanySetup& d) { d.archivoCer = "/nonexistent/x.cer"; },
         kMsgCertificado},
        {"key file missing", [](CompanySetup& d) { d.archivoKey = "/nonexistent/x.key"; },
         "No se pudo leer la llave: /nonexistent/x.key"},
        {"no key chosen", [](CompanySetup& d) { d.archivoKey = ""; }, kMsgFaltaLlave},
        {"no certificate chosen", [](CompanySetup& d) { d.archivoCer = " "; }, kMsgFaltaCertificado},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPrompter p;
        CompanySetup d = company();
        c.change(d);
        EXPECT_FALSE(setupCompany(d, clock, p));
        EXPECT_EQ(p.messages(), std::vector<std::string>{c.message});
        expectNothingWritten();
    }
}

// A key that is not the certificate's, or a certificate of another RFC,
// would give seals that are never stamped: refused before anything is
// written. The RFC is the first one the certificate names; a certificate
// naming none is taken as before.
TEST_F(SetupTest, SealFilesOfAnotherCertificateOrRfcAreRefused) {
    const auto otherKey = test::makeSealFiles(sealDir / "ajena", {.variant = test::SealVariant::OtherKey});
    struct Case {
        const char* what;
        std::string cerRfc;  // the certificate's x500UniqueIdentifier
        bool otherKey;
        std::string message;  // empty: accepted
    } cases[] = {
        {"key of another certificate", "AAA010101AAA", true, kMsgLlaveAjena},
        {"another RFC", "BBB010101BBB", false, otherRfcMessage("BBB010101BBB", "AAA010101AAA")},
        {"the representative's RFC is the company's", "BBB010101BBB / AAA010101AAA", false,
         otherRfcMessage("BBB010101BBB", "AAA010101AAA")},
        {"company and representative", "AAA010101AAA / BBBB800101BB1", false, ""},
        {"no RFC in the certificate", "", false, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempProgramFolder fresh;
        const auto files = test::makeSealFiles(sealDir / std::to_string(++n), {.rfc = c.cerRfc});
        CompanySetup d = company();
        d.archivoCer = files.cer.string();
        d.archivoKey = (c.otherKey ? otherKey.key : files.key).string();
        ScriptedPrompter p;
        EXPECT_EQ(setupCompany(d, clock, p), c.message.empty());
        if (c.message.empty()) {
            EXPECT_TRUE(p.shown.empty());
            continue;
        }
        EXPECT_EQ(p.messages(), std::vector<std::string>{c.message});
        EXPECT_TRUE(readTable("dbempresas").rows.empty());
        EXPECT_FALSE(fs::exists(fresh / "certikey" / files.cer.filename()));
    }
}

TEST(RfcForm, UpperCasedAndCheckedBeforeItNamesAnything) {
    struct Case {
        const char* typed;
        const char* rfc;  // nullptr: refused
    } cases[] = {
        {"AAA010101AAA", "AAA010101AAA"},
        {" aaa010101aaa", "AAA010101AAA"},
        {"AAAA010101AAA", "AAAA010101AAA"},
        {"ñaa010101aa1", "ÑAA010101AA1"},
        {"A&B010101AB1", "A&B010101AB1"},
        {"AAA010101AA", nullptr},      // 11 characters
        {"AAAA010101AAAA", nullptr},   // 14 characters
        {"AAA01010AAAA", nullptr},     // date part not digits
        {"AAA-10101AAA", nullptr},
        {"AAA010101A/A", nullptr},
        {"AA1010101AAA", nullptr},
    };
    for (const auto& c : cases) {
        auto got = normalizeRfc(c.typed);
        if (c.rfc) {
            ASSERT_TRUE(got) << c.typed;
            EXPECT_EQ(*got, c.rfc);
            EXPECT_TRUE(isValidCompanyKey(companyKey(*got))) << c.typed;
        } else {
            EXPECT_FALSE(got) << c.typed;
        }
    }
}

TEST(SeriesAndFolios, KeyFilterAndRange) {
    struct Key {
        char32_t typed;
        std::optional<char32_t> passes;
    } keys[] = {
        {U'ñ', U'Ñ'}, {U'1', std::nullopt}, {U'a', U'A'},  {U'Ñ', U'Ñ'},
        {U'Z', U'Z'}, {U'-', std::nullopt}, {U'\b', U'\b'}, {U'é', std::nullopt},
    };
    for (const auto& k : keys) EXPECT_EQ(seriesKey(k.typed), k.passes) << int(k.typed);

    EXPECT_EQ(checkSeries("", 1, 2), std::nullopt);
    EXPECT_EQ(checkSeries("ñA", 0, 2147483647), std::nullopt);
    EXPECT_EQ(checkSeries("A", 1, 1), kMsgFolios);
    EXPECT_EQ(checkSeries("A", 5, 3), kMsgFolios);
    EXPECT_NE(checkSeries("A", -1, 3), std::nullopt);
    EXPECT_NE(checkSeries("A1", 1, 3), std::nullopt);
    EXPECT_EQ(normalizeSerie(" ña "), "ÑA");
}

TEST(Summary, AddressInTwoLines) {
    CompanySetup d;
    d.razonSocial = "Comercial";
    d.rfc = "aaa010101aaa";
    d.calle = "Juárez";
    d.noExterior = "10";
    d.noInterior = "N/A";
    d.colonia = "Centro";
    d.codigoPostal = "06000";
    d.municipio = "Cuauhtémoc";
    d.estado = "CDMX";
    d.pais = "México";
    EXPECT_EQ(companySummary(d),
              "Comercial\r\naaa010101aaa\r\nJuárez 10 Centro 06000\r\nCuauhtémoc CDMX México");
    d.noInterior = "B";
    d.localidad = "Ciudad";
    EXPECT_EQ(companySummary(d), "Comercial\r\naaa010101aaa\r\nJuárez 10 B Centro 06000\r\n"
                                 "Ciudad Cuauhtémoc CDMX México");
}

// A seal file of the same name that already lies in certikey.
TEST_F(SetupTest, SealFileAlreadyThere) {
    fs::create_directories(program / "certikey");

    // Same bytes: the same seal file, reused.
    writeFileAtomic(program / "certikey/csd.cer", readFile(seal.cer));
    ASSERT_TRUE(setupCompany(company(), clock, prompter));
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(readTable("AAA010101AAAdbsucursales").rows.size(), 1u);
}

TEST_F(SetupTest, SealFileWithOtherBytesIsNeverOverwritten) {
    fs::create_directories(program / "certikey");
    const std::string other = "the seal key of another company";
    writeFileAtomic(program / "certikey/csd.key", other);

    EXPECT_FALSE(setupCompany(company(), clock, prompter));
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{copyErrorMessage()});
    EXPECT_EQ(copyErrorMessage(),
              std::string("Problemas al copiar los sellos de facturación a ") + NombreProducto);
    EXPECT_EQ(readFile(program / "certikey/csd.key"), other);
    // The setup stopped: the company was not registered.
    EXPECT_TRUE(readTable("dbempresas").rows.empty());
    EXPECT_FALSE(fs::exists(program / "certikey/csd.cer"));
    EXPECT_FALSE(fs::exists(program / "db/AAA010101AAAIVA.ini"));
}

TEST_F(SetupTest, KeyAndCertificateOfTheSameNameAreRefused) {
    fs::create_directories(sealDir / "otra");
    fs::copy_file(seal.cer, sealDir / "otra/csd.key");
    CompanySetup d = company();
    d.archivoCer = (sealDir / "otra/csd.key").string();
    EXPECT_FALSE(setupCompany(d, clock, prompter));
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{copyErrorMessage()});
    expectNothingWritten();
}

TEST_F(SetupTest, OtherOfficeButNoHeadOfficeAddsNoBranch) {
    ASSERT_TRUE(setupCompany(company(), clock, prompter));
    {
        Database db(companyDatabasePath());
        db.exec("UPDATE \"AAA010101AAAdbsucursales\" SET sucname = 'NORTE'");
        db.exec("DELETE FROM \"AAA010101AAAdbseries\"");
    }
    ASSERT_TRUE(setupCompany(company(), clock, prompter));
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{kMsgUnaSucursal});
    Rows suc = readTable("AAA010101AAAdbsucursales");
    ASSERT_EQ(suc.rows.size(), 1u);
    EXPECT_EQ(suc.text(0, "sucname"), "NORTE");
    // The other steps still ran.
    EXPECT_EQ(readTable("AAA010101AAAdbseries").rows.size(), 1u);
}

// Certificates made with the openssl command line from the test key, with
// the key usage given (empty: no key-usage extension at all).
class CertificateTest : public SetupTest {
protected:
    fs::path certificate(const std::string& name, const std::string& keyUsage) {
        fs::path out = sealDir / name;
        std::vector<std::string> argv = {
            "openssl", "req", "-new", "-x509", "-key", seal.key.string(), "-keyform", "DER",
            "-passin", "pass:" + seal.password, "-subj", "/CN=Prueba", "-days", "30",
            "-set_serial", "0x3330303031303030303030333030303233373039", "-outform", "DER",
            "-out", out.string()};
        if (!keyUsage.empty()) {
            argv.push_back("-addext");
            argv.push_back("keyUsage=" + keyUsage);
        }
        auto run = test::runProgram(argv);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return out;
    }
};

TEST_F(CertificateTest, OnlyASealKeyUsageGivesTheValidityEnd) {
    struct Case {
        const char* keyUsage;
        bool seal;
    } cases[] = {
        {"digitalSignature,nonRepudiation", true},
        {"critical,digitalSignature,nonRepudiation", true},
        {"digitalSignature", false},
        {"digitalSignature,nonRepudiation,keyEncipherment", false},
        {"", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyUsage);
        fs::path cer = certificate("c" + std::to_string(n++) + ".cer", c.keyUsage);
        ScriptedPrompter p;
        CertificateReading r = readCertificate(cer.string(), p, clock);
        // The number is read either way, and the person may go on.
        EXPECT_EQ(r.number, "30001000000300023709");
        EXPECT_EQ(r.caducidad.has_value(), c.seal);
        if (c.seal)
            EXPECT_TRUE(p.shown.empty());
        else
            EXPECT_EQ(p.messages(), std::vector<std::string>{kMsgNoEsSello});

        wizard::TSigner signer(p);
        signer.setArchivoCer(cer.string());
        EXPECT_EQ(signer.getCaducidad() == "-1", !c.seal);
    }
}

TEST_F(CertificateTest, CompanyWithANonSealCertificateIsStillSetUp) {
    fs::path cer = certificate("firma.cer", "digitalSignature");
    CompanySetup d = company();
    d.archivoCer = cer.string();
    ASSERT_TRUE(setupCompany(d, clock, prompter));
    Rows suc = readTable("AAA010101AAAdbsucursales");
    ASSERT_EQ(suc.rows.size(), 1u);
    EXPECT_EQ(suc.text(0, "seriecer"), "30001000000300023709");
    EXPECT_EQ(suc.text(0, "certi"), "firma.cer");
    EXPECT_EQ(suc.text(0, "cadu").size(), 10u);
}

TEST_F(SetupTest, ReadingTheCertificate) {
    ScriptedPrompter p;
    CertificateReading r = readCertificate(seal.cer.string(), p, clock);
    EXPECT_EQ(r.number, seal.number);
    ASSERT_TRUE(r.caducidad);
    EXPECT_EQ(dateValue(*r.caducidad), dateOf(seal.notAfter));
    EXPECT_TRUE(p.shown.empty());

    // On the day it ends, or later, the person is told it has expired.
    FixedClock late{seal.notAfter};
    r = readCertificate(seal.cer.string(), p, late);
    EXPECT_TRUE(r.caducidad);
    EXPECT_EQ(p.messages(), std::vector<std::string>{kMsgCaducado});

    ScriptedPrompter bad;
    writeFileAtomic(sealDir / "basura.cer", "not a certificate");
    r = readCertificate((sealDir / "basura.cer").string(), bad, clock);
    EXPECT_TRUE(r.number.empty());
    EXPECT_FALSE(r.caducidad);
    EXPECT_EQ(bad.messages(), std::vector<std::string>{kMsgCertificado});
    ASSERT_EQ(bad.shown.size(), 1u);
    EXPECT_EQ(bad.shown[0].caption, Dedovaz_Idovude);
}

}  // namespace

namespace {

// Every way the chosen seal files can be wrong stops the set-up with its
// message before anything of the company is written.
TEST_F(SetupTest, BadSealFilesAreRefusedAndNothingWritten) {
    struct Case {
        const char* what;
        test::SealVariant variant;
        std::string message;
    } cases[] = {
        {"key opens with another password", test::SealVariant::WrongPassword, kMsgPasswordIncorrecto},
        {"key file is no key", test::SealVariant::GarbageKey, kMsgPasswordIncorrecto},
        {"certificate file is no certificate", test::SealVariant::GarbageCertificate, kMsgCertificado},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const test::SealFiles bad = test::makeSealFiles(dir.path(), {.variant = c.variant});
        ScriptedPrompter p;
        CompanySetup d = company();
        d.archivoKey = bad.key.string();
        d.archivoCer = bad.cer.string();
        d.password = bad.password;
        EXPECT_FALSE(setupCompany(d, clock, p));
        EXPECT_EQ(p.messages(), std::vector<std::string>{c.message});
        expectNothingWritten();
    }
}

// Text that would change a query if it were pasted into one is stored as it
// stands, and touches no other row or table.
TEST_F(SetupTest, SqlTextInValuesIsStoredAsItStands) {
    CompanySetup d = company();
    d.razonSocial = "O'Brien'); DROP TABLE dbempresas; --";
    d.calle = "Calle \"5\"; DELETE FROM AAA010101AAAdbdirsuc; --";
    d.colonia = "x' OR '1'='1";
    d.municipio = "Robert\"); DROP TABLE \"AAA010101AAAdbseries\"; --";
    ASSERT_TRUE(setupCompany(d, clock, prompter));

    Rows empresas = readTable("dbempresas");
    ASSERT_EQ(empresas.rows.size(), 1u);
    EXPECT_EQ(empresas.text(0, "nombre"), d.razonSocial);
    Rows dir = readTable("AAA010101AAAdbdirsuc");
    ASSERT_EQ(dir.rows.size(), 1u);
    EXPECT_EQ(dir.text(0, "direccion"), d.calle);
    EXPECT_EQ(dir.text(0, "colonia"), d.colonia);
    Rows suc = readTable("AAA010101AAAdbsucursales");
    ASSERT_EQ(suc.rows.size(), 1u);
    EXPECT_EQ(suc.text(0, "muni"), d.municipio);
    EXPECT_EQ(readTable("AAA010101AAAdbseries").rows.size(), 1u);
}

}  // namespace
