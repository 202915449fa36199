#include "core/IniFile.h"
#include "core/FileIO.h"

#include "support/TempProgramFolder.h"
#include "FileMode.h"
#include "core/StringCopyWarnings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace travesa;

namespace {

class IniTest : public ::testing::Test {
protected:
    test::TempDir dir;
    fs::path file = dir / "Conf.ini";
    void put(const std::string& text) { writeFileAtomic(file, text); }
    std::string disk() const { return readFile(file); }
};

}  // namespace

TEST_F(IniTest, MissingFileGivesDefaultsAndFirstWriteCreatesIt) {
    IniFile ini(file);
    EXPECT_FALSE(ini.fileExists());
    EXPECT_EQ(ini.readString("General", "Ruta", "def"), "def");
    EXPECT_EQ(ini.readInteger("General", "N", 7), 7);
    EXPECT_TRUE(ini.readBool("General", "B", true));
    EXPECT_DOUBLE_EQ(ini.readFloat("General", "F", 1.5), 1.5);
    EXPECT_FALSE(ini.sectionExists("General"));

    ini.writeString("General", "Ruta", "C:\\Facturas");
    ini.writeInteger("General", "Copias", 2);
    ini.writeString("Otra", "x", "y");
    EXPECT_TRUE(ini.fileExists());
    EXPECT_EQ(disk(), "[General]\r\nRuta=C:\\Facturas\r\nCopias=2\r\n\r\n[Otra]\r\nx=y\r\n");
}

TEST_F(IniTest, NamesMatchWithoutCaseAndKeysMayHoldBlanks) {
    put("; settings\n[Datos Empresa]\nNombre Comercial = Tienda Uno  \nSerie=A\n[AÑO]\nClave=1\n");
    IniFile ini(file);
    EXPECT_EQ(ini.readString("datos empresa", "NOMBRE COMERCIAL"), "Tienda Uno");
    EXPECT_EQ(ini.readString("DATOS EMPRESA", "serie"), "A");
    EXPECT_EQ(ini.readString("año", "clave"), "1");
    EXPECT_TRUE(ini.valueExists("Datos empresa", "Serie"));
    EXPECT_FALSE(ini.valueExists("Datos empresa", "Folio"));

    // Writing through another spelling updates the existing key in place.
    ini.writeString("DATOS EMPRESA", "serie", "B");
    EXPECT_EQ(disk(),
              "; settings\r\n[Datos Empresa]\r\nNombre Comercial = Tienda Uno  \r\nSerie=B\r\n"
              "[AÑO]\r\nClave=1\r\n");
}

TEST_F(IniTest, CommentsBlankLinesAndOrderSurviveWrites) {
    put("; top comment\r\n\r\n[A]\r\n; about k1\r\nk1=1\r\nodd line without equals\r\n\r\n[B]\r\nk=2\r\n");
    IniFile ini(file);
    ini.writeString("A", "k2", "new");
    ini.deleteKey("B", "k");
    ini.writeString("B", "j", "3");
    EXPECT_EQ(disk(),
              "; top comment\r\n\r\n[A]\r\n; about k1\r\nk1=1\r\nodd line without equals\r\nk2=new\r\n"
              "\r\n[B]\r\nj=3\r\n");
    EXPECT_EQ(ini.readSection("A"), (std::vector<std::string>{"k1", "k2"}));
    EXPECT_EQ(ini.readString("A", "; about k1"), "");
}

TEST_F(IniTest, FirstSectionAndFirstKeyOfDuplicatesWin) {
    put("[S]\nk=first\nk=second\n[s]\nk=third\nonly=here\n");
    IniFile ini(file);
    EXPECT_EQ(ini.readString("S", "k"), "first");
    EXPECT_EQ(ini.readString("S", "only", "none"), "none");
    EXPECT_EQ(ini.readSections(), (std::vector<std::string>{"S"}));
}

TEST_F(IniTest, Windows1252FileIsReadAsSuch) {
    put("[Empresa]\r\nNombre=Compa\xF1\xED" "a P\xE9rez\r\nMoneda=\x80\r\n");
    IniFile ini(file);
    EXPECT_EQ(ini.readString("Empresa", "Nombre"), "Compañía Pérez");
    EXPECT_EQ(ini.readString("Empresa", "Moneda"), "€");
    // Written back as UTF-8, nothing lost.
    ini.writeString("Empresa", "Ciudad", "León");
    EXPECT_EQ(disk(), "[Empresa]\r\nNombre=Compañía Pérez\r\nMoneda=€\r\nCiudad=León\r\n");
    EXPECT_EQ(IniFile(file).readString("EMPRESA", "nombre"), "Compañía Pérez");
}

