// The office settings: saves and their rows and files, refusals, the
// certificate reading, deletion and the key filters.
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "core/Constants.h"
#include "core/FileIO.h"
#include "settings_fixture.h"
#include "shell/Offices.h"

namespace fs = std::filesystem;
using namespace travesa;
using namespace travesa::shell;
using namespace travesa::test;

namespace {

// Adds helpers that build a full office form, load the head office back, and read single columns
// and row counts straight from the tables.
class OfficesTest : public SettingsTest {
protected:
    // A complete form for an office with seal files just chosen from `dir`.
    OfficeFields chosen(const SealFiles& files, const std::string& alias) {
        // Seal files are given as full paths from wherever they were chosen. A save copies them
        // into the seal folder and stores only the bare file name.
        OfficeFields f;
        f.alias = alias;
        f.localidad = "CENTRO";
        f.municipio = "SAN PEDRO";
        f.estado = "NUEVO LEON";
        f.pais = "MEXICO";
        f.caducidad = DateTime{2031, 6, 15};
        f.serieCer = files.number;
        f.sello = files.key.string();
        f.certi = files.cer.string();
        f.password = files.password;
        f.telefono = "8180001122";
        f.email = "ventas@ejemplo.mx";
        f.calle = "AV. VASCONCELOS";
        f.noExt = "150";
        f.noInt = "B";
        f.colonia = "DEL VALLE";
        f.cp = "66220";
        return f;
    }
    // The head office as loaded from its rows.
    OfficeFields matriz() {
        Offices o(*data, prompter, clock);
        OfficeFields f;
        o.load("MATRIZ", f);
        return f;
    }
    std::string column(const TableRef& t, const std::string& name, const std::string& col) {
        Statement st = db().prepare("SELECT " + quoteIdentifier(col) + " FROM " + t.quoted() +
                                    " WHERE sucname = ? ORDER BY rowid");
        st.bind(1, name);
        return st.step() ? st.text(0) : "<none>";
    }
    int64_t count(const TableRef& t) {
        Statement st = db().prepare("SELECT count(*) FROM " + t.quoted());
        st.step();
        return st.integer(0);
    }
};

// Keeps only the permission bits. The stat result is not checked, so a missing file reads as mode
// 0.
unsigned modeOf(const fs::path& p) {
    struct stat s {};
    ::stat(p.c_str(), &s);
    return s.st_mode & 0777;
}

// The head office is always saved under MATRIZ, so the form's alias "ignored" does not become a
// row name. The two messages come in order: files copied, then restart.
TEST_F(OfficesTest, HeadOfficeSaveWithNewFilesCopiesThemAndProtectsThePassword) {
    const SealFiles files = makeSealFiles(home / "usb", {.password = "clave-Secreta-77", .stem = "nuevo"});
    Offices o(*data, prompter, clock);
    OfficeFields f = chosen(files, "ignored");
    const OfficeSave r = o.save(OfficeKind::Matriz, "MATRIZ", f);

    EXPECT_EQ(r.result, SaveResult::Saved);
    EXPECT_EQ(prompter.messages(), (std::vector<std::string>{kMsgCopiados, kMsgReiniciar}));
    EXPECT_EQ(prompter.shown.back().caption, "Sucursal/Matriz");
    EXPECT_EQ(count(data->Sucursales), 1);
    EXPECT_EQ(column(data->Sucursales, "MATRIZ", "sello"), "nuevo.key");
    EXPECT_EQ(column(data->Sucursales, "MATRIZ", "certi"), "nuevo.cer");
    EXPECT_EQ(column(data->Sucursales, "MATRIZ", "muni"), "SAN PEDRO");
    EXPECT_EQ(column(data->Sucursales, "MATRIZ", "cadu"), "2031-06-15");
    EXPECT_EQ(column(data->DirSuc, "MATRIZ", "direccion"), "AV. VASCONCELOS");
    EXPECT_EQ(readFile(sealFolder() / "nuevo.key"), readFile(files.key));
    EXPECT_EQ(readFile(sealFolder() / "nuevo.cer"), readFile(files.cer));
    // The copied private key must be readable and writable by its owner only.
    EXPECT_EQ(modeOf(sealFolder() / "nuevo.key"), 0600u);

    const std::string pass = column(data->Sucursales, "MATRIZ", "pass");
    // The stored password is not the plain text but unprotects back to it, and load returns it in
    // plain form.
    EXPECT_NE(pass, files.password);
    EXPECT_EQ(DataProtect::unprotect(pass), files.password);
    EXPECT_EQ(matriz().password, files.password);
    // Closing the database lets the test read its file on disk and check that the plain password
    // appears nowhere in it.
    data.reset();  // the database file as it lies on disk
    EXPECT_EQ(readFile(companyDatabasePath()).find(files.password), std::string::npos);
}

// The padded alias "  SUR  " is trimmed to SUR. The branch is stored with tipo 2 plus its address
// row. The messages are copied, added, then restart.
TEST_F(OfficesTest, NewBranchIsInsertedWithItsAddress) {
    const SealFiles files = makeSealFiles(home / "usb", {.stem = "sur"});
    Offices o(*data, prompter, clock);
    EXPECT_TRUE(o.list(OfficeKind::Sucursal).empty());
    const OfficeSave r = o.save(OfficeKind::Sucursal, "", chosen(files, "  SUR  "));

    EXPECT_EQ(r.result, SaveResult::Saved);
    EXPECT_EQ(prompter.messages(),
              (std::vector<std::string>{kMsgCopiados, kMsgAgregado, kMsgReiniciar}));
    EXPECT_EQ(o.list(OfficeKind::Sucursal), std::vector<std::string>{"SUR"});
    EXPECT_EQ(column(data->Sucursales, "SUR", "tipo"), "2");
    EXPECT_EQ(column(data->Sucursales, "SUR", "sucalias"), "SUR");
    EXPECT_EQ(column(data->DirSuc, "SUR", "cp"), "66220");
    // MONTERREY is the fixture's head office municipality, so this shows the insert touched no
    // other office.
    EXPECT_EQ(column(data->Sucursales, "MATRIZ", "muni"), "MONTERREY");  // head office untouched
}

TEST_F(OfficesTest, RenamingTheBranchRenamesItsSeriesAndKeepsOneBranch) {
    const SealFiles files = makeSealFiles(sealFolder(), {.stem = "sucursal"});
    addOffice("SUR", "2", files);
    addSerie("SUR", "B", 1, 100);
    addSerie("SUR", "C", 1, 100);
    addSerie("MATRIZ", "A", 1, 100);
    Offices o(*data, prompter, clock);
    OfficeFields f;
    // Load matches the office name regardless of letter case.
    o.load("sur", f);  // the list entry, any letter case
    ASSERT_EQ(f.password, files.password);
    f.alias = "NORTE";
    const OfficeSave r = o.save(OfficeKind::Sucursal, "SUR", f);

    EXPECT_EQ(r.result, SaveResult::Saved);
    // The form still holds bare stored file names, so nothing is copied and only the restart
    // notice appears.
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{kMsgReiniciar});  // stored names: no copy
    EXPECT_EQ(o.list(OfficeKind::Sucursal), std::vector<std::string>{"NORTE"});
    EXPECT_EQ(column(data->DirSuc, "NORTE", "direccion"), "JUAREZ");
    EXPECT_EQ(column(data->DirSuc, "SUR", "direccion"), "<none>");
    Statement st = db().prepare("SELECT sucname, serie FROM " + data->Series.quoted() + " ORDER BY rowid");
    std::vector<std::string> series;
    while (st.step()) series.push_back(st.text(0) + "/" + st.text(1));
    // Ordering by rowid shows both SUR series renamed in place to NORTE, with MATRIZ/A untouched.
    EXPECT_EQ(series, (std::vector<std::string>{"NORTE/B", "NORTE/C", "MATRIZ/A"}));
}

