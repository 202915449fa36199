#include "company/Data.h"

#include "kestrom.h"

#include <dlfcn.h>
#include <sys/sysinfo.h>

#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <type_traits>

#include "core/Constants.h"
#include "core/FileIO.h"
#include "core/ProgramFolder.h"
#include "company/UpdateCheck.h"
#include "core/StringCopyWarnings.h"

namespace fs = std::filesystem;

namespace travesa {

TData* Data = nullptr;

namespace {

void makeFolder(const fs::path& p) {
    std::error_code ec;
    fs::create_directories(p, ec);  // a folder that cannot be made fails later, in its own use
}

std::vector<MemDataset::Field> detalleFields() {
    return {{"ID"},   {"CANTIDAD"}, {"PRECIO"}, {"DESCRIP"}, {"IMPORTE"},
            {"IVA"},  {"TIVA"},     {"TIEPS"},  {"UNIDAD", 20}};
}

std::vector<MemDataset::Field> impFields() { return {{"impuesto"}, {"tasa"}, {"monto"}}; }

// Available memory as the kernel estimates it; sysinfo's free figure when
// /proc/meminfo has none.
int64_t availableBytes(const struct sysinfo& si) {
    std::ifstream in("/proc/meminfo");
    std::string key;
    long long kb = 0;
    std::string unit;
    while (in >> key >> kb) {
        std::getline(in, unit);
        if (key == "MemAvailable:") return static_cast<int64_t>(kb) * 1024;
    }
    return static_cast<int64_t>(si.freeram + si.bufferram) * si.mem_unit;
}

// The exports as the library's header declares them.
using StoreFn = decltype(&createTableComprobantePadre);
using LastErrorFn = decltype(&kestromLastError);

struct StoreExports {
    StoreFn padre = nullptr;
    StoreFn parcialidad = nullptr;
    LastErrorFn lastError = nullptr;  // optional: older stores lack it
    // The instalment reads, with the releases of what they return; looked
    // up only by the instalment form's reads, which fail without them.
    decltype(&getComprobantesPadre) padres = nullptr;
    decltype(&getComprobantePadreByUUID) padrePorUuid = nullptr;
    decltype(&getComprobantesParcialidadByPadre) parcialidadesDePadre = nullptr;
    decltype(&freeComprobantePadre) freePadre = nullptr;
    decltype(&freeComprobantePadreList) freePadres = nullptr;
    decltype(&freeComprobanteParcialidadList) freeParcialidades = nullptr;
};

StoreExports loadStoreLibrary() {
    static std::mutex m;
    std::lock_guard lock(m);
    std::vector<fs::path> candidates = {programFolder() / "Lib" / "libKestrom.so",
                                        executableFolder() / "Lib" / "libKestrom.so"};
    std::string errors;
    for (const auto& path : candidates) {
        std::error_code ec;
        if (!fs::exists(path, ec)) continue;
        // The library stays loaded for the life of the process.
        void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            const char* e = dlerror();
            errors += path.string() + ": " + (e ? e : "no se pudo cargar") + "\n";
            continue;
        }
        StoreExports ex;
        ex.padre = reinterpret_cast<StoreFn>(dlsym(h, "createTableComprobantePadre"));
        ex.parcialidad = reinterpret_cast<StoreFn>(dlsym(h, "createTableComprobanteParcialidad"));
        ex.lastError = reinterpret_cast<LastErrorFn>(dlsym(h, "kestromLastError"));
        auto bind = [h](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(h, name));
        };
        bind(ex.padres, "getComprobantesPadre");
        bind(ex.padrePorUuid, "getComprobantePadreByUUID");
        bind(ex.parcialidadesDePadre, "getComprobantesParcialidadByPadre");
        bind(ex.freePadre, "freeComprobantePadre");
        bind(ex.freePadres, "freeComprobantePadreList");
        bind(ex.freeParcialidades, "freeComprobanteParcialidadList");
        if (ex.padre && ex.parcialidad) return ex;
        errors += path.string() +
                  ": no contiene createTableComprobantePadre y createTableComprobanteParcialidad\n";
    }
    if (errors.empty())
        throw StoreLibraryError("No se encontró la biblioteca Lib/libKestrom.so en " +
                                programFolder().string());
    throw StoreLibraryError("La biblioteca Kestrom no se pudo usar:\n" + errors);
}

}  // namespace