TEST_F(IniTest, Utf8SignatureIsSkippedAndKept) {
    put("\xEF\xBB\xBF[A]\r\nk=v\r\n");
    IniFile ini(file);
    EXPECT_EQ(ini.readString("A", "k"), "v");
    ini.writeString("A", "k", "w");
    EXPECT_EQ(disk(), "\xEF\xBB\xBF[A]\r\nk=w\r\n");
}

TEST_F(IniTest, TypedValuesReadAsWindowsDoes) {
    put("[T]\ni1=12\ni2= -3 \ni3=$1F\ni4=abc\ni5=\ni6=99999999999\ni7=0x10\n"
        "b1=1\nb0=0\nb2=2\nbt=true\n"
        "f1=0.16\nf2=-1250.5\nf3=1e3\nf4=1,5\n");
    IniFile ini(file);
    struct IntCase { const char* key; int want; };
    for (auto [key, want] : {IntCase{"i1", 12}, {"i2", -3}, {"i3", 31}, {"i4", -1}, {"i5", -1},
                             {"i6", -1}, {"i7", 16}, {"missing", -1}})
        EXPECT_EQ(ini.readInteger("T", key, -1), want) << key;

    EXPECT_TRUE(ini.readBool("T", "b1", false));
    EXPECT_FALSE(ini.readBool("T", "b0", true));
    EXPECT_TRUE(ini.readBool("T", "b2", false));
    EXPECT_FALSE(ini.readBool("T", "bt", false));  // not a number: the default
    EXPECT_TRUE(ini.readBool("T", "bt", true));

    EXPECT_DOUBLE_EQ(ini.readFloat("T", "f1", 9), 0.16);
    EXPECT_DOUBLE_EQ(ini.readFloat("T", "f2", 9), -1250.5);
    EXPECT_DOUBLE_EQ(ini.readFloat("T", "f3", 9), 1000.0);
    EXPECT_DOUBLE_EQ(ini.readFloat("T", "f4", 9), 9.0);
}

TEST_F(IniTest, TypedValuesWrittenInTheirPlainForms) {
    IniFile ini(file);
    ini.writeBool("T", "on", true);
    ini.writeBool("T", "off", false);
    ini.writeFloat("T", "iva", 0.16);
    ini.writeFloat("T", "big", 1234567.25);
    ini.writeInteger("T", "neg", -42);
    ini.writeFloat("T", "tiny", 0.0001);
    ini.writeFloat("T", "huge", 1000000000);
    ini.writeFloat("T", "rate", 13.1235);
    ini.writeFloat("T", "one", 1);
    EXPECT_EQ(disk(), "[T]\r\non=1\r\noff=0\r\niva=0.16\r\nbig=1234567.25\r\nneg=-42\r\n"
                      "tiny=0.0001\r\nhuge=1000000000\r\nrate=13.1235\r\none=1\r\n");
    EXPECT_DOUBLE_EQ(ini.readFloat("T", "iva"), 0.16);
}

TEST_F(IniTest, AwkwardValuesRoundTripAndCannotPlantKeys) {
    IniFile ini(file);
    const std::vector<std::string> values = {"", "  padded  ", "\"quoted\"", "'q'", "a=b=c", "x;y", "[not]"};
    TRAVESA_STRING_COPY_WARNINGS_OFF
    for (size_t i = 0; i < values.size(); ++i) ini.writeString("V", "k" + std::to_string(i), values[i]);
    TRAVESA_STRING_COPY_WARNINGS_ON
    IniFile again(file);
    TRAVESA_STRING_COPY_WARNINGS_OFF
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(again.readString("V", "k" + std::to_string(i), "default"), values[i]) << i;
    TRAVESA_STRING_COPY_WARNINGS_ON

    ini.writeString("V", "evil", "x\r\n[Admin]\r\npassword=1");
    IniFile third(file);
    EXPECT_FALSE(third.sectionExists("Admin"));
    EXPECT_EQ(third.readString("V", "evil"), "x  [Admin]  password=1");
    EXPECT_THROW(ini.writeString("V", "a=b", "x"), std::invalid_argument);
    EXPECT_THROW(ini.writeString("V]", "a", "x"), std::invalid_argument);
    EXPECT_THROW(ini.writeString("V", "", "x"), std::invalid_argument);
}

