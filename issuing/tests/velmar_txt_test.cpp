// The TXT drop folder: the record reader, the listing, the cycle over a
// table of folder contents (where each byte-identical copy goes, the notes,
// automatic mode, the source kept until filed, two companies), the settings,
// and the SAE road's issue of a dropped file through the shared pipeline.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>

#include "core/Encoding.h"
#include "core/FileIO.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "core/ProgramLog.h"
#include "issuing/SaeIssue.h"
#include "issuing/VelmarTxt.h"
#include "pipeline_fakes.h"
#include "sae_fixture.h"
#include "support/SealFiles.h"

namespace fs = std::filesystem;
using namespace travesa;
using namespace travesa::test;

namespace {

// ---- the record ----

TEST(TxtRecord, FieldsDefaultsAndRefusals) {
    LecturaTxt l = leeRegistroTxt("1;F;bbb010101bb1\r\nlo demás no cuenta");
    ASSERT_TRUE(l.registro) << l.error;
    EXPECT_EQ(l.registro->idVenta, "1");
    EXPECT_EQ(l.registro->categoria, CategoriaSae::FacturaNormal);
    EXPECT_EQ(l.registro->rfc, "BBB010101BB1");
    EXPECT_EQ(l.registro->serie, "");
    EXPECT_EQ(l.registro->sucursal, "MATRIZ");
    EXPECT_EQ(l.registro->metodoDePago, "NO IDENTIFICADO");
    EXPECT_EQ(l.registro->cuenta, "");

    l = leeRegistroTxt("4;D;BBB010101BB1;NC;Sucursal Norte;Transferencia;1234;");
    ASSERT_TRUE(l.registro) << l.error;
    EXPECT_EQ(l.registro->categoria, CategoriaSae::NotaCredito);
    EXPECT_EQ(l.registro->serie, "NC");
    EXPECT_EQ(l.registro->sucursal, "Sucursal Norte");
    EXPECT_EQ(l.registro->metodoDePago, "Transferencia");
    EXPECT_EQ(l.registro->cuenta, "1234");

    // windows-1252 text reads as its characters.
    l = leeRegistroTxt("VENTA \xD1" "A;F;BBB010101BB1;;;Cr\xE9" "dito");
    ASSERT_TRUE(l.registro) << l.error;
    EXPECT_EQ(l.registro->idVenta, "VENTA ÑA");
    EXPECT_EQ(l.registro->metodoDePago, "Crédito");
    EXPECT_EQ(idVentaTxt("VENTA \xD1" "A;F;X"), "VENTA ÑA");

    for (const char* bad : {"", "sin separador", "1;F", ";F;BBB010101BB1", "1;X;BBB010101BB1", "1;F; ",
                            "1;F;R;S;M;P;C;extra", "1;F;R\x01"}) {
        SCOPED_TRACE(bad);
        l = leeRegistroTxt(bad);
        EXPECT_FALSE(l.registro);
        EXPECT_FALSE(l.error.empty());
    }
    EXPECT_EQ(idVentaTxt("sin separador"), "");
    EXPECT_EQ(leeRegistroTxt(std::string(51, '9') + ";F;BBB010101BB1").error, kNotaIdLargo);
    EXPECT_TRUE(leeRegistroTxt(std::string(50, 'N') + ";F;BBB010101BB1").registro);
}

TEST(TxtListing, TxtEntriesButFoldersAnyCase) {
    TempDir dir;
    for (const char* f : {"GENERAR1.txt", "generar2.TXT", "GENERAR3.Txt", "GENERAR4.csv", "GENERAR5.txt.bak", ".txt"})
        writeFileAtomic(dir / f, "1;F;X");
    fs::create_directory(dir / "GENERAR6.txt");
    fs::create_directory(dir / "GENERAR0.csv");
    // Links are listed as links (the cycle files them unread), never followed.
    fs::create_symlink(dir / "GENERAR6.txt", dir / "GENERAR7.txt");
    fs::create_symlink(dir / "nada", dir / "GENERAR8.txt");
    std::vector<std::string> names = archivosTxt(dir.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"GENERAR1.txt", "GENERAR3.Txt", "GENERAR7.txt", "GENERAR8.txt",
                                               "generar2.TXT"}));
    EXPECT_TRUE(archivosTxt(dir / "no-existe").empty());
}