void createInstalmentTables(std::string_view key, const fs::path& companyFolder) {
    StoreExports ex = loadStoreLibrary();
    std::string k(key), folder = companyFolder.string();
    auto check = [&](int32_t status, const char* table) {
        if (status != KESTROM_FAILED) return;
        const char* why = ex.lastError ? ex.lastError() : nullptr;
        throw StoreLibraryError(std::string("No se pudo crear la tabla ") + table + " en " + folder +
                                (why && *why ? std::string(": ") + why : std::string()));
    };
    check(ex.padre(k.c_str(), folder.c_str()), "comprobantePadre");
    check(ex.parcialidad(k.c_str(), folder.c_str()), "comprobanteParcialidad");
}

namespace {

// The store library with the instalment reads, or StoreLibraryError.
StoreExports instalmentReads() {
    StoreExports ex = loadStoreLibrary();
    if (!ex.padres || !ex.padrePorUuid || !ex.parcialidadesDePadre || !ex.freePadre || !ex.freePadres ||
        !ex.freeParcialidades)
        throw StoreLibraryError("La biblioteca Kestrom no contiene las lecturas de parcialidades");
    return ex;
}

// A read that returned NULL: the library's reason.
[[noreturn]] void readFailed(const StoreExports& ex, const char* what) {
    const char* why = ex.lastError ? ex.lastError() : nullptr;
    throw StoreLibraryError(std::string("No se pudo leer ") + what +
                            (why && *why ? std::string(": ") + why : std::string()));
}

// What the library hands out, released through its own export.
template <class T>
auto owned(T* p, void (*release)(T*)) {
    return std::unique_ptr<T, void (*)(T*)>(p, release);
}

}  // namespace

std::vector<std::string> instalmentParentUuids(std::string_view key, const fs::path& companyFolder) {
    const StoreExports ex = instalmentReads();
    const std::string k(key), folder = companyFolder.string();
    auto list = owned(ex.padres(k.c_str(), folder.c_str()), ex.freePadres);
    if (!list) readFailed(ex, "comprobantePadre");
    std::vector<std::string> uuids;
    for (int32_t i = 0; i < list->count; ++i) uuids.emplace_back(list->items[i]->uuid);
    return uuids;
}

InstalmentParent instalmentParent(std::string_view key, const fs::path& companyFolder,
                                  const std::string& uuid) {
    const StoreExports ex = instalmentReads();
    const std::string k(key), folder = companyFolder.string();
    auto record = owned(ex.padrePorUuid(k.c_str(), folder.c_str(), uuid.c_str()), ex.freePadre);
    if (!record) readFailed(ex, "comprobantePadre");
    return {record->nParcialidad, record->total, record->fecha, record->serie, record->folio, record->uuid};
}

size_t storedInstalments(std::string_view key, const fs::path& companyFolder, const std::string& parentUuid) {
    const StoreExports ex = instalmentReads();
    const std::string k(key), folder = companyFolder.string();
    auto list = owned(ex.parcialidadesDePadre(k.c_str(), folder.c_str(), parentUuid.c_str()),
                      ex.freeParcialidades);
    if (!list) readFailed(ex, "comprobanteParcialidad");
    return static_cast<size_t>(list->count);
}

TData::TData(Prompter& prompter, const Clock& clock)
    : ODBC_DETALLE(detalleFields()),
      ODBC_IMP(impFields()),
      ThreadUpdater1(ownerQueue),
      ThreadMail(ownerQueue),
      prompter_(prompter),
      clock_(clock),
      installation_(installationId()) {
    DataModuleCreate();
}

TData::~TData() { DataModuleDestroy(); }

void TData::DataModuleCreate() {
    // Number and date formats are fixed process-wide by the formatters.
    mensajes.clear();
    ThreadUpdater1.onExecute = [this] { ThreadUpdater1Execute(); };
    ThreadUpdater1.onFinishAll = [this] { ThreadUpdater1FinishAll(); };
    readMemoryStatus();
    TRAVESA_STRING_COPY_WARNINGS_OFF
    if (memoriaInsuficiente(memoriaTotal))
        prompter_.message(std::string(TituloSistema) + " Memoria RAM Inapropiada",
                          "Su equipo posee menos de 256 MB de memoria, puede presentar dificultades "
                          "al firmar",
                          MsgIcon::Warning);
    TRAVESA_STRING_COPY_WARNINGS_ON
}

void TData::DataModuleDestroy() {
    ThreadUpdater1.join();
    ThreadMail.join();
    db_.reset();
    mensajes.clear();
}

bool TData::memoriaInsuficiente(int64_t totalMB) { return totalMB > 0 && totalMB < 200; }

void TData::readMemoryStatus() {
    struct sysinfo si {};
    if (sysinfo(&si) != 0) return;
    uint64_t total = static_cast<uint64_t>(si.totalram) * si.mem_unit;
    uint64_t avail = static_cast<uint64_t>(availableBytes(si));
    if (avail > total) avail = total;
    memoriaTotal = static_cast<int64_t>(total / 1024 / 1024);
    memoriaLibre = static_cast<int64_t>(avail / 1024 / 1024);
    uint64_t load = total ? (total - avail) * 100 / total : 0;
    cargaMemoria = std::to_string(load) + "%";
}