TEST_F(IniTest, ObjectsOnTheSameFileSeeEachOthersWrites) {
    IniFile a(file), b(file);
    a.writeString("S", "x", "1");
    EXPECT_EQ(b.readString("S", "x"), "1");
    b.writeString("S", "y", "2");  // must not drop a's key
    EXPECT_EQ(a.readString("S", "y"), "2");
    EXPECT_EQ(IniFile(file).readSection("S"), (std::vector<std::string>{"x", "y"}));

    put("[S]\nx=changed outside\n");
    EXPECT_EQ(a.readString("S", "x"), "changed outside");
}

TEST_F(IniTest, EraseSectionAndListSections) {
    put("top=1\n[A]\nk=1\n[B]\nk=2\n[a]\nk=3\n");
    IniFile ini(file);
    EXPECT_EQ(ini.readSections(), (std::vector<std::string>{"A", "B"}));
    ini.eraseSection("a");
    EXPECT_EQ(disk(), "top=1\r\n[B]\r\nk=2\r\n");
    EXPECT_EQ(ini.readSections(), (std::vector<std::string>{"B"}));
    EXPECT_EQ(ini.readSection("A"), std::vector<std::string>{});
}

TEST_F(IniTest, FailedSaveKeepsTheFileAndPrivateModeIsKept) {
    put("[A]\nk=1\n");
    ::chmod(file.c_str(), 0600);
    IniFile ini(file);
    ini.writeString("A", "k", "2");
    EXPECT_EQ(fileMode(file), 0600u);

    IniFile nowhere(dir / "missing-folder" / "x.ini");
    EXPECT_THROW(nowhere.writeString("A", "k", "v"), FileError);
    EXPECT_FALSE(fs::exists(dir / "missing-folder"));
    EXPECT_EQ(disk(), "[A]\r\nk=2\r\n");
}

TEST_F(IniTest, WhatCannotBeReadIsNeverOverwritten) {
    fs::create_directory(dir / "folder.ini");
    IniFile onFolder(dir / "folder.ini");
    EXPECT_EQ(onFolder.readString("A", "k", "def"), "def");
    EXPECT_THROW(onFolder.writeString("A", "k", "v"), FileError);
    EXPECT_TRUE(fs::is_directory(dir / "folder.ini"));

    if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
    put("[A]\nk=1\nother=keep me\n");
    ::chmod(file.c_str(), 0200);
    IniFile ini(file);
    EXPECT_EQ(ini.readString("A", "k", "def"), "def");
    EXPECT_THROW(ini.writeString("A", "k", "2"), FileError);
    ::chmod(file.c_str(), 0600);
    EXPECT_EQ(disk(), "[A]\nk=1\nother=keep me\n");
}

// What a damaged disk or a careless copy can leave in place of a settings
// file: read as no settings at once (never waiting on a pipe, never reading
// a device or a huge file whole), said why, and never written over.
TEST_F(IniTest, PipesLinksFoldersAndHugeFilesReadAsNothingAndAreTold) {
    struct Case {
        const char* name;
        void (*lay)(const fs::path&);
        const char* said;
    } cases[] = {
        {"pipe.ini", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "no es un archivo normal"},
        {"zero.ini", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "es un enlace"},
        {"folder.INI", [](const fs::path& p) { fs::create_directory(p); }, "no es un archivo normal"},
        {"huge.ini",
         [](const fs::path& p) {
             writeFileAtomic(p, "[A]\r\nk=1\r\n");
             fs::resize_file(p, kIniSizeLimit + 1);
         },
         "es demasiado grande (más de 4 MB)"},
    };
    test::TempDir folder;
    writeFileAtomic(folder / "good.ini", "[A]\r\nk=1\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = folder / c.name;
        c.lay(p);
        IniFile ini(p);
        EXPECT_EQ(ini.readString("A", "k", "def"), "def");
        EXPECT_NE(ini.problem().find(p.string()), std::string::npos) << ini.problem();
        EXPECT_NE(ini.problem().find(c.said), std::string::npos) << ini.problem();
        EXPECT_THROW(ini.writeString("A", "k", "2"), FileError);
    }
    EXPECT_TRUE(fs::is_fifo(folder / "pipe.ini"));
    EXPECT_TRUE(fs::is_symlink(folder / "zero.ini"));
    EXPECT_EQ(fs::file_size(folder / "huge.ini"), kIniSizeLimit + 1);
    EXPECT_EQ(IniFile(folder / "good.ini").problem(), "");
    EXPECT_EQ(IniFile(folder / "absent.ini").problem(), "");
    const std::vector<std::string> told = unreadableIniFiles(folder.path());
    ASSERT_EQ(told.size(), 4u);
    for (const std::string& t : told) EXPECT_EQ(t.find("good.ini"), std::string::npos) << t;
}