TEST_F(OfficesTest, StoredNamesOnlyCopyNothing) {
    // An equal snapshot of the seal folder afterwards shows that resaving with stored names copied
    // no file.
    const auto before = certikey();
    Offices o(*data, prompter, clock);
    OfficeFields f = matriz();
    f.telefono = "5550001111";
    EXPECT_EQ(o.save(OfficeKind::Matriz, "MATRIZ", f).result, SaveResult::Saved);
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{kMsgReiniciar});
    EXPECT_EQ(certikey(), before);
    EXPECT_EQ(column(data->Sucursales, "MATRIZ", "tel"), "5550001111");
    EXPECT_EQ(column(data->Sucursales, "MATRIZ", "sello"), "matriz.key");
}

// ---- refusals ----

struct Refusal {
    const char* name;
    OfficeKind kind;
    std::function<void(OfficeFields&, const fs::path& home)> change;
    std::vector<std::string> messages;
    std::set<OfficeLabel> red;
};

class OfficeRefusals : public OfficesTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(OfficeRefusals, WriteNothing) {
    // Snapshots the three tables and the seal folder, then requires all of them to be unchanged
    // after the refused save.
    const Refusal& c = GetParam();
    addOffice("SUR", "2", makeSealFiles(sealFolder(), {.stem = "sucursal"}));
    const SealFiles files = makeSealFiles(home / "usb", {.stem = "nuevo"});
    // Uses alias SUR, the existing branch's own name, so branch cases edit it rather than clash
    // with it.
    OfficeFields f = chosen(files, "SUR");
    c.change(f, home.path());
    const auto suc = dump(data->Sucursales), dir = dump(data->DirSuc), ser = dump(data->Series);
    const auto files0 = certikey();