TEST(TxtFiles, NewCopiesNeverReplaceAnEarlierOne) {
    TempDir dir;
    EXPECT_EQ(writeFileNewName(dir.path(), "GENERAR1.txt", "uno"), dir / "GENERAR1.txt");
    EXPECT_EQ(writeFileNewName(dir.path(), "GENERAR1.txt", "dos"), dir / "GENERAR1-2.txt");
    EXPECT_EQ(writeFileNewName(dir.path(), "GENERAR1.txt", "tres"), dir / "GENERAR1-3.txt");
    EXPECT_EQ(readFile(dir / "GENERAR1.txt"), "uno");
    EXPECT_EQ(readFile(dir / "GENERAR1-3.txt"), "tres");
    // A link planted under the name is not written through.
    fs::create_symlink(dir / "fuera", dir / "otro.txt");
    EXPECT_FALSE(writeFileExclusive(dir / "otro.txt", "x"));
    EXPECT_FALSE(fs::exists(dir / "fuera"));
    // Nothing but the copies is left behind.
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) n += e.path().filename().string()[0] == '.';
    EXPECT_EQ(n, 0);
}

// ---- the cycle ----

// The issuing step, scripted: a file whose sale id is "FALLA" fails with two
// messages; every other one succeeds (without registering anything itself).
class StubEmisor : public EmisorTxt {
public:
    std::vector<std::string> ids;
    std::function<void()> during;
    bool emite(const fs::path& ruta, const std::string& nombre, const std::string& contenido,
               std::vector<std::string>& notas) override {
        EXPECT_EQ(ruta.filename().string(), nombre);
        EXPECT_TRUE(fs::exists(ruta)) << "the source is still there while it is issued";
        ids.push_back(idVentaTxt(contenido));
        if (during) during();
        if (ids.back() == "FALLA") {
            notas = {"Cliente no encontrado.", "Datos incompletos"};
            return false;
        }
        return true;
    }
};

class TxtCycle : public SaeCompany {
protected:
    TempDir origen;
    StubEmisor stub;
    VelmarTxt txt{prompter, clock};
    int timerOn = 0, timerOff = 0;

    void SetUp() override {
        SaeCompany::SetUp();
        txt.data = data.get();
        txt.emisor = &stub;
        txt.timer = [this](bool on) { ++(on ? timerOn : timerOff); };
        txt.rutaOrigen = origen.path().string();
        txt.facturacionAutomatica = true;
        ASSERT_TRUE(txt.activa());
    }

    // One poll's work: list, then one cycle.
    void cycle() {
        txt.pendientes.clear();
        txt.listArchivosTXT();
        txt.iniciaCiclo();
    }
    std::map<std::string, std::string> folder(const char* name) const {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::directory_iterator(prog / name))
            out[e.path().filename().string()] = readFile(e.path());
        return out;
    }
    std::set<std::string> ids(const std::string& key) {
        std::set<std::string> out;
        auto st = data->KORVIDB().prepare("SELECT idventa FROM \"Facturaa\" WHERE empresa = ?");
        st.bind(1, key);
        while (st.step()) out.insert(st.text(0));
        return out;
    }
};

struct DropCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // name, content
    std::map<std::string, std::string> procesados, repetidos, excepciones;  // copies and notes
    std::set<std::string> left;   // still in the source folder
    std::vector<std::string> issued;
    bool automatic;               // after the cycle
    std::set<std::string> recorded;  // Facturaa ids of the company
    bool before = false;          // sale "1" already in Facturaa
};

const std::string kLargo(51, '7');
// Notes are UTF-8 lines ending in LF, as Travesa.log.
const std::string kNotaGenerarW = std::string(kNotaGenerar) + "\n";

class TxtDrop : public TxtCycle, public ::testing::WithParamInterface<DropCase> {};

