// The settings kept beside the company: currency rates, logo and layout
// packs, ticket printers, the fiscal regime and the mail account.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "company/CompanySchema.h"
#include "company/Data.h"
#include "core/Bitmap.h"
#include "core/Database.h"
#include "core/FileIO.h"
#include "shell/Divisas.h"
#include "company/MailAccount.h"
#include "shell/Personalizacion.h"
#include "shell/Printers.h"
#include "shell/Regimen.h"
#include "support/Bitmap.h"
#include "support/ScriptedPrompter.h"
#include "support/TempProgramFolder.h"

namespace fs = std::filesystem;
using namespace travesa;
using namespace travesa::shell;
using namespace travesa::test;

namespace {

// Company key for the per-company paths in these tests (logo and fiscal regime). The regime test
// adds "BBB010101BBB" as a second company to show that the two entries are kept apart.
const char* const kKey = "AAA010101AAA";

// Each test gets a new TempProgramFolder and ScriptedPrompter. Tests read prompter.shown to check
// the caption, text and icon of every message raised.
class SettingsTest : public ::testing::Test {
protected:
    TempProgramFolder home;
    ScriptedPrompter prompter;

    std::string disk(const fs::path& p) const { return tryReadFile(p).value_or("<none>"); }
};

// ---- currency rates ----

TEST_F(SettingsTest, RatesTypedAreStoredWithFourDecimalsAndShownWithSix) {
    // No rates file exists yet, so the expected text below is the whole file that saveDivisas
    // writes.
    EXPECT_FALSE(divisasFileExists());
    RateTexts typed;
    // rateFieldOnExit pads the text to six decimals as the field is left: "13.123456" stays as it
    // is, and an empty field becomes "0.000000".
    typed[VentaUSD] = rateFieldOnExit("13.123456");
    typed[CompraUSD] = rateFieldOnExit("");   // entered and left empty
    typed[VentaEUR] = rateFieldOnExit("1.");
    // This field is set directly, without rateFieldOnExit, so saveDivisas must also accept
    // unpadded text such as "0.00005".
    typed[CompraEUR] = "0.00005";
    EXPECT_EQ(typed[VentaUSD], "13.123456");
    EXPECT_EQ(typed[CompraUSD], "0.000000");
    // Saving rounds each rate to four decimals and drops trailing zeros: 13.123456 becomes
    // 13.1235, "1." becomes 1, "0.000000" becomes 0, and 0.00005 rounds up to 0.0001. Lines end in
    // CRLF and a blank line separates the two sections.
    saveDivisas(typed);
    // Sale before purchase, dollar before euro, in their shortest form.
    EXPECT_EQ(disk(divisasFilePath()),
              "[DivisasVenta]\r\nUSD=13.1235\r\nEUR=1\r\n\r\n[DivisasCompra]\r\nUSD=0\r\nEUR=0.0001\r\n");
    // Reading pads back to six decimals, so the saved 13.1235 shows as 13.123500; the two digits
    // lost on saving do not return.
    const RateTexts shown = readDivisas();
    EXPECT_EQ(shown[VentaUSD], "13.123500");
    EXPECT_EQ(shown[CompraUSD], "0.000000");
    EXPECT_EQ(shown[VentaEUR], "1.000000");
    EXPECT_EQ(shown[CompraEUR], "0.000100");
}

// A value that is not a number ("abc") or a key that is missing reads as 1. An LF-only file is
// parsed too: EUR=20.5 shows as 20.500000, and the empty [DivisasCompra] section gives 1 for both
// purchase rates.
TEST_F(SettingsTest, RatesMissingOrUnreadableShowOne) {
    writeFileAtomic(divisasFilePath(), "[DivisasVenta]\nUSD=abc\nEUR=20.5\n[DivisasCompra]\n");
    const RateTexts shown = readDivisas();
    EXPECT_EQ(shown[VentaUSD], "1.000000");
    EXPECT_EQ(shown[VentaEUR], "20.500000");
    EXPECT_EQ(shown[CompraUSD], "1.000000");
    EXPECT_EQ(shown[CompraEUR], "1.000000");
}

// For each bad text, saveDivisas is tried with it in the last field and then in the first. Both
// throw RateConversionError and the file stays byte for byte the same, so all four fields are
// converted before anything is written.
TEST_F(SettingsTest, ARateThatIsNoNumberWritesNothing) {
    const std::string before = "[DivisasVenta]\r\nUSD=12\r\nEUR=14\r\n";
    writeFileAtomic(divisasFilePath(), before);
    for (const char* bad : {"", ".", "1.2.3", "12a"}) {
        RateTexts fields{"15.5", "16", "17", bad};  // the last one is written last
        EXPECT_THROW(saveDivisas(fields), RateConversionError) << bad;
        fields = {bad, "16", "17", "18"};
        EXPECT_THROW(saveDivisas(fields), RateConversionError) << bad;
        EXPECT_EQ(disk(divisasFilePath()), before) << bad;
    }
}

// Accepts digits with at most one dot and at most ten characters. Empty text and a lone dot pass
// as partial input; signs, commas, spaces, exponents and an eleventh character fail.
TEST(RateKeyFilter, DigitsAndOneDotUpToTenCharacters) {
    for (const char* ok : {"", ".", "13.123456", "1234567890", "1.", ".5"}) EXPECT_TRUE(isRateText(ok)) << ok;
    for (const char* bad : {"1.2.", "12345678901", "-1", "1,5", " 1", "1e5"}) EXPECT_FALSE(isRateText(bad)) << bad;
    // Typing 1.2.3 key by key: the second dot is dropped.
    std::string text;
    // Simulates key-by-key typing: a character is kept only if the text with it still passes. The
    // second dot of "1.2.3" is dropped, giving "1.23".
    for (char c : std::string("1.2.3"))
        if (isRateText(text + c)) text += c;
    EXPECT_EQ(text, "1.23");
    // On leaving the field, a lone dot reads as zero, and a full ten-digit whole number still gets
    // six decimals appended.
    EXPECT_EQ(rateFieldOnExit("."), "0.000000");
    EXPECT_EQ(rateFieldOnExit("1234567890"), "1234567890.000000");
}

// ---- logo ----

struct LogoCase {
    // The case name becomes the suffix of the instantiated test's name (see the name generator
    // passed to INSTANTIATE_TEST_SUITE_P).
    const char* name;
    int width, height;
    // Whether saveLogo should accept this size and replace the logo.
    bool stored;
};

class LogoTest : public SettingsTest, public ::testing::WithParamInterface<LogoCase> {};

TEST_P(LogoTest, OnlyABitmapOfAtMost200By90ReplacesTheLogo) {
    const LogoCase& c = GetParam();
    // A 1x1 logo already exists, so a refused save can be checked as leaving those exact bytes in
    // place.
    fs::create_directories(home / "db");
    const std::string old = encodeBmp(travesa::Bitmap{1, 1, {9, 9, 9}});
    writeFileAtomic(logoPath(kKey), old);

    // An 8-bit picture with a palette: every pixel's colour must survive.
    BmpShape shape{c.width, c.height, 8};
    shape.palette = {0x102030, 0xFFFFFF, 0xC00040, 0x00FF00};
    // Pixel i takes palette index i*7%5, so the indexes run 0,2,4,1,3 and repeat, mixing colours
    // across the picture.
    for (int i = 0; i < c.width * c.height; ++i) shape.pixels.push_back(uint32_t(i * 7 % 5));
    const fs::path source = home / "elegido.bmp";
    writeFileAtomic(source, makeBmp(shape));

    // saveLogo returns whether it stored the picture. It shows exactly one message either way,
    // captioned "Travesa Logo".
    EXPECT_EQ(saveLogo(kKey, source.string(), prompter), c.stored);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, "Travesa Logo");
    // On refusal the message is a warning naming the 200 x 90 limit, and the former logo is
    // untouched. One pixel over in either dimension is enough to refuse.
    if (!c.stored) {
        EXPECT_EQ(prompter.shown[0].text, "La imagen de logo debe tener una medida máxima de 200 x 90 pixeles");
        EXPECT_EQ(prompter.shown[0].icon, MsgIcon::Warning);
        EXPECT_EQ(disk(logoPath(kKey)), old);
        return;
    }
    EXPECT_EQ(prompter.shown[0].text, "Se ha guardado el logo a utilizar");
    const auto header = readBitmap(logoPath(kKey));
    ASSERT_TRUE(header);
    // The stored logo is 24-bit even though the source is 8-bit with a palette.
    EXPECT_EQ(header->bitsPerPixel, 24);
    const travesa::Bitmap want = decodeBmp(makeBmp(shape));
    const travesa::Bitmap got = loadBmp(logoPath(kKey));
    EXPECT_EQ(got.width, c.width);
    EXPECT_EQ(got.height, c.height);
    // The stored RGB must equal the source decoded through its own palette, so every palette
    // lookup is resolved when the logo is saved.
    EXPECT_EQ(got.rgb, want.rgb);
}