    Offices o(*data, prompter, clock);
    const OfficeSave r = o.save(c.kind, c.kind == OfficeKind::Matriz ? "MATRIZ" : "SUR", f);

    EXPECT_EQ(r.result, SaveResult::Refused);
    EXPECT_EQ(prompter.messages(), c.messages);
    EXPECT_EQ(r.red, c.red);
    // Every refusal box carries the system title before "Sucursal/Matriz".
    for (const auto& s : prompter.shown) EXPECT_EQ(s.caption, std::string(TituloSistema) + " Sucursal/Matriz");
    EXPECT_EQ(dump(data->Sucursales), suc);
    EXPECT_EQ(dump(data->DirSuc), dir);
    EXPECT_EQ(dump(data->Series), ser);
    EXPECT_EQ(certikey(), files0);
}

const std::vector<std::string> kIncompleto = {kMsgIncompleto};
using L = OfficeLabel;
constexpr auto kMat = OfficeKind::Matriz;
constexpr auto kSuc = OfficeKind::Sucursal;

// Each case changes one thing in a valid form. Length failures give only the incomplete message.
// Password, key and certificate failures give their own message first and then the incomplete one.
// A branch named "matriz" in any case clashes with the head office and gives only the
// repeated-name message.
INSTANTIATE_TEST_SUITE_P(
    Save, OfficeRefusals,
    ::testing::Values(
        Refusal{"ShortAlias", kSuc, [](OfficeFields& f, auto&) { f.alias = " N "; }, kIncompleto, {L::Alias}},
        Refusal{"ShortPais", kSuc, [](OfficeFields& f, auto&) { f.pais = "M"; }, kIncompleto, {L::Pais}},
        Refusal{"ShortAliasAndPais", kSuc,
                [](OfficeFields& f, auto&) { f.alias = "N"; f.pais = ""; }, kIncompleto, {L::Alias, L::Pais}},
        Refusal{"ShortCertificateNumber", kMat,
                [](OfficeFields& f, auto&) { f.serieCer = "3000100000030002370"; }, kIncompleto, {L::SerieCer}},
        Refusal{"ShortPaths", kMat,
                [](OfficeFields& f, auto&) { f.certi = "a.ce"; f.sello = "ab.key"; }, kIncompleto,
                {L::Certi, L::Sello}},
        Refusal{"EmptyPassword", kMat, [](OfficeFields& f, auto&) { f.password.clear(); }, kIncompleto,
                {L::Password}},
        Refusal{"WrongPassword", kMat, [](OfficeFields& f, auto&) { f.password = "otra-clave"; },
                {kMsgPassword, kMsgIncompleto}, {L::Password}},
        Refusal{"KeyNameOfAnotherDrive", kMat,
                [](OfficeFields& f, auto&) { f.sello = "D:\\sellos\\matriz.key"; },
                {kMsgPassword, kMsgIncompleto}, {L::Password}},
        Refusal{"AnotherCertificatesKey", kMat,
                [](OfficeFields& f, const fs::path& home) {
                    f.sello = makeSealFiles(home / "otra", {.variant = SealVariant::OtherKey, .stem = "otra"})
                                  .key.string();
                },
                {kMsgLlaveAjena, kMsgIncompleto}, {L::Sello}},
        Refusal{"GarbageCertificate", kMat,
                [](OfficeFields& f, const fs::path& home) {
                    f.certi = makeSealFiles(home / "mal", {.variant = SealVariant::GarbageCertificate, .stem = "mal"})
                                  .cer.string();
                },
                {kMsgCopiaFallida, kMsgIncompleto}, {L::Certi}},
        Refusal{"CertikeyClash", kMat,
                [](OfficeFields& f, const fs::path&) {
                    // Puts different content under the name the new key would be copied to. The
                    // copy fails without any field being flagged.
                    writeFileAtomic(sealFolder() / "nuevo.key", "otra llave con el mismo nombre");
                },
                {kMsgCopiaFallida, kMsgIncompleto}, {}},
        Refusal{"BranchNamedMatriz", kSuc, [](OfficeFields& f, auto&) { f.alias = "matriz"; },
                {kMsgNombreRepetido}, {L::Alias}}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

// Two branches stored by an earlier tool; the second one is edited.
TEST_F(OfficesTest, SaveUpdatesOnlyTheOfficeShownUnderAFreeName) {
    // Both branches share the same stored seal files and password.
    addOffice("SUR", "2", stored);
    addOffice("ESTE", "2", stored);
    Offices o(*data, prompter, clock);
    OfficeFields f;
    o.load("ESTE", f);
    f.municipio = "APODACA";

    // "Sur" differs from SUR only in case and is still refused as a repeated name.
    f.alias = "Sur";  // the other branch's name
    const auto suc = dump(data->Sucursales);
    EXPECT_EQ(o.save(OfficeKind::Sucursal, "ESTE", f).result, SaveResult::Refused);
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{kMsgNombreRepetido});
    EXPECT_EQ(dump(data->Sucursales), suc);

    f.alias = "ESTE";
    ASSERT_EQ(o.save(OfficeKind::Sucursal, "ESTE", f).result, SaveResult::Saved);
    EXPECT_EQ(column(data->Sucursales, "ESTE", "muni"), "APODACA");
    // The save with its own name updates ESTE alone; SUR keeps the fixture's municipality.
    EXPECT_EQ(column(data->Sucursales, "SUR", "muni"), "MONTERREY");
}

TEST_F(OfficesTest, DatabaseErrorRollsBackBothTables) {
    // The trigger aborts any update of the offices table. The save reports Failed with the
    // database's text, and neither table keeps a partial write.
    db().exec("CREATE TRIGGER stop BEFORE UPDATE ON " + data->Sucursales.quoted() +
              " BEGIN SELECT RAISE(ABORT, 'tabla bloqueada'); END");
    const auto suc = dump(data->Sucursales), dir = dump(data->DirSuc);
    Offices o(*data, prompter, clock);
    OfficeFields f = matriz();
    f.calle = "OTRA CALLE";
    EXPECT_EQ(o.save(OfficeKind::Matriz, "MATRIZ", f).result, SaveResult::Failed);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_NE(prompter.messages()[0].find("tabla bloqueada"), std::string::npos);
    EXPECT_EQ(dump(data->Sucursales), suc);
    EXPECT_EQ(dump(data->DirSuc), dir);
}

TEST_F(OfficesTest, RequiredColumnLeftEmptyIsShownAndNothingWritten) {
    const auto suc = dump(data->Sucursales);
    Offices o(*data, prompter, clock);
    OfficeFields f = matriz();
    // A blank municipality passes the form checks but is rejected when written, so the result is
    // Failed. The message names the muni column.
    f.municipio = "   ";
    EXPECT_EQ(o.save(OfficeKind::Matriz, "MATRIZ", f).result, SaveResult::Failed);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_NE(prompter.messages()[0].find("muni"), std::string::npos);
    EXPECT_EQ(dump(data->Sucursales), suc);
}

// ---- loading ----

TEST_F(OfficesTest, LoadingAnOfficeWithoutRowsClearsOnlyTheAddress) {
    Offices o(*data, prompter, clock);
    OfficeFields f = matriz();
    EXPECT_EQ(f.calle, "JUAREZ");
    EXPECT_EQ(f.caducidad, (DateTime{2031, 6, 15}));
    // An unknown office has no address row, so the address fields are emptied while the seal
    // fields and the password keep the previous office's values.
    o.load("NINGUNA", f);
    EXPECT_EQ(f.calle, "");
    EXPECT_EQ(f.pais, "");
    EXPECT_EQ(f.sello, "matriz.key");  // the rest keeps its content
    EXPECT_EQ(f.password, stored.password);
}

// ---- certificates ----

TEST_F(OfficesTest, CertificateReadingAndExpiry) {
    // The certificate's last valid moment is 23:00 local time on 15 March 2026. The test expects
    // it to read as expired with the fixture clock, with the expiry reported as the date alone.
    const TimePoint lastDay = fromLocal(DateTime{2026, 3, 15, 23, 0, 0});
    const SealFiles today = makeSealFiles(home / "hoy", {.notAfter = lastDay, .stem = "hoy"});
    Offices o(*data, prompter, clock);

    auto good = o.readCertificate(stored.cer.string());
    ASSERT_TRUE(good);
    EXPECT_EQ(good->number, stored.number);
    EXPECT_FALSE(good->expired);
    EXPECT_TRUE(prompter.messages().empty());

    auto expiring = o.readCertificate(today.cer.string());
    ASSERT_TRUE(expiring);
    EXPECT_TRUE(expiring->expired);
    EXPECT_EQ(expiring->caducidad, (DateTime{2026, 3, 15}));
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{kMsgCaducado});

    prompter.shown.clear();
    const SealFiles garbage =
        makeSealFiles(home / "mal", {.variant = SealVariant::GarbageCertificate, .stem = "mal"});
    EXPECT_FALSE(o.readCertificate(garbage.cer.string()));
    EXPECT_FALSE(o.readCertificate((home / "no-existe.cer").string()));
    // An unparsable certificate and a missing file each return nullopt and show the same error
    // box.
    EXPECT_EQ(prompter.messages(),
              (std::vector<std::string>{"Error: en Certificado", "Error: en Certificado"}));
}