TEST_P(TxtDrop, FilesAreFiledWhereTheyBelong) {
    const DropCase& c = GetParam();
    if (c.before)
        insertRow(data->KORVIDB(), facturaaTable(), "Facturaa", {{"empresa", kVelmarKey}, {"idventa", "1"}});
    for (const auto& [name, content] : c.files) writeFileAtomic(origen / name, content);
    if (c.name == std::string("AFolderAndOtherFiles")) fs::create_directory(origen / "GENERAR9.txt");
    txt.archivosCiclo = txt.cuentaArchivos();
    cycle();

    EXPECT_EQ(folder("procesados"), c.procesados);
    EXPECT_EQ(folder("repetidos"), c.repetidos);
    EXPECT_EQ(folder("excepciones"), c.excepciones);
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(origen.path())) left.insert(e.path().filename().string());
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(stub.ids, c.issued);
    EXPECT_EQ(txt.automatico(), c.automatic);
    EXPECT_EQ(txt.facturacionAutomatica, c.automatic);
    EXPECT_EQ(ids(kVelmarKey), c.recorded);
    // The poll goes on after a cycle, and stops for good after a stop.
    EXPECT_EQ(timerOn, c.automatic ? 2 : 1);
    EXPECT_EQ(timerOff, c.automatic ? 0 : 1);
    if (!c.automatic) {
        ASSERT_EQ(prompter.messages().size(), 1u);
        EXPECT_EQ(prompter.shown[0].caption, " Importar Facturas");
        EXPECT_NE(prompter.messages()[0].find("¡Facturacion automatica detenida!"), std::string::npos);
    } else {
        EXPECT_TRUE(prompter.messages().empty());
    }
    EXPECT_EQ(txt.indicadores, (std::array<int, 3>{0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(
    Contents, TxtDrop,
    ::testing::Values(
        DropCase{"AGoodFile", {{"GENERAR1.txt", "1;F;BBB010101BB1\r\n"}},
                 {{"GENERAR1.txt", "1;F;BBB010101BB1\r\n"}}, {}, {}, {}, {"1"}, true, {"1"}},
        DropCase{"ALowerCaseName", {{"generar1.txt", "1;F;BBB010101BB1"}},
                 {}, {}, {{"generar1.txt", "1;F;BBB010101BB1"}, {"excepcion-generar1.txt", kNotaGenerarW}},
                 {}, {}, false, {}},
        DropCase{"ARepeat", {{"GENERAR1.TXT", "1;F;BBB010101BB1"}},
                 {}, {{"GENERAR1.TXT", "1;F;BBB010101BB1"}}, {}, {}, {}, true, {"1"}, true},
        DropCase{"AnIdOverFiftyCharacters", {{"GENERAR1.txt", kLargo + ";F;BBB010101BB1"}},
                 {}, {},
                 {{"GENERAR1.txt", kLargo + ";F;BBB010101BB1"},
                  {"excepcion-GENERAR1.txt", std::string(kNotaIdLargo) + "\n"}},
                 {}, {}, false, {}},
        DropCase{"AFolderAndOtherFiles", {{"GENERAR1.csv", "1;F;BBB010101BB1"}, {"GENERAR1.txt.old", "x"}},
                 {}, {}, {}, {"GENERAR1.csv", "GENERAR1.txt.old", "GENERAR9.txt"}, {}, true, {}},
        DropCase{"AFailedIssue", {{"GENERAR1.txt", "FALLA;F;BBB010101BB1"}},
                 {}, {},
                 {{"GENERAR1.txt", "FALLA;F;BBB010101BB1"},
                  {"excepcion-GENERAR1.txt", "Cliente no encontrado.\nDatos incompletos\n"}},
                 {}, {"FALLA"}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TxtCycle, TheSameIdTwiceGoesOnceToEachFolder) {
    writeFileAtomic(origen / "GENERAR1.txt", "5;F;BBB010101BB1;uno");
    writeFileAtomic(origen / "GENERAR2.txt", "5;F;BBB010101BB1;dos");
    cycle();
    const auto procesados = folder("procesados"), repetidos = folder("repetidos");
    ASSERT_EQ(procesados.size(), 1u);
    ASSERT_EQ(repetidos.size(), 1u);
    // The first listed is issued; each copy is its own file, byte for byte.
    const std::string first = procesados.begin()->first;
    EXPECT_EQ(procesados.begin()->second, first == "GENERAR1.txt" ? "5;F;BBB010101BB1;uno" : "5;F;BBB010101BB1;dos");
    EXPECT_NE(repetidos.begin()->first, first);
    EXPECT_EQ(stub.ids, std::vector<std::string>{"5"});
    EXPECT_TRUE(fs::is_empty(origen.path()));
}

TEST_F(TxtCycle, ASaleInSaeCtrIsARepeatAndTheKindCounts) {
    saeCtr("F", "1", 0, "A", 1, kStampUuid);
    writeFileAtomic(origen / "GENERAR1.txt", " 1 ;F;BBB010101BB1");
    writeFileAtomic(origen / "GENERAR2.txt", "1;D;BBB010101BB1");
    cycle();
    EXPECT_EQ(folder("repetidos"), (std::map<std::string, std::string>{{"GENERAR1.txt", " 1 ;F;BBB010101BB1"}}));
    EXPECT_EQ(folder("procesados"), (std::map<std::string, std::string>{{"GENERAR2.txt", "1;D;BBB010101BB1"}}));
    EXPECT_EQ(stub.ids, std::vector<std::string>{"1"});
}

TEST_F(TxtCycle, TheSameIdInAnotherCompanyIsNotARepeat) {
    insertRow(data->KORVIDB(), facturaaTable(), "Facturaa", {{"empresa", "ZZZ010101ZZZ"}, {"idventa", "1"}});
    writeFileAtomic(origen / "GENERAR1.txt", "1;F;BBB010101BB1");
    cycle();
    EXPECT_EQ(folder("procesados").size(), 1u);
    EXPECT_EQ(stub.ids, std::vector<std::string>{"1"});
    EXPECT_EQ(ids(kVelmarKey), std::set<std::string>{"1"});
    EXPECT_EQ(ids("ZZZ010101ZZZ"), std::set<std::string>{"1"});
}

TEST_F(TxtCycle, CopiesOfTheSameNameNeverReplaceEarlierOnes) {
    fs::create_directories(prog / "procesados");
    fs::create_directories(prog / "excepciones");
    writeFileAtomic(prog / "procesados/GENERAR1.txt", "anterior");
    writeFileAtomic(prog / "excepciones/excepcion-generar1.txt", "nota anterior\n");
    writeFileAtomic(prog / "excepciones/generar1.txt", "copia anterior");
    writeFileAtomic(origen / "GENERAR1.txt", "1;F;BBB010101BB1");
    cycle();
    EXPECT_EQ(readFile(prog / "procesados/GENERAR1.txt"), "anterior");
    EXPECT_EQ(readFile(prog / "procesados/GENERAR1-2.txt"), "1;F;BBB010101BB1");

    txt.facturacionAutomatica = true;
    ASSERT_TRUE(txt.activa());
    writeFileAtomic(origen / "generar1.txt", "2;F;BBB010101BB1");
    cycle();
    EXPECT_EQ(readFile(prog / "excepciones/generar1.txt"), "copia anterior");
    EXPECT_EQ(readFile(prog / "excepciones/generar1-2.txt"), "2;F;BBB010101BB1");
    // The note gets one more line.
    EXPECT_EQ(readFile(prog / "excepciones/excepcion-generar1.txt"), "nota anterior\n" + kNotaGenerarW);
}

TEST_F(TxtCycle, TheSourceStaysUntilItsCopyIsWritten) {
    writeFileAtomic(origen / "GENERAR1.txt", "1;F;BBB010101BB1");
    // procesados cannot take the copy: it is a file now.
    stub.during = [this] {
        fs::remove_all(prog / "procesados");
        writeFileAtomic(prog / "procesados", "");
    };
    cycle();
    EXPECT_EQ(readFile(origen / "GENERAR1.txt"), "1;F;BBB010101BB1");
    EXPECT_FALSE(txt.automatico());
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].rfind("No se pudo archivar el archivo GENERAR1.txt", 0), 0u);
    // Recorded as issued: once the folder is back the file goes to repetidos.
    fs::remove(prog / "procesados");
    txt.facturacionAutomatica = true;
    ASSERT_TRUE(txt.activa());
    stub.during = nullptr;
    cycle();
    EXPECT_EQ(stub.ids, std::vector<std::string>{"1"});
    EXPECT_EQ(readFile(prog / "repetidos/GENERAR1.txt"), "1;F;BBB010101BB1");
    EXPECT_FALSE(fs::exists(origen / "GENERAR1.txt"));
}

// What another system may leave in the drop folder that is not a record:
// never opened or read whole, filed under excepciones with a note naming
// it, and the cycle stops as for any file it cannot read. A folder is not
// listed at all.
TEST_F(TxtCycle, HostileDroppedFilesAreFiledUnreadWithTheirNote) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::function<bool(const fs::path&)> filedAsItWas;
        std::string note;  // what the note says after the file's name
    };
    const std::string grande(kTxtSizeLimit + 1, '7');
    const Case cases[] = {
        {"Fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         [](const fs::path& p) { return fs::is_fifo(fs::symlink_status(p)); },
         " no es un archivo normal (es una carpeta, un dispositivo o una tubería)."},
        {"LinkToDevZero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         [](const fs::path& p) { return fs::is_symlink(p) && fs::read_symlink(p) == "/dev/zero"; },
         " es un enlace; se espera un archivo normal."},
        {"LinkToARecord",
         [this](const fs::path& p) {
             writeFileAtomic(prog / "registro.txt", "1;F;BBB010101BB1");
             fs::create_symlink(prog / "registro.txt", p);
         },
         [](const fs::path& p) { return fs::is_symlink(p); }, " es un enlace; se espera un archivo normal."},
        {"Oversize", [&](const fs::path& p) { writeFileAtomic(p, grande); },
         [&](const fs::path& p) { return fs::is_regular_file(fs::symlink_status(p)) && readFile(p) == grande; },
         " es demasiado grande (más de 64 KB)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* f : {"excepciones", "procesados", "repetidos"}) fs::remove_all(prog / f);
        prompter.shown.clear();
        txt.facturacionAutomatica = true;
        ASSERT_TRUE(txt.activa());
        const fs::path dropped = origen / "GENERAR1.txt";
        c.make(dropped);
        fs::create_directory(origen / "GENERAR9.txt");
        cycle();
        EXPECT_TRUE(c.filedAsItWas(prog / "excepciones/GENERAR1.txt"));
        const std::string note = readFile(prog / "excepciones/excepcion-GENERAR1.txt");
        EXPECT_EQ(note, "El archivo \"" + dropped.string() + "\"" + c.note + "\n");
        EXPECT_TRUE(isValidUtf8(note));
        EXPECT_FALSE(fs::exists(fs::symlink_status(dropped)));
        EXPECT_TRUE(fs::is_directory(origen / "GENERAR9.txt")) << "a folder is left where it is";
        EXPECT_TRUE(stub.ids.empty());
        EXPECT_FALSE(txt.automatico());
        ASSERT_EQ(prompter.messages().size(), 1u);
        EXPECT_EQ(prompter.messages()[0], "¡Error en lectura de archivo GENERAR1.txt\r\n¡Facturacion automatica detenida!");
        fs::remove(origen / "GENERAR9.txt");
    }
}

TEST_F(TxtCycle, AStopLeavesTheRestForTheNextListingAndTheSwitchDecides) {
    writeFileAtomic(origen / "generar1.txt", "1;F;BBB010101BB1");
    txt.pendientes = {"generar1.txt", "GENERAR2.txt"};
    writeFileAtomic(origen / "GENERAR2.txt", "2;F;BBB010101BB1");
    txt.iniciaCiclo();
    EXPECT_EQ(txt.pendientes, std::vector<std::string>{"GENERAR2.txt"});
    EXPECT_TRUE(fs::exists(origen / "GENERAR2.txt"));
    EXPECT_TRUE(stub.ids.empty());

    // With the switch off nothing is handled.
    txt.pendientes = {"GENERAR2.txt"};
    txt.iniciaCiclo();
    EXPECT_TRUE(stub.ids.empty());
}

TEST_F(TxtCycle, SwitchingOnNeedsAFolderThatExists) {
    txt.desactiva();
    txt.rutaOrigen = (origen / "no-existe").string();
    txt.alertaGeneracion = true;
    txt.facturacionAutomatica = true;
    EXPECT_FALSE(txt.activa());
    EXPECT_FALSE(txt.automatico());
    EXPECT_FALSE(txt.facturacionAutomatica);
    EXPECT_FALSE(txt.alertaGeneracion);
    EXPECT_EQ(txt.rutaOrigen, "");
    EXPECT_EQ(txt.cuentaArchivos(), 0);
}

TEST_F(TxtCycle, SettingsLiveInTheTxtSection) {
    const fs::path ini = prog / "db" / (kVelmarKey + "CONFIGADVANCE.ini");
    EXPECT_FALSE(leeConfiguracionTxt(kVelmarKey));
    IniFile(ini).writeString("VIEWCONFIG", "uses", "1");
    IniFile(ini).writeString("TXT", "Delimitador", "|");
    IniFile(ini).writeBool("TXT", "guardar ruta de origen", true);
    txt.alertaImpresion = true;
    txt.saveConfiguracionTXT();
    const auto c = leeConfiguracionTxt(kVelmarKey);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->rutaOrigen, origen.path().string());
    EXPECT_FALSE(c->alertaGeneracion);
    EXPECT_TRUE(c->alertaImpresion);
    EXPECT_TRUE(c->guardarRuta);
    EXPECT_EQ(c->delimitador, "|");
    EXPECT_FALSE(c->exportacion);
    EXPECT_EQ(IniFile(ini).readString("VIEWCONFIG", "uses"), "1");
}

// ---- the SAE road's issue of a dropped file ----

class TxtIssue : public TxtCycle {
protected:
    SealFiles seal;
    ScriptedStamper stamper;
    ScriptedRenderer renderer;
    RecordingPrinter printer;
    std::unique_ptr<EmisorTxtSae> sae;

    void SetUp() override {
        TxtCycle::SetUp();
        seal = readyToStamp();
        sae = std::make_unique<EmisorTxtSae>(*data, stamper, renderer, &printer, clock);
        txt.emisor = sae.get();
    }
    std::string one(const std::string& sql) {
        auto st = data->KORVIDB().prepare(sql);
        return st.step() ? st.text(0) : std::string();
    }
};

TEST_F(TxtIssue, AnInvoiceEndToEndWithTheLocalStampingService) {
    clock.set(std::chrono::system_clock::now());
    EmisorTxtSae real(*data, navoltService(), renderer, &printer, clock);
    real.alertaGeneracion = real.alertaImpresion = true;
    txt.emisor = &real;
    const std::string record = "1;F;BBB010101BB1;;MATRIZ;Efectivo;4321\r\n";
    writeFileAtomic(origen / "GENERAR1.txt", record);
    cycle();
    ASSERT_TRUE(prompter.messages().empty()) << prompter.messages()[0];
    const IssueResult& r = real.ultimo();
    ASSERT_TRUE(r.registered) << r.failure;
    EXPECT_EQ(r.serie + std::to_string(r.folio), "A1");
    const std::string stamped = readFile(r.stampedPath);
    EXPECT_NE(stamped.find("TimbreFiscalDigital"), std::string::npos);
    EXPECT_NE(stamped.find("metodoDePago=\"Efectivo\""), std::string::npos);
    EXPECT_NE(stamped.find("NumCtaPago=\"4321\""), std::string::npos);
    EXPECT_NE(stamped.find("rfc=\"BBB010101BB1\""), std::string::npos);
    EXPECT_EQ(renderer.calls, std::vector<std::string>{r.stampedPath.string()});  // the PDF, no ticket
    EXPECT_TRUE(printer.printed.empty());
    EXPECT_EQ(one("SELECT clv_doc || '|' || uuid FROM " + quoteIdentifier(kVelmarKey + "sae_ctr")), "1|" + r.uuid);
    EXPECT_EQ(ids(kVelmarKey), std::set<std::string>{"1"});
    EXPECT_EQ(readFile(prog / "procesados/GENERAR1.txt"), record);
    EXPECT_FALSE(fs::exists(origen / "GENERAR1.txt"));
    EXPECT_TRUE(txt.automatico());
    // The two alerts are lines of the program's log.
    const std::string log = readFile(programLogPath());
    EXPECT_NE(log.find("Factura nueva generada: A1 (UUID " + r.uuid + ") de la venta 1, archivo GENERAR1.txt"),
              std::string::npos);
    EXPECT_NE(log.find("Factura nueva impresa: A1"), std::string::npos);

    // The same sale dropped again is a repeat.
    writeFileAtomic(origen / "GENERAR1.txt", record);
    cycle();
    EXPECT_EQ(readFile(prog / "repetidos/GENERAR1.txt"), record);
}

TEST_F(TxtIssue, TheIdIsRecordedWithTheInvoiceSoACrashBeforeFilingIssuesNothingTwice) {
    const std::string record = "2;F;BBB010101BB1;A";
    writeFileAtomic(origen / "GENERAR2.txt", record);
    // The issue alone, as if the program ended before filing the file.
    std::vector<std::string> notas;
    ASSERT_TRUE(sae->emite(origen / "GENERAR2.txt", "GENERAR2.txt", record, notas)) << notas[0];
    EXPECT_EQ(ids(kVelmarKey), std::set<std::string>{"2"});
    EXPECT_EQ(stamper.calls, 1);
    cycle();  // the next start: the file that issued it is filed as processed
    EXPECT_EQ(stamper.calls, 1);
    EXPECT_EQ(readFile(prog / "procesados/GENERAR2.txt"), record);
    EXPECT_FALSE(fs::exists(prog / "repetidos/GENERAR2.txt"));
    // Dropped again, under the same name, it is a repeat.
    writeFileAtomic(origen / "GENERAR2.txt", record);
    cycle();
    EXPECT_EQ(stamper.calls, 1);
    EXPECT_EQ(readFile(prog / "repetidos/GENERAR2.txt"), record);
}

TEST_F(TxtIssue, EveryMessageOfTheRunIsANoteAndNothingIsRecorded) {
    struct Case {
        std::string record, note;
    };
    const std::vector<Case> cases = {
        {"1;F;ZZZ010101ZZ1", "Cliente no encontrado."},
        {"99;F;BBB010101BB1", ventaSaeNoExisteText("F", "99")},
        {"99;D;BBB010101BB1", ventaSaeNoExisteText("D", "99")},
        {"1;F;BBB010101BB1;NC", "La serie NC no existe en la sucursal MATRIZ para este tipo de comprobante"},
        {"1;F;BBB010101BB1;;OTRA", kMsgSinSucursal},
        {"1;Q;BBB010101BB1", "¡Error en lectura de archivo!,¡el tipo de documento debe ser F o D!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        std::vector<std::string> notas;
        EXPECT_FALSE(sae->emite(origen / "GENERAR1.txt", "GENERAR1.txt", c.record, notas));
        ASSERT_FALSE(notas.empty());
        EXPECT_EQ(notas[0], c.note);
    }
    // A refused stamp: the service's message is the note, the folio comes back.
    stamper.error = "301 - XML mal formado";
    writeFileAtomic(origen / "GENERAR1.txt", "1;F;BBB010101BB1");
    cycle();
    const std::string note = readFile(prog / "excepciones/excepcion-GENERAR1.txt");
    EXPECT_NE(note.find("XML mal formado"), std::string::npos) << note;
    EXPECT_EQ(readFile(prog / "excepciones/GENERAR1.txt"), "1;F;BBB010101BB1");
    EXPECT_FALSE(txt.automatico());
    EXPECT_TRUE(ids(kVelmarKey).empty());
    EXPECT_EQ(one("SELECT count(*) FROM " + quoteIdentifier(kVelmarKey + "sae_ctr")), "0");
    EXPECT_TRUE(prompter.messages().size() == 1u);  // only the cycle's own warning reaches the person
}

// A dropped sale that SAE does not have: the note says which document is
// missing, as the SAE form does, in a UTF-8 note with LF line ends.
TEST_F(TxtIssue, AnUnknownSaleIsNamedInAUtf8Note) {
    writeFileAtomic(origen / "GENERAR7.txt", "99;D;BBB010101BB1");
    cycle();
    const std::string note = readFile(prog / "excepciones/excepcion-GENERAR7.txt");
    EXPECT_EQ(note, "No existe en SAE el documento 99 (nota de crédito).\n");
    EXPECT_TRUE(isValidUtf8(note));
    EXPECT_EQ(stamper.calls, 0);
    EXPECT_FALSE(txt.automatico());
}

TEST_F(TxtIssue, PrintAlwaysGivesATicketAndNoPdf) {
    IniFile(prog / "printers.ini").writeBool("Printer", "always", true);
    writeFileAtomic(origen / "GENERAR4.txt", "4;D;BBB010101BB1");
    cycle();
    ASSERT_TRUE(sae->ultimo().registered) << sae->ultimo().failure;
    EXPECT_EQ(sae->ultimo().serie, "NC");
    EXPECT_EQ(printer.printed.size(), 1u);
    EXPECT_TRUE(renderer.calls.empty());
    EXPECT_EQ(folder("procesados").size(), 1u);
    // No alert was asked for: the log stays empty.
    EXPECT_FALSE(fs::exists(programLogPath()));
}

}  // namespace
