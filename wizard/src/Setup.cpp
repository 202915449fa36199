#include "wizard/Setup.h"

#include <climits>
#include <exception>
#include <filesystem>
#include <system_error>
#include <variant>
#include <vector>

#include "company/CompanySchema.h"
#include "company/SealFolder.h"
#include "core/Constants.h"
#include "core/DataProtect.h"
#include "core/Database.h"
#include "core/Encoding.h"
#include "core/FileIO.h"
#include "core/Format.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "cfdi/SealCrypto.h"
#include "wizard/Signer.h"
#include "core/StringCopyWarnings.h"

namespace fs = std::filesystem;

namespace travesa::wizard {

namespace {

constexpr char32_t kEnye = U'Ñ';
constexpr char32_t kEnyeLower = U'ñ';
constexpr const char* kMatriz = "MATRIZ";
constexpr int kSerieWidth = 10;

char32_t upperRfcChar(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - U'a' + U'A';
    if (c == kEnyeLower) return kEnye;
    return c;
}

bool isRfcLetter(char32_t c) { return (c >= U'A' && c <= U'Z') || c == kEnye || c == U'&'; }
bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool isSeriesLetter(char32_t c) { return (c >= U'A' && c <= U'Z') || c == kEnye; }

size_t charCount(std::string_view s) { return utf8ToUtf32(s).size(); }

void warn(Prompter& p, const std::string& text, MsgIcon icon = MsgIcon::Warning) {
    p.message(Dedovaz_Idovude, text, icon);
}

// A page-1 field, the label the person sees and the widest text its column
// keeps. Fields the main program's tables require may not be empty.
struct FieldRule {
    const std::string CompanySetup::*member;
    const char* label;
    int width;
    bool required;
};

constexpr FieldRule kFieldRules[] = {
    {&CompanySetup::razonSocial, "la razón social", 50, true},
    {&CompanySetup::calle, "la calle", 200, true},
    {&CompanySetup::noExterior, "el número exterior", 50, true},
    {&CompanySetup::noInterior, "el número interior", 50, false},
    {&CompanySetup::colonia, "la colonia", 200, true},
    {&CompanySetup::codigoPostal, "el código postal", 6, true},
    {&CompanySetup::localidad, "la localidad", 75, false},
    {&CompanySetup::municipio, "el municipio", 75, true},
    {&CompanySetup::estado, "el estado", 75, true},
    {&CompanySetup::pais, "el país", 75, true},
};

std::string fileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

// The seal files go into certikey under their own names; a file of that
// name with other bytes is never replaced.
bool copySealFiles(const std::vector<std::pair<std::string, unsigned>>& sources,
                   Prompter& prompter) {
    std::vector<SealFileCopy> files;
    for (const auto& [source, mode] : sources) files.push_back({source, mode});
    if (copyIntoSealFolder(files)) return true;
    warn(prompter, copyErrorMessage());
    return false;
}

struct Fault {
    std::string text;
    MsgIcon icon = MsgIcon::Warning;
};

// The first fault of the seal files for the company `rfc` (its stored form
// checked already, or empty to pass over the RFC); the certificate when
// there is none. Seals made with a key that is not the certificate's, or
// under another RFC, could never be stamped.
std::variant<Fault, SealCertificate> checkSealFiles(const std::string& keyPath,
                                                    const std::string& password,
                                                    const std::string& cerPath,
                                                    const std::string& rfc) {
    if (trim(keyPath).empty()) return Fault{kMsgFaltaLlave};
    std::optional<SealKey> key;
    try {
        key = SealKey::load(keyPath, password);
    } catch (const SignerError& e) {
        return Fault{e.what()};  // the file cannot be read: says which
    }
    if (!key) return Fault{kMsgPasswordIncorrecto};
    if (trim(cerPath).empty()) return Fault{kMsgFaltaCertificado};
    std::optional<SealCertificate> cert;
    try {
        cert = SealCertificate::load(cerPath);
    } catch (const SignerError&) {
    }
    if (!cert) return Fault{kMsgCertificado, MsgIcon::Error};
    if (!key->matches(*cert)) return Fault{kMsgLlaveAjena};
    const std::string certRfc = cert->rfc();
    if (!rfc.empty() && !certRfc.empty() && certRfc != rfc)
        return Fault{otherRfcMessage(certRfc, rfc)};
    return *std::move(cert);
}

bool hasMatriz(Database& db, const std::string& table) {
    Statement st = db.prepare("SELECT 1 FROM " + quoteIdentifier(table) +
                              " WHERE upper(sucname) = ? LIMIT 1");
    st.bind(1, kMatriz);
    return st.step();
}

bool hasRows(Database& db, const std::string& table) {
    Statement st = db.prepare("SELECT 1 FROM " + quoteIdentifier(table) + " LIMIT 1");
    return st.step();
}

}  // namespace

std::string rfcMessage() {
    return "Indique el RFC de su empresa: 12 o 13 caracteres (por ejemplo AAA010101AAA).";
}

std::string copyErrorMessage() {
    TRAVESA_STRING_COPY_WARNINGS_OFF
    return std::string("Problemas al copiar los sellos de facturación a ") + NombreProducto;
    TRAVESA_STRING_COPY_WARNINGS_ON
}

std::string doneMessage() {
    TRAVESA_STRING_COPY_WARNINGS_OFF
    return std::string(NombreProducto) + " fue configurado. Abra " + NombreProducto;
    TRAVESA_STRING_COPY_WARNINGS_ON
}

std::string otherRfcMessage(const std::string& certificateRfc, const std::string& companyRfc) {
    return "El certificado es del RFC " + certificateRfc + " y la empresa tiene el RFC " +
           companyRfc + ". Elija el sello de la empresa.";
}

std::optional<std::string> normalizeRfc(std::string_view typed) {
    std::u32string rfc = utf8ToUtf32(trim(typed));
    for (char32_t& c : rfc) c = upperRfcChar(c);
    if (rfc.size() != 12 && rfc.size() != 13) return std::nullopt;
    const size_t letters = rfc.size() - 9;
    for (size_t i = 0; i < rfc.size(); ++i) {
        char32_t c = rfc[i];
        bool ok = i < letters       ? isRfcLetter(c)
                  : i < letters + 6 ? isDigit(c)
                                    : (isDigit(c) || (c >= U'A' && c <= U'Z'));
        if (!ok) return std::nullopt;
    }
    return utf32ToUtf8(rfc);
}

std::optional<std::string> checkCompanyData(const CompanySetup& data) {
    if (!normalizeRfc(data.rfc)) return rfcMessage();
    for (const auto& rule : kFieldRules) {
        std::string value = trim(data.*rule.member);
        if (rule.required && value.empty()) return "Indique " + std::string(rule.label) + ".";
        if (charCount(value) > static_cast<size_t>(rule.width))
            return "En " + std::string(rule.label) + " caben a lo más " +
                   std::to_string(rule.width) + " caracteres.";
    }
    return std::nullopt;
}

std::optional<char32_t> seriesKey(char32_t typed) {
    if (typed == U'\b') return typed;
    char32_t c = upperRfcChar(typed);
    if (isSeriesLetter(c)) return c;
    return std::nullopt;
}

std::optional<std::string> normalizeSerie(std::string_view typed) {
    std::u32string serie = utf8ToUtf32(trim(typed));
    if (serie.size() > static_cast<size_t>(kSerieWidth)) return std::nullopt;
    for (char32_t& c : serie) {
        c = upperRfcChar(c);
        if (!isSeriesLetter(c)) return std::nullopt;
    }
    return utf32ToUtf8(serie);
}

std::optional<std::string> checkSeries(std::string_view serie, int64_t folioInicial,
                                       int64_t folioFinal) {
    if (!normalizeSerie(serie))
        return "La serie admite a lo más " + std::to_string(kSerieWidth) +
               " letras (A-Z, Ñ); déjela vacía si no solicitó una.";
    // The folios are kept in 32-bit integer columns.
    auto fits = [](int64_t v) { return v >= 0 && v <= INT32_MAX; };
    if (!fits(folioInicial) || !fits(folioFinal))
        return "Los folios deben ser números enteros entre 0 y " + std::to_string(INT32_MAX) + ".";
    if (folioFinal <= folioInicial) return kMsgFolios;
    return std::nullopt;
}

std::string tasaIva(ZonaIva zona, const DateTime& today) {
    const bool desde2010 = today.year >= 2010;
    if (zona == ZonaIva::Frontera) return desde2010 ? "11" : "10";
    return desde2010 ? "16" : "15";
}

std::string companySummary(const CompanySetup& d) {
    auto join = [](std::initializer_list<std::string> parts) {
        std::string out;
        for (const auto& p : parts) {
            std::string t = trim(p);
            if (t.empty()) continue;
            if (!out.empty()) out += ' ';
            out += t;
        }
        return out;
    };
    std::string noInterior = trim(d.noInterior) == "N/A" ? std::string() : d.noInterior;
    std::string line1 = join({d.calle, d.noExterior, noInterior, d.colonia, d.codigoPostal});
    std::string line2 = join({d.localidad, d.municipio, d.estado, d.pais});
    std::string address = trim(line1 + "\r\n" + line2);
    return d.razonSocial + "\r\n" + d.rfc + "\r\n" + address;
}

CertificateReading readCertificate(const std::string& cerPath, Prompter& prompter,
                                   const Clock& clock) {
    CertificateReading out;
    TSigner signer(prompter);
    signer.setArchivoCer(cerPath);
    out.number = signer.getNoCertificado();
    if (out.number.empty()) return out;
    std::string caducidad = signer.getCaducidad();
    if (caducidad == "-1") {
        warn(prompter, kMsgNoEsSello, MsgIcon::Information);
        return out;
    }
    out.caducidad = parseDate(caducidad);
    if (out.caducidad) {
        DateTime today = clock.localNow();
        auto day = [](const DateTime& d) { return std::tuple(d.year, d.month, d.day); };
        if (day(today) >= day(*out.caducidad)) warn(prompter, kMsgCaducado, MsgIcon::Information);
    }
    return out;
}

bool checkSealPage(const std::string& keyPath, const std::string& password,
                   const std::string& cerPath, const std::string& rfc, Prompter& prompter) {
    auto checked = checkSealFiles(keyPath, password, cerPath, normalizeRfc(rfc).value_or(""));
    if (const Fault* fault = std::get_if<Fault>(&checked)) {
        warn(prompter, fault->text, fault->icon);
        return false;
    }
    return true;
}

void prepareProgramFolder() {
    const fs::path root = programFolder();
    for (const char* folder : {"db", "certikey", "pdfexped", "xmlexped", "netdir", "privatedir"}) {
        std::error_code ec;
        fs::create_directories(root / folder, ec);
    }
    Database db(companyDatabasePath());
    ensureCompanyList(db);
}

bool setupCompany(const CompanySetup& data, const Clock& clock, Prompter& prompter) {
    try {
        // Every value is checked before anything is written.
        std::optional<std::string> rfc = normalizeRfc(data.rfc);
        if (auto fault = checkCompanyData(data); fault || !rfc) {
            warn(prompter, fault ? *fault : rfcMessage());
            return false;
        }
        if (auto fault = checkSeries(data.serie, data.folioInicial, data.folioFinal)) {
            warn(prompter, *fault);
            return false;
        }
        auto checked = checkSealFiles(data.archivoKey, data.password, data.archivoCer, *rfc);
        if (const Fault* fault = std::get_if<Fault>(&checked)) {
            warn(prompter, fault->text, fault->icon);
            return false;
        }
        const SealCertificate* cert = std::get_if<SealCertificate>(&checked);

        const std::string key = companyKey(*rfc);
        const std::string serie = *normalizeSerie(data.serie);
        const std::string sello = fileNameOf(data.archivoKey);
        const std::string certi = fileNameOf(data.archivoCer);
        const TableDef& sucursales = *findTable("dbsucursales");
        const TableDef& dirsuc = *findTable("dbdirsuc");
        const TableDef& series = *findTable("dbseries");

        Row sucRow{{"sucname", kMatriz},
                   {"sucalias", kMatriz},
                   {"tipo", "1"},
                   {"local", trim(data.localidad)},
                   {"muni", trim(data.municipio)},
                   {"edo", trim(data.estado)},
                   {"pais", trim(data.pais)},
                   {"cadu", dateValue(toLocal(cert->notAfter()))},
                   {"seriecer", cert->number()},
                   {"sello", sello},
                   {"certi", certi},
                   {"pass", DataProtect::protect(data.password)}};
        Row dirRow{{"sucname", kMatriz},
                   {"direccion", trim(data.calle)},
                   {"noe", trim(data.noExterior)},
                   {"noi", trim(data.noInterior)},
                   {"colonia", trim(data.colonia)},
                   {"cp", trim(data.codigoPostal)}};
        Row serRow{{"sucname", kMatriz},
                   {"serie", serie},
                   {"fini", data.folioInicial},
                   {"fdin", data.folioFinal},
                   {"folio", data.folioInicial},
                   {"cant", data.folioFinal - data.folioInicial},
                   {"exped", int64_t{0}},
                   {"tipo", int64_t{1}}};
        try {
            checkRow(sucursales, sucRow);
            checkRow(dirsuc, dirRow);
            checkRow(series, serRow);
        } catch (const FieldError& e) {
            warn(prompter, e.what());
            return false;
        }

        prepareProgramFolder();
        if (!copySealFiles({{data.archivoKey, 0600}, {data.archivoCer, 0644}}, prompter))
            return false;

        Database db(companyDatabasePath());
        {
            Transaction tx(db);
            for (const TableDef* def : {&sucursales, &series, &dirsuc})
                ensureTable(db, *def, key, 0, 0, Creator::Wizard);
            registerCompany(db, *rfc, trim(data.razonSocial));

            const std::string sucTable = tableName(sucursales, key);
            if (!hasMatriz(db, sucTable)) {
                if (hasRows(db, sucTable))
                    warn(prompter, kMsgUnaSucursal, MsgIcon::Information);
                else
                    insertRow(db, sucursales, sucTable, sucRow);
            }
            const std::string dirTable = tableName(dirsuc, key);
            if (!hasMatriz(db, dirTable)) insertRow(db, dirsuc, dirTable, dirRow);

            const std::string serTable = tableName(series, key);
            bool haveSerie = false;
            {
                Statement find = db.prepare("SELECT 1 FROM " + quoteIdentifier(serTable) +
                                            " WHERE IFNULL(serie, '') = ? LIMIT 1");
                find.bind(1, serie);
                haveSerie = find.step();
            }
            if (!haveSerie) insertRow(db, series, serTable, serRow);
            tx.commit();
        }

        IniFile iva(programFolder() / "db" / (key + "IVA.ini"));
        iva.writeString("IVA", "tasa", tasaIva(data.zona, clock.localNow()));
        return true;
    } catch (const std::exception& e) {
        warn(prompter, e.what(), MsgIcon::Error);
        return false;
    }
}

}  // namespace travesa::wizard