// A path with a folder is returned as given. A bare name is joined to the seal folder of the
// temporary program folder. ".." and an empty name give nullopt.
TEST(SealFilePath, FolderPartAsItStandsBareNameInCertikey) {
    TempProgramFolder home;
    EXPECT_EQ(sealFilePath("/media/usb/csd.key"), "/media/usb/csd.key");
    EXPECT_EQ(sealFilePath("csd.key"), (sealFolder() / "csd.key").string());
    EXPECT_EQ(sealFilePath(".."), std::nullopt);
    EXPECT_EQ(sealFilePath(""), std::nullopt);
}

// ---- deletion ----

TEST_F(OfficesTest, EliminarYesDeletesTheOfficeAndOneSeriesRow) {
    addOffice("SUR", "2", stored);
    addSerie("SUR", "B", 1, 10);
    addSerie("SUR", "C", 1, 10);
    Offices o(*data, prompter, clock);
    prompter.answers = {MsgResult::Yes};
    // " sur " matches SUR after trimming and case folding. The office and its address row go, but
    // only one of its two series rows (B) is deleted, leaving C.
    EXPECT_EQ(o.remove(" sur "), SaveResult::Saved);
    EXPECT_EQ(prompter.shown[0].text, kMsgEliminar);
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{kMsgReiniciar});
    EXPECT_TRUE(o.list(OfficeKind::Sucursal).empty());
    EXPECT_EQ(column(data->DirSuc, "SUR", "sucname"), "<none>");
    EXPECT_EQ(count(data->Series), 1);
    EXPECT_EQ(column(data->Series, "SUR", "serie"), "C");
    EXPECT_EQ(count(data->Sucursales), 1);
}

