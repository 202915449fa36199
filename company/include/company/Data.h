#pragma once
// TData: the data module, the one shared state of the main program. It owns
// the company database and the names of the open company's tables, the ERP
// link holders the invoicing forms fill, the issuer's identity, the current
// user and the 24 permission flags, and the background update-check job.
// Engine code: it talks to the person only through the Prompter.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/BackgroundJob.h"
#include "core/Clock.h"
#include "company/CompanySchema.h"
#include "core/Database.h"
#include "core/Odbc.h"
#include "core/Prompter.h"
#include "company/Users.h"

namespace travesa {

// The issuer identity loaded when a company is opened.
struct DatosEmisor {
    std::string nombre, rfc, calle, noInterior, noExterior, colonia, codigoPostal, localidad,
        municipio, estado, pais;
};

// A company table of the open company: its name and its definition.
struct TableRef {
    std::string name;
    const TableDef* def = nullptr;
    std::string quoted() const { return quoteIdentifier(name); }
    bool bound() const { return def != nullptr; }
};

// The invoice store library is missing, or lacks the table-creating exports.
class StoreLibraryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TData {
public:
    explicit TData(Prompter& prompter = defaultPrompter(), const Clock& clock = defaultClock());
    ~TData();
    TData(const TData&) = delete;
    TData& operator=(const TData&) = delete;

    // ---- fields ----
    std::vector<std::string> mensajes;  // alert texts of a finished job (owner thread only)
    std::string cadenaTimbre;
    DatosEmisor emisor;
    uint16_t mes = 0, anio = 0;
    int64_t memoriaTotal = 0, memoriaLibre = 0;
    std::string cargaMemoria;
    std::string claveEmpresa;
    std::string usuario = "Default";
    bool sesionActiva = false;
    int32_t tipoUsuario = -1;
    Permisos permisos{};
    std::string regimenFiscal;
    std::string carpetaEmpresa;

    // ---- company database and tables ----
    // The table components of the original are the names below; its query
    // components are SQL statements prepared on KORVIDB() over those names
    // (TableRef::quoted()), with every value bound.
    // The open company's database (throws std::logic_error before openEmpresa).
    Database& KORVIDB();
    bool hasDatabase() const { return db_ != nullptr; }

    TableRef Productos, Conceptos, Clientes, DirSuc, Sucursales, Series, NotaC, Divisas, CFD,
        Aduanas, MovTos, LM, LD, cxc, ERPVentas, pass, ctrFolios, SAECTR_FAC, Mail,
        IVAComprobante;

    // A table of the open company by component name or suffix; a month table
    // for the month opened.
    TableRef table(std::string_view component) const;
    // A month table (CFD, MovTos, LM) of any month; it may not exist.
    TableRef monthTable(std::string_view component, int month, int year) const;
    // Makes sure the register, movements and ledger of a month exist (an
    // invoice issued after midnight of a month's last day registers in its
    // own month).
    void ensureMonthTables(int month, int year);

    // ---- ERP link (filled by the invoicing forms and the ERP settings) ----
    OdbcConnection ADO_KORVI;
    OdbcResult ADOSET_KORVI;
    MemDataset ODBC_DETALLE;
    MemDataset ODBC_IMP;
    ErpQuery QSAEVenta, QSAEDetelle, QSAEImp;

    // ---- background jobs ----
    // End handlers of jobs are posted here; the owner drains it.
    OwnerQueue ownerQueue;
    BackgroundJob ThreadUpdater1;
    BackgroundJob ThreadMail;  // exists with its handlers; nothing starts it

    // ---- operations ----
    // Opens the company. On a database failure shows the " Error grave"
    // message and returns false: the caller ends the program. A missing or
    // incomplete invoice store library throws StoreLibraryError.
    bool openEmpresa(std::string_view rfc);
    // Removes the temporary files a run that ended mid-write left in the
    // company's xmlexped, pdfexped, xmlImpresion and certikey folders (part
    // of the opening).
    void sweepTemporaries() const;
    void readMemoryStatus();
    // Total memory in MB that draws the low-memory warning (more than 0, less
    // than 200).
    static bool memoriaInsuficiente(int64_t totalMB);
    static std::string getFileVersion(const std::filesystem::path& fileName);
    static std::string getVersion();

    bool hasUsers();
    void login(std::string_view accessKey);
    void logout();
    bool permiso(Permiso p) const { return permisos[static_cast<int>(p)]; }
    // Whether an action guarded by the column opens now, without asking:
    // the user table is empty, or the logged-in user has the flag. The SAE
    // invoicing action uses it alone (it never prompts).
    bool allowed(Permiso column);
    // The gate of a guarded action: true when the action may be carried out
    // now; otherwise asks for the access key (masked), logs in with it and
    // returns false (the user chooses the action again).
    bool gate(Permiso column);

    // The main bar's caption after a login or log-out; the hook lets the bar
    // show it.
    const std::string& caption() const { return caption_; }
    std::function<void(const std::string&)> onCaptionChange;

    void ThreadUpdater1Execute();    // worker thread
    void ThreadUpdater1FinishAll();  // owner's thread
    void buildUpdateRequest();

private:
    void DataModuleCreate();
    void DataModuleDestroy();
    void bindTables();
    void loadEmisor();
    void setCaption(const std::string& name);
    void loggedOut();

    Prompter& prompter_;
    const Clock& clock_;
    std::unique_ptr<Database> db_;
    std::string caption_;
    const std::string installation_;
};

// The program's data module once "Entrar" has created it; set by its creator.
extern TData* Data;

// Calls the invoice store library's two table-creating exports for a company.
// The library is Lib/libKestrom.so of the program folder, else of the
// executable's folder. Throws StoreLibraryError.
void createInstalmentTables(std::string_view key, const std::filesystem::path& companyFolder);

// A parent invoice of a sale paid in instalments, as the store keeps it.
struct InstalmentParent {
    std::string nParcialidad, total, fecha, serie, folio, uuid;
};

// Reads of the company's instalment store through the same library; a folder
// without the store reads as empty. Each throws StoreLibraryError when the
// library cannot be used or the read fails.
// The parents' UUIDs, in the store's order.
std::vector<std::string> instalmentParentUuids(std::string_view key, const std::filesystem::path& companyFolder);
// The parent with that UUID (letter case ignored); every field empty when none.
InstalmentParent instalmentParent(std::string_view key, const std::filesystem::path& companyFolder,
                                  const std::string& uuid);
// How many instalments of that parent UUID (letter case counts) are stored.
size_t storedInstalments(std::string_view key, const std::filesystem::path& companyFolder,
                         const std::string& parentUuid);

}  // namespace travesa