std::string TData::getFileVersion(const fs::path& fileName) { return travesa::getFileVersion(fileName); }

std::string TData::getVersion() { return travesa::getVersion(); }

Database& TData::KORVIDB() {
    if (!db_) throw std::logic_error("No hay una empresa abierta");
    return *db_;
}

TableRef TData::table(std::string_view component) const {
    const TableDef* def = findTable(component);
    if (!def) throw std::invalid_argument("No existe la tabla " + std::string(component));
    return {tableName(*def, claveEmpresa, mes, anio), def};
}

TableRef TData::monthTable(std::string_view component, int month, int year) const {
    const TableDef* def = findTable(component);
    if (!def || def->scope != TableScope::CompanyMonth)
        throw std::invalid_argument("No es una tabla mensual: " + std::string(component));
    return {tableName(*def, claveEmpresa, month, year), def};
}

void TData::ensureMonthTables(int month, int year) {
    travesa::ensureMonthTables(KORVIDB(), claveEmpresa, month, year);
}

void TData::bindTables() {
    TableRef* refs[] = {&Productos, &Conceptos, &Clientes, &DirSuc, &Sucursales, &Series, &NotaC,
                        &Divisas,   &CFD,       &Aduanas,  &MovTos, &LM,         &LD,     &cxc,
                        &ERPVentas, &pass,      &ctrFolios, &SAECTR_FAC, &Mail,  &IVAComprobante};
    auto tables = companyTables();
    for (size_t i = 0; i < tables.size(); ++i)
        *refs[i] = {tableName(tables[i], claveEmpresa, mes, anio), &tables[i]};
}

bool TData::openEmpresa(std::string_view rfc) {
    const fs::path exe = programFolder();
    for (const char* f : {"db", "certikey", "pdfexped", "xmlexped"}) makeFolder(exe / f);
    try {
        std::string key = companyKey(rfc);
        if (!isValidCompanyKey(key))
            throw CompanyKeyError("La clave de empresa \"" + key + "\" no es válida");
        claveEmpresa = key;
        makeFolder(exe / "xmlexped" / key);
        makeFolder(exe / "pdfexped" / key);

        if (!db_) db_ = std::make_unique<Database>(companyDatabasePath());

        DateTime today = clock_.localNow();
        mes = static_cast<uint16_t>(today.month);
        anio = static_cast<uint16_t>(today.year);

        {
            Transaction tx(*db_);
            ensureCompanyList(*db_);
            ensureCompanyTables(*db_, key, mes, anio);
            tx.commit();
        }
        bindTables();
        loadEmisor();
    } catch (const DbDamaged&) {
        prompter_.message(std::string(TituloSistema) + " Error grave", damagedDatabaseText(), MsgIcon::Error);
        return false;
    } catch (const std::exception&) {
        prompter_.message(std::string(TituloSistema) + " Error grave",
                          "Problemas con las base de datos, reinicie su computador",
                          MsgIcon::Warning);
        return false;
    }
    carpetaEmpresa = (exe / "db" / claveEmpresa).string();
    makeFolder(carpetaEmpresa);
    createInstalmentTables(claveEmpresa, carpetaEmpresa);
    sweepTemporaries();
    return true;
}

void TData::sweepTemporaries() const {
    const fs::path exe = programFolder();
    // The SQL Server road files under the issuer's RFC, the SAE road under the key.
    for (const std::string& owner : {claveEmpresa, emisor.rfc}) {
        if (!isPlainSegment(owner)) continue;
        for (const char* area : {"xmlexped", "pdfexped", "xmlImpresion"})
            sweepWriterTemporaries(exe / area / owner, runStart());
    }
    sweepWriterTemporaries(exe / "certikey", runStart());
}

void TData::loadEmisor() {
    Database& db = *db_;
    emisor = {};
    emisor.rfc = companyRfc(db, claveEmpresa);
    {
        Statement st = db.prepare("SELECT nombre FROM \"dbempresas\" WHERE rfc = ? ORDER BY rowid");
        st.bind(1, claveEmpresa);
        if (st.step()) emisor.nombre = st.text(0);
    }
    // The head office's row of an office table, column by column.
    auto readMatriz = [&db](const TableRef& t,
                            std::initializer_list<std::pair<const char*, std::string*>> cols) {
        std::string sql;
        for (const auto& c : cols) sql += (sql.empty() ? "" : ", ") + quoteIdentifier(c.first);
        Statement st = db.prepare("SELECT " + sql + " FROM " + t.quoted() +
                                  " WHERE sucname = 'MATRIZ' ORDER BY rowid");
        if (!st.step()) return;
        int i = 0;
        for (const auto& c : cols) *c.second = st.text(i++);
    };
    readMatriz(DirSuc, {{"direccion", &emisor.calle},
                        {"noe", &emisor.noExterior},
                        {"noi", &emisor.noInterior},
                        {"colonia", &emisor.colonia},
                        {"cp", &emisor.codigoPostal}});
    readMatriz(Sucursales, {{"local", &emisor.localidad},
                            {"muni", &emisor.municipio},
                            {"edo", &emisor.estado},
                            {"pais", &emisor.pais}});
}