// Boundary cases: exactly at the limit, a small picture, and one pixel over in width and in
// height.
INSTANTIATE_TEST_SUITE_P(Sizes, LogoTest,
                         ::testing::Values(LogoCase{"Exactly200x90", 200, 90, true},
                                           LogoCase{"Small", 3, 2, true},
                                           LogoCase{"Wider201", 201, 90, false},
                                           LogoCase{"Taller91", 200, 91, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file whose content is not a BMP and a path that does not exist each fail with an error
// message. The first gives "Bitmap image is not valid".
TEST_F(SettingsTest, ALogoThatIsNoBitmapLeavesTheFormerOne) {
    fs::create_directories(home / "db");
    const std::string old = encodeBmp(travesa::Bitmap{1, 1, {9, 9, 9}});
    writeFileAtomic(logoPath(kKey), old);
    writeFileAtomic(home / "logo.bmp", "GIF89a not a bitmap");
    EXPECT_FALSE(saveLogo(kKey, (home / "logo.bmp").string(), prompter));
    EXPECT_FALSE(saveLogo(kKey, (home / "missing.bmp").string(), prompter));
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].text, "Bitmap image is not valid");
    EXPECT_EQ(prompter.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(prompter.shown[1].icon, MsgIcon::Error);
    // A bare name without a folder part does nothing at all.
    EXPECT_FALSE(saveLogo(kKey, "logo.bmp", prompter));
    EXPECT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(disk(logoPath(kKey)), old);
}

// ---- layout packs ----

class PackTest : public SettingsTest {
protected:
    // Holds the chosen folders and the symlink target, outside the program folder.
    TempDir outside;

    // A chosen folder holding two regular files and what must never be copied.
    fs::path chosen(const std::string& name) {
        const fs::path dir = outside / name;
        fs::create_directories(dir / "sub");
        writeFileAtomic(dir / "invoiceFormat.xml", "<formato/>");
        writeFileAtomic(dir / "fondo.bmp", "BM pixels");
        writeFileAtomic(dir / ".hidden", "secret");
        writeFileAtomic(dir / "sub/inner.xml", "<x/>");
        fs::create_symlink(outside / "target.txt", dir / "enlace.txt");
        writeFileAtomic(outside / "target.txt", "linked");
        // A named pipe. Opening it for reading blocks until a writer appears, so an import that
        // tried to copy it would hang.
        EXPECT_EQ(::mkfifo((dir / "tuberia").c_str(), 0600), 0);
        return dir;
    }

    // File names directly inside dir, sorted so comparisons do not depend on directory iteration
    // order.
    static std::vector<std::string> entries(const fs::path& dir) {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(PackTest, ImportCopiesOnlyTheRegularVisibleFiles) {
    // listPacks gives an empty list while the Personalizaciones folder does not exist.
    EXPECT_TRUE(listPacks().empty());  // no Personalizaciones folder yet
    // Appending "" gives a path ending in "/". The pack is still named "Azul", the last non-empty
    // part, and success shows no message.
    EXPECT_EQ(importPack(chosen("Azul") / "", prompter), ImportResult::Imported);  // trailing "/"
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(entries(personalizacionesPath()), std::vector<std::string>{"Azul"});
    // Only the two regular, visible files arrive. The hidden file, the subfolder, the symlink and
    // the FIFO are all skipped.
    EXPECT_EQ(entries(personalizacionesPath() / "Azul"),
              (std::vector<std::string>{"fondo.bmp", "invoiceFormat.xml"}));
    EXPECT_EQ(disk(personalizacionesPath() / "Azul/invoiceFormat.xml"), "<formato/>");
    // The copy is a real file, not a link to the source.
    EXPECT_FALSE(fs::is_symlink(personalizacionesPath() / "Azul/fondo.bmp"));
    // The pack folder is created with mode 0755.
    EXPECT_EQ(fs::status(personalizacionesPath() / "Azul").permissions() & fs::perms::all,
              fs::perms(0755));
}

TEST_F(PackTest, AnExistingPackIsLeftAsItIsWhateverItsLetterCase) {
    fs::create_directories(personalizacionesPath() / "azul");
    writeFileAtomic(personalizacionesPath() / "azul/invoiceFormat.xml", "<viejo/>");
    // Names are compared without letter case: "AZUL" matches the existing "azul". The result is
    // Exists, with no message, and the old content stays.
    EXPECT_EQ(importPack(chosen("AZUL"), prompter), ImportResult::Exists);
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(entries(personalizacionesPath()), std::vector<std::string>{"azul"});
    EXPECT_EQ(entries(personalizacionesPath() / "azul"), std::vector<std::string>{"invoiceFormat.xml"});
    EXPECT_EQ(disk(personalizacionesPath() / "azul/invoiceFormat.xml"), "<viejo/>");
}

TEST_F(PackTest, AFailedImportLeavesNothingBehind) {
    // The chosen folder went away after it was chosen: the work folder was
    // already made inside Personalizaciones.
    fs::create_directories(personalizacionesPath());
    // A missing source fails with an error that names the folder, and no partly made pack folder
    // is left in Personalizaciones.
    EXPECT_EQ(importPack(outside / "Ausente", prompter), ImportResult::Failed);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].icon, MsgIcon::Error);
    EXPECT_NE(prompter.shown[0].text.find("Ausente"), std::string::npos);
    EXPECT_TRUE(entries(personalizacionesPath()).empty());

    // A folder that may not be written (the owner's permission bits do not bind root).
    if (::geteuid() != 0) {
        const fs::path dir = chosen("Verde");
        // Personalizaciones becomes owner read and execute only, so creating the pack folder
        // fails. Full owner rights are restored right after so the following lines can list it.
        fs::permissions(personalizacionesPath(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(importPack(dir, prompter), ImportResult::Failed);
        fs::permissions(personalizacionesPath(), fs::perms::owner_all);
        EXPECT_TRUE(entries(personalizacionesPath()).empty());
        // The failed write shows a second error message.
        EXPECT_EQ(prompter.shown.size(), 2u);
    }
    // A name that is no pack name.
    EXPECT_EQ(importPack(outside / ".oculta", prompter), ImportResult::Failed);
    EXPECT_EQ(importPack("/", prompter), ImportResult::Failed);
    EXPECT_TRUE(entries(personalizacionesPath()).empty());
}

TEST_F(PackTest, ListIsSortedWithoutLetterCaseAndShowsOnlyFolders) {
    // The dot-prefixed folder is hidden from the list and the plain file is not a pack. Sorting
    // ignores case, so Alfa, beta, Delta, gamma.
    for (const char* d : {"beta", "Alfa", "gamma", ".importando-x1", "Delta"})
        fs::create_directories(personalizacionesPath() / d);
    writeFileAtomic(personalizacionesPath() / "archivo.xml", "x");
    EXPECT_EQ(listPacks(), (std::vector<std::string>{"Alfa", "beta", "Delta", "gamma"}));
}

// ---- ticket printers ----

TEST_F(SettingsTest, PrintersFileWithoutItAndAfterEachSave) {
    // With no file, readPrinters gives defaults: the ESC/POS driver, port LPT1, line spacing 12
    // and always off.
    EXPECT_FALSE(printersFileExists());
    PrinterSettings none = readPrinters();
    EXPECT_TRUE(none.escPos());
    EXPECT_EQ(none.port, "LPT1");
    EXPECT_EQ(none.interlineado, 12);
    EXPECT_FALSE(none.always);

    // The first argument true is written as driver=1. The full save also writes alto and ancho as
    // 210 and a separate [Printer] section.
    savePrinters(true, "LPT1", "12", false);
    EXPECT_EQ(disk(printersFilePath()),
              "[Miniprinter]\r\ndriver=1\r\nport=LPT1\r\ninterlineado=12\r\nalto=210\r\nancho=210\r\n"
              "\r\n[Printer]\r\nalways=0\r\n");

    // "Acpetar" writes driver, port and always only.
    savePrinterChoice(false, "COM2", true);
    EXPECT_EQ(disk(printersFilePath()),
              "[Miniprinter]\r\ndriver=2\r\nport=COM2\r\ninterlineado=12\r\nalto=210\r\nancho=210\r\n"
              "\r\n[Printer]\r\nalways=1\r\n");
}

TEST_F(SettingsTest, PrintersAcpetarAloneAndAnUnknownDriver) {
    // With no file present, savePrinterChoice writes just its three keys.
    savePrinterChoice(true, "usb0", false);
    EXPECT_EQ(disk(printersFilePath()), "[Miniprinter]\r\ndriver=1\r\nport=usb0\r\n\r\n[Printer]\r\nalways=0\r\n");
    // driver=3 is neither known value, so escPos() is false. The missing port falls back to LPT1.
    writeFileAtomic(printersFilePath(), "[Miniprinter]\r\ndriver=3\r\n");
    const PrinterSettings s = readPrinters();
    EXPECT_FALSE(s.escPos());
    EXPECT_EQ(s.port, "LPT1");
}

TEST_F(SettingsTest, ABadLineSpacingWritesNothing) {
    // Empty text, values above 255, non-digits and a sign each throw LineSpacingError before any
    // file is created.
    for (const char* bad : {"", "256", "1a", "-1", "1000"}) {
        EXPECT_THROW(savePrinters(true, "LPT1", bad, true), LineSpacingError) << bad;
        EXPECT_FALSE(printersFileExists()) << bad;
    }
    // The accepted range is 0 to 255, and leading zeros are allowed.
    EXPECT_EQ(parseInterlineado("0"), 0);
    EXPECT_EQ(parseInterlineado("255"), 255);
    EXPECT_EQ(parseInterlineado("007"), 7);
    // The typing filter lets an empty field through but refuses a fourth character.
    EXPECT_TRUE(isInterlineadoText(""));
    EXPECT_FALSE(isInterlineadoText("1234"));
}

// ---- fiscal regime ----

TEST_F(SettingsTest, ChangedRegimeGoesToTheFileAndTheDataModule) {
    TData data(prompter);
    data.claveEmpresa = kKey;
    // Another company's entry is saved first, so the check below proves that changeRegimen touches
    // only kKey's entry.
    saveRegimen("BBB010101BBB", "ARRENDAMIENTO");
    // On success the new regime goes into both data.regimenFiscal and the file.
    EXPECT_TRUE(changeRegimen(data, "INTERESES"));
    EXPECT_EQ(data.regimenFiscal, "INTERESES");
    EXPECT_EQ(readRegimen(kKey), "INTERESES");
    EXPECT_EQ(readRegimen("BBB010101BBB"), "ARRENDAMIENTO");

    const std::string before = disk(regimenFilePath());
    // An empty regime is refused: false is returned, and neither the data module nor the file
    // changes.
    EXPECT_FALSE(changeRegimen(data, ""));
    EXPECT_EQ(data.regimenFiscal, "INTERESES");
    EXPECT_EQ(disk(regimenFilePath()), before);
}

TEST_F(SettingsTest, RegimeFileThatIsAFolderIsToldInSpanishAndLeftAlone) {
    // A folder takes the place of the regime file.
    std::filesystem::create_directory(regimenFilePath());
    TData data(prompter);
    data.claveEmpresa = kKey;
    // Reading through the folder gives an empty regime rather than an error.
    EXPECT_EQ(readRegimen(kKey), "");
    // Both ensureRegimenFile and changeRegimen must throw FileError. Its Spanish text starts with
    // the save failure and names the file as not a regular file.
    for (int way = 0; way < 2; ++way) {
        try {
            if (way == 0) ensureRegimenFile(kKey);
            else changeRegimen(data, "INTERESES");
            ADD_FAILURE() << "saved";
        } catch (const FileError& e) {
            const std::string text = e.what();
            EXPECT_EQ(text.rfind("No se pudo guardar el régimen fiscal", 0), 0u) << text;
            EXPECT_NE(text.find("RegimenFiscal.ini\" no es un archivo normal"), std::string::npos) << text;
        }
    }
    // The folder is never removed or replaced.
    EXPECT_TRUE(std::filesystem::is_directory(regimenFilePath()));
}

// ---- mail account ----

class MailTest : public SettingsTest {
protected:
    std::unique_ptr<Database> db;
    TableRef mail;

    void SetUp() override {
        // Each test gets its own database file inside the temporary program folder.
        db = std::make_unique<Database>(home / "mail.db");
        // Pairs the table name dbMail with the Mail definition from the schema.
        mail = {"dbMail", findTable("Mail")};
        ensureTable(*db, *mail.def, "", 1, 2014);
    }

    // All four columns in insertion order. pass is read here because MailAccount carries no
    // password field.
    std::vector<std::vector<std::string>> rows() {
        std::vector<std::vector<std::string>> out;
        Statement st = db->prepare("SELECT host, puerto, usuario, pass FROM dbMail ORDER BY rowid");
        while (st.step()) out.push_back({st.text(0), st.text(1), st.text(2), st.text(3)});
        return out;
    }
};

TEST_F(MailTest, EmptyTableGetsOneRow) {
    // An empty table reads as a blank account.
    const MailAccount none = readMailAccount(*db, mail);
    EXPECT_EQ(none.host + none.puerto + none.usuario, "");
    // Saving into an empty table inserts one row, with an empty password.
    saveMailAccount(*db, mail, {"smtp.gmail.com", "465", "ventas@gmail.com"});
    EXPECT_EQ(rows(), (std::vector<std::vector<std::string>>{{"smtp.gmail.com", "465", "ventas@gmail.com", ""}}));
}

TEST_F(MailTest, TheLastRowIsTheOneShownAndSaved) {
    insertRow(*db, *mail.def, "dbMail", {{"host", std::string("viejo.mx")}, {"puerto", std::string("25")},
                                         {"usuario", std::string("a")}, {"pass", std::string("x")}});
    insertRow(*db, *mail.def, "dbMail", {{"host", std::string("nuevo.mx")}, {"puerto", std::string("587")},
                                         {"usuario", std::string("b")}, {"pass", std::string("y")}});
    // With two rows, the last one inserted is the one read.
    const MailAccount shown = readMailAccount(*db, mail);
    EXPECT_EQ(shown.host, "nuevo.mx");
    EXPECT_EQ(shown.puerto, "587");
    EXPECT_EQ(shown.usuario, "b");

    // Only the last row is updated, and its password stays as it was.
    saveMailAccount(*db, mail, {"smtp.mail.yahoo.com", "465", "c"});
    // The first row and every password stay as they were.
    EXPECT_EQ(rows(), (std::vector<std::vector<std::string>>{{"viejo.mx", "25", "a", "x"},
                                                             {"smtp.mail.yahoo.com", "465", "c", "y"}}));
    // A 101-character host throws FieldError, and the stored host stays unchanged.
    EXPECT_THROW(saveMailAccount(*db, mail, {std::string(101, 'h'), "465", "c"}), FieldError);
    EXPECT_EQ(rows()[1][0], "smtp.mail.yahoo.com");
}

// Four entries: the first two use port 465, the third 587, and the last ("otro") has an empty host
// and port.
TEST(MailProviders, ThreeProvidersAndOtro) {
    const auto& list = mailProviders();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].puerto, "465");
    EXPECT_EQ(list[1].puerto, "465");
    EXPECT_EQ(list[2].puerto, "587");
    EXPECT_EQ(list[3].entry, "otro");
    EXPECT_EQ(list[3].host + list[3].puerto, "");
}

}  // namespace