TEST_F(OfficesTest, EliminarNoOrNothingToDelete) {
    const auto suc = dump(data->Sucursales), dir = dump(data->DirSuc);
    Offices o(*data, prompter, clock);
    // The answers are consumed in order: No declines the first deletion. The restart notice still
    // follows both calls, and the question box is not among the messages.
    prompter.answers = {MsgResult::No, MsgResult::Yes};
    EXPECT_EQ(o.remove("MATRIZ"), SaveResult::Refused);
    // An empty name matches no office, yet the call reports Saved and changes nothing.
    EXPECT_EQ(o.remove(""), SaveResult::Saved);  // an empty branch list: nothing matches
    EXPECT_EQ(prompter.messages(), (std::vector<std::string>{kMsgReiniciar, kMsgReiniciar}));
    EXPECT_EQ(dump(data->Sucursales), suc);
    EXPECT_EQ(dump(data->DirSuc), dir);
}

TEST_F(OfficesTest, EliminarRefusedByTheDatabaseDeletesNothing) {
    addSerie("MATRIZ", "A", 1, 10);
    // Blocking the series delete makes the whole removal fail. The office and address rows
    // survive, so all three deletions roll back together.
    db().exec("CREATE TRIGGER stop BEFORE DELETE ON " + data->Series.quoted() +
              " BEGIN SELECT RAISE(ABORT, 'series protegidas'); END");
    const auto suc = dump(data->Sucursales), dir = dump(data->DirSuc);
    Offices o(*data, prompter, clock);
    prompter.answers = {MsgResult::Yes};
    EXPECT_EQ(o.remove("MATRIZ"), SaveResult::Failed);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_NE(prompter.messages()[0].find("series protegidas"), std::string::npos);
    EXPECT_EQ(dump(data->Sucursales), suc);
    EXPECT_EQ(dump(data->DirSuc), dir);
}