// ---- users ----

bool TData::hasUsers() {
    Statement st = KORVIDB().prepare("SELECT 1 FROM \"dbpass\" LIMIT 1");
    return st.step();
}

void TData::setCaption(const std::string& name) {
    caption_ = std::string(TituloSistema) + " -- " + name;
    if (onCaptionChange) onCaptionChange(caption_);
}

void TData::loggedOut() {
    sesionActiva = false;
    usuario = "Default";
    tipoUsuario = -1;
    setCaption("Default");
    permisos.fill(false);
}

void TData::logout() { loggedOut(); }

void TData::login(std::string_view accessKey) {
    Database& db = KORVIDB();
    if (!hasUsers()) {
        usuario = "Default";
        tipoUsuario = 0;
        sesionActiva = true;
        permisos.fill(true);
        return;
    }
    AccessKey key = splitAccessKey(accessKey);

    struct Found {
        int64_t rowid;
        std::string usuario;
        int32_t tipo;
        Permisos flags;
        bool upgrade;
    };
    std::optional<Found> found;
    // A key without a user name (no "#") never opens, even over a nameless row.
    if (!key.usuario.empty()) {
        Statement st = db.prepare("SELECT rowid, * FROM \"dbpass\" WHERE usuario = ? ORDER BY rowid");
        st.bind(1, key.usuario);
        int cPass = st.columnIndex("pass"), cTipo = st.columnIndex("tipo"),
            cUser = st.columnIndex("usuario");
        while (!found && st.step()) {
            std::string stored = cPass >= 0 ? st.text(cPass) : "";
            bool match = false, upgrade = false;
            switch (PasswordVerifier::check(stored, key.password)) {
                case PasswordVerifier::Check::Match: match = true; break;
                case PasswordVerifier::Check::NoMatch: break;
                case PasswordVerifier::Check::NotAVerifier:
                    // A row of an earlier version holds the password itself; an
                    // empty one never opens.
                    match = !stored.empty() && constantTimeEquals(stored, key.password);
                    upgrade = match;
                    break;
            }
            if (!match) continue;
            Found f{st.integer(0), st.text(cUser), 0, {}, upgrade};
            f.tipo = cTipo >= 0 ? static_cast<int32_t>(st.integer(cTipo)) : 0;
            for (int i = 0; i < kPermisoCount; ++i) {
                int c = st.columnIndex(permisoColumn(static_cast<Permiso>(i)));
                f.flags[i] = c >= 0 && st.integer(c) != 0;
            }
            found = std::move(f);
        }
    }
    if (!found) {
        loggedOut();
        TRAVESA_STRING_COPY_WARNINGS_OFF
        prompter_.message(std::string(TituloSistema) + " Seguridad", "Clave de Acceso no válida",
                          MsgIcon::Warning);
        TRAVESA_STRING_COPY_WARNINGS_ON
        return;
    }
    if (found->upgrade)
        db.exec("UPDATE \"dbpass\" SET pass = ? WHERE rowid = ?",
                {PasswordVerifier::make(key.password), found->rowid});
    permisos = found->flags;
    tipoUsuario = found->tipo;
    usuario = upperLatin(found->usuario);
    setCaption(usuario);
    sesionActiva = true;
}

bool TData::allowed(Permiso column) { return !hasUsers() || (sesionActiva && permiso(column)); }

bool TData::gate(Permiso column) {
    if (allowed(column)) return true;
    auto answer = prompter_.inputText("Seguridad " + std::string(TituloSistema),
                                      "Introduzca su Clave de Acceso", "", true);
    login(answer.value_or(""));
    return false;
}

// ---- update check ----

void TData::ThreadUpdater1Execute() { buildUpdateRequest(); }

void TData::buildUpdateRequest() {
    // Prepared and released; the request is not sent anywhere.
    MultipartBody body = buildUpdateRequestBody(getVersion(), installation_);
    (void)body;
}

void TData::ThreadUpdater1FinishAll() { mensajes.clear(); }

}  // namespace travesa
