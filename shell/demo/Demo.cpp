#include "Demo.h"

#include "DemoErp.h"
#include "company/CompanySchema.h"
#include "company/ViewConfig.h"
#include "core/Database.h"
#include "core/FileIO.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "core/StringCopyWarnings.h"
#include "issuing/ErpSettings.h"
#include "issuing/Stamping.h"
#include "issuing/VelmarTxt.h"
#include "shell/Regimen.h"
#include "wizard/Setup.h"

namespace fs = std::filesystem;

namespace travesa::demo {

namespace {

bool hasCompany(const std::string& key) {
    Database db(companyDatabasePath());
    for (const CompanyEntry& c : listCompanies(db))
        if (c.key == key) return true;
    return false;
}

bool setUp(const std::string& rfc, const std::string& nombre, const DemoSeal& seal, const Clock& clock,
           Prompter& prompter) {
    if (hasCompany(rfc)) return true;
    wizard::CompanySetup d;
    d.rfc = rfc;
    d.razonSocial = nombre;
    d.calle = "Avenida Reforma";
    d.noExterior = "100";
    d.noInterior = "N/A";
    d.colonia = "Centro";
    d.codigoPostal = "06000";
    d.localidad = "Ciudad de México";
    d.municipio = "Cuauhtémoc";
    d.estado = "Ciudad de México";
    d.pais = "México";
    d.zona = wizard::ZonaIva::RestoDelPais;
    d.archivoCer = seal.cer.string();
    d.archivoKey = seal.key.string();
    d.password = seal.password;
    TRAVESA_STRING_COPY_WARNINGS_OFF
    d.serie = "A";
    TRAVESA_STRING_COPY_WARNINGS_ON
    d.folioInicial = 1;
    d.folioFinal = 1000;
    return wizard::setupCompany(d, clock, prompter);
}

// The SQL Server road's settings, stored as "Velmar ODBC" stores them: the
// connection text and the seventeen query keys.
void writeSalesSettings(const std::string& key) {
    const fs::path path = odbcIniPath(key);
    if (fs::exists(path)) return;
    IniFile ini(path);
    ini.writeString(kSeccionConexion, "conn", protectConnectionPassword(salesErpConnection(demoSalesErpFile())));
    std::map<std::string, std::string> sql;
    for (const StoredQuery& q : salesErpQueries()) sql[q.section + "/" + q.key] = q.sql;
    for (const ErpQueryKey& k : erpQueryKeys()) {
        auto it = sql.find(std::string(k.section) + "/" + k.key);
        ini.writeString(k.section, k.key, it == sql.end() ? std::string() : it->second);
    }
    ini.writeString("OODBC", "origendatos", "");
    ini.writeBool("SAE3.0", "conn", false);
}

void addCustomers() {
    Database db(companyDatabasePath());
    const TableDef& def = *findTable("dbclientes");
    const std::string table = tableName(def, kDemoRfc);
    ensureTable(db, def, kDemoRfc, 0, 0);
    for (const DemoCustomer& c : demoCustomers()) {
        Statement st = db.prepare("SELECT 1 FROM " + quoteIdentifier(table) + " WHERE rfc = ?");
        st.bind(1, c.rfc);
        if (st.step()) continue;
        insertRow(db, def, table,
                  {{"razon", c.nombre}, {"rfc", c.rfc}, {"direccion", c.calle}, {"noe", c.noExterior},
                   {"noi", c.noInterior}, {"colonia", c.colonia}, {"cp", c.codigoPostal}, {"loc", c.localidad},
                   {"mun", c.municipio}, {"edo", c.estado}, {"pais", c.pais}, {"tel", "N/A"}, {"mail", c.mail}});
    }
}

void prepareTxt() {
    fs::create_directories(demoTxtFolder());
    if (!fs::exists(demoTxtSample())) writeFileAtomic(demoTxtSample(), "1;F;CNO920301AB1;A;MATRIZ");
    IniFile ini(configAdvancePath(kDemoRfcSae));
    if (ini.readString(kTxtSection, "rutaOrigen", "").empty()) {
        ini.writeString(kTxtSection, "rutaOrigen", demoTxtFolder().string());
        ini.writeBool(kTxtSection, "guardar ruta de origen", true);
    }
}

}  // namespace

fs::path demoErpFolder() { return programFolder() / "erp"; }
fs::path demoSalesErpFile() { return demoErpFolder() / "ventas.db"; }
fs::path demoSaeFolder() { return demoErpFolder() / "sae"; }
fs::path demoTxtFolder() { return programFolder() / "entrada"; }
fs::path demoTxtSample() { return programFolder() / "GENERAR-ejemplo.txt"; }

bool prepareDemo(const DemoInput& input, const Clock& clock, Prompter& prompter) {
    wizard::prepareProgramFolder();
    if (!setUp(kDemoRfc, "Empresa de Demostración SA de CV", input.ventas, clock, prompter)) return false;
    if (!setUp(kDemoRfcSae, "Demostración SAE SA de CV", input.sae, clock, prompter)) return false;
    if (!fs::exists(programFolder() / "Timbrado.ini") || readStampingAccount().user.empty())
        writeStampingAccount({kDemoRfc, input.accountPassword});
    for (const char* rfc : {kDemoRfc, kDemoRfcSae})
        if (shell::readRegimen(rfc).empty()) shell::saveRegimen(rfc, "GENERAL DE LEY P. M.");

    // The ERPs are written once; preparing again keeps their sales.
    fs::create_directories(demoErpFolder());
    if (!fs::exists(demoSalesErpFile())) writeSalesErp(demoSalesErpFile());
    if (!fs::exists(demoSaeFolder() / "sae.db")) writeSaeErp(demoSaeFolder());
    writeSalesSettings(kDemoRfc);
    if (!fs::exists(odbcIniPath(kDemoRfcSae))) saveSaeSettings(kDemoRfcSae, demoSaeFolder().string(), 1, "");
    addCustomers();
    prepareTxt();
    return true;
}

}  // namespace travesa::demo