// ---- hostile names ----

// Branch names stored by an earlier tool that would change a query if they
// were pasted into one: each is loaded, renamed and deleted as a plain value,
// and the head office's rows stay as they were.
TEST_F(OfficesTest, SqlTextInBranchNamesIsOnlyEverAValue) {
    // The names carry quotes, a statement terminator, an SQL comment and LIKE wildcards. "S_R" and
    // "%%" would also match other names if compared with LIKE.
    const char* names[] = {"SUR' OR '1'='1", "SUR\"; DROP TABLE dbseries; --", "MATRIZ' --", "%%", "S_R"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        addOffice(name, "2", stored);
        addSerie(name, "B", 1, 10);
        addSerie("MATRIZ", "A", 1, 10);
        // The head office row, which must be the only row left after each branch is removed.
        const auto matrizRow = dump(data->Sucursales).front();
        Offices o(*data, prompter, clock);
        EXPECT_EQ(o.list(OfficeKind::Sucursal), std::vector<std::string>{name});

        OfficeFields f;
        o.load(name, f);
        EXPECT_EQ(f.password, stored.password);
        f.municipio = "APODACA";
        ASSERT_EQ(o.save(OfficeKind::Sucursal, name, f).result, SaveResult::Saved);
        EXPECT_EQ(column(data->Sucursales, name, "muni"), "APODACA");
        EXPECT_EQ(column(data->Sucursales, "MATRIZ", "muni"), "MONTERREY");

        prompter.answers = {MsgResult::Yes};
        EXPECT_EQ(o.remove(name), SaveResult::Saved);
        EXPECT_TRUE(o.list(OfficeKind::Sucursal).empty());
        EXPECT_EQ(dump(data->Sucursales), std::vector<std::vector<std::string>>{matrizRow});
        EXPECT_EQ(count(data->DirSuc), 1);
        EXPECT_EQ(column(data->Series, "MATRIZ", "serie"), "A");
        // Empties the series table so the next name starts without this iteration's MATRIZ row.
        db().exec("DELETE FROM " + data->Series.quoted());
        prompter.shown.clear();
    }
}

// ---- key filters ----

TEST(OfficeKeyFilters, EachRule) {
    // Each case shows what a field keeps from the typed text. For example, alias uppercases and
    // drops digits and accented vowels but keeps Ñ; digitos keeps only digits; email lowercases
    // and drops ñ and "!"; serie drops spaces and hyphens but keeps case and ñ.
    struct Case {
        const char* name;
        keyfilter::Filter filter;
        std::string typed, entered;
    };
    const Case cases[] = {
        {"alias", keyfilter::alias, "Sur 2 ñandú-é", "SUR  ÑAND"},
        {"calle", keyfilter::calle, "av. reforma #12, (int) \"b\" 'c' @$&/ñ", "AV. REFORMA 12, (INT \"B\" 'C' @$&Ñ"},
        {"numero", keyfilter::numero, "12-b/3.,(@$&)'\"", "12B/3(@$&'\""},
        {"lugar", keyfilter::lugar, "san pedro 66, n.l. ñ", "SAN PEDRO  NL Ñ"},
        {"digitos", keyfilter::digitos, "(81) 8000-1122 ext", "8180001122"},
        {"email", keyfilter::email, "Ventas.MX_1-a@Ejemplo.com ñ!", "ventas.mx_1-a@ejemplo.com"},
        {"serie", keyfilter::serie, "ab-12 ñ", "ab12ñ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keyfilter::apply(c.filter, c.typed), c.entered);
    }
}

}  // namespace
