// Local stamping service. It checks a sealed CFDI 3.2 the way a stamping
// service does, adds a TimbreFiscalDigital 1.0 signed with its own stamping
// certificate, and keeps stamp balances per RFC and series. State lives in
// its own folder (NAVOLT_HOME, else $XDG_DATA_HOME/travesa/navolt).
#include "navolt.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "cfdi/CadenaOriginal.h"
#include "core/Clock.h"
#include "core/Encoding.h"
#include "core/FileIO.h"
#include "core/Format.h"
#include "core/IniFile.h"
#include "cfdi/SealCrypto.h"
#include "core/Regex.h"
#include "core/XmlDocument.h"

namespace fs = std::filesystem;
using namespace travesa;

namespace {

const char* const kCfdiNs = "http://www.sat.gob.mx/cfd/3";
const char* const kTfdNs = "http://www.sat.gob.mx/TimbreFiscalDigital";
// The stamping certificate's number: hexadecimal ASCII digits as the
// authority's serials are.
const char* const kStampCertNumber = "20001000000300022323";

// Error replies. The texts that callers look for are kept word for word.
const char* const kBadUser = "304 - La cuenta de timbrado no es un usuario válido";
const char* const kNotUtf8 = "302 - El comprobante no está codificado en UTF-8";
const char* const kTooOld =
    "401 - El comprobante tiene más de 72 horas; no se timbra pasadas 75 horas desde su generación";
const char* const kNoStamps = "402 - No hay timbres disponibles para el RFC y la serie";
const char* const kBadRfc = "307 - El RFC no tiene la forma de un RFC";
const char* const kBadSerie = "308 - La serie no es válida: a lo más 10 caracteres imprimibles";

std::mutex g_mutex;

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

char* dupReply(const std::string& text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (!out) return nullptr;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

std::string safe(const char* s) { return s ? std::string(s) : std::string(); }

fs::path stateFolder() {
    if (const char* h = std::getenv("NAVOLT_HOME"); h && *h) return fs::path(h);
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
        return fs::path(x) / "travesa" / "navolt";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / ".local" / "share" / "travesa" / "navolt";
}

// Serialises first-use set-up and balance changes between processes.
class FolderLock {
public:
    explicit FolderLock(const fs::path& folder) {
        fd_ = ::open((folder / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    int fd_ = -1;
};

// --- the stamping certificate ---------------------------------------------

struct PkeyFree { void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); } };
struct X509Free { void operator()(X509* p) const { X509_free(p); } };
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;

std::string hexOfDigits(const std::string& digits) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : digits) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

void makeStampingIdentity(const fs::path& cerPath, const fs::path& keyPath) {
    PkeyPtr key(EVP_RSA_gen(2048));
    if (!key) throw Failure("501 - No se pudo crear la llave de timbrado");
    X509Ptr cert(X509_new());
    X509_set_version(cert.get(), 2);
    BIGNUM* bn = nullptr;
    BN_hex2bn(&bn, hexOfDigits(kStampCertNumber).c_str());
    ASN1_INTEGER* serial = BN_to_ASN1_INTEGER(bn, nullptr);
    X509_set_serialNumber(cert.get(), serial);
    ASN1_INTEGER_free(serial);
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60 * 60 * 24);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 365 * 10);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("Servicio de timbrado local"),
                               -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    if (!X509_sign(cert.get(), key.get(), EVP_sha256()))
        throw Failure("501 - No se pudo firmar el certificado de timbrado");

    unsigned char* der = nullptr;
    int derLen = i2d_X509(cert.get(), &der);
    std::string derText(reinterpret_cast<char*>(der), derLen);
    OPENSSL_free(der);

    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PKCS8PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    char* pem = nullptr;
    long pemLen = BIO_get_mem_data(bio, &pem);
    std::string pemText(pem, pemLen);
    BIO_free(bio);

    writeFileAtomic(keyPath, pemText, 0600);
    writeFileAtomic(cerPath, derText, 0644);
}

struct Identity {
    EVP_PKEY* key;  // owned by the cache below
    std::string number;
};

// The caller holds the folder lock. The key is read once per folder and
// kept while its file stays the same: reading and preparing an RSA key costs
// more than the signature made with it.
Identity loadIdentity(const fs::path& folder) {
    fs::path cerPath = folder / "navolt.cer", keyPath = folder / "navolt.key";
    if (!fs::exists(cerPath) || !fs::exists(keyPath)) makeStampingIdentity(cerPath, keyPath);
    static std::mutex mutex;
    static fs::path cachedPath;
    static fs::file_time_type cachedStamp;
    static PkeyPtr cachedKey;
    std::lock_guard<std::mutex> hold(mutex);
    const fs::file_time_type stamp = fs::last_write_time(keyPath);
    if (!cachedKey || cachedPath != keyPath || cachedStamp != stamp) {
        std::string pem = readFile(keyPath);
        BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
        PkeyPtr key(PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr));
        BIO_free(bio);
        if (!key) throw Failure("501 - La llave de timbrado no se pudo leer");
        cachedKey = std::move(key);
        cachedPath = keyPath;
        cachedStamp = stamp;
    }
    return {cachedKey.get(), kStampCertNumber};
}

// --- balances and stamps already given ---------------------------------------

class Ledger {
public:
    explicit Ledger(const fs::path& folder) : folder_(folder) {
        if (sqlite3_open_v2((folder / "saldos.db").c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK)
            throw Failure("501 - No se pudo abrir el registro de timbres");
        sqlite3_busy_timeout(db_, 5000);
        // One flush per commit, as durable as a rollback journal's several.
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        exec("CREATE TABLE IF NOT EXISTS saldos (rfc TEXT NOT NULL, serie TEXT NOT NULL, "
             "disponibles INTEGER NOT NULL, asignados INTEGER NOT NULL, PRIMARY KEY (rfc, serie))");
        exec("CREATE TABLE IF NOT EXISTS timbres (huella TEXT PRIMARY KEY, rfc TEXT NOT NULL, "
             "serie TEXT NOT NULL, timbrado TEXT NOT NULL, cobrado INTEGER NOT NULL)");
    }
    ~Ledger() {
        for (auto& [sql, st] : prepared_) sqlite3_finalize(st);
        sqlite3_close(db_);
    }

    void exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "";
            sqlite3_free(err);
            throw Failure("501 - Error del registro de timbres: " + msg);
        }
    }

    // The balance of an RFC and series, (left, total). One that never spent
    // a stamp has the initial balance and no row: queries alone store nothing.
    std::pair<long long, long long> balance(const std::string& rfc, const std::string& serie) {
        Stmt sel(*this, "SELECT disponibles, asignados FROM saldos WHERE rfc = ? AND serie = ?");
        sel.text(1, rfc).text(2, serie);
        if (sqlite3_step(sel.s) != SQLITE_ROW) {
            const long long initial = initialBalance();
            return {initial, initial};
        }
        return {sqlite3_column_int64(sel.s, 0), sqlite3_column_int64(sel.s, 1)};
    }

    std::optional<std::pair<std::string, bool>> given(const std::string& huella) {
        Stmt sel(*this, "SELECT timbrado, cobrado FROM timbres WHERE huella = ?");
        sel.text(1, huella);
        if (sqlite3_step(sel.s) != SQLITE_ROW) return std::nullopt;
        return std::make_pair(
            std::string(reinterpret_cast<const char*>(sqlite3_column_text(sel.s, 0))),
            sqlite3_column_int(sel.s, 1) != 0);
    }

    // Records a stamp (or charges one given earlier under test); spends one
    // stamp when `charge` is set. One transaction.
    void record(const std::string& huella, const std::string& rfc, const std::string& serie,
                const std::string& stamped, bool charge, bool known) {
        exec("BEGIN IMMEDIATE");
        try {
            if (charge) {
                // The first stamp spent gives the RFC and series their row.
                const long long initial = initialBalance();
                Stmt ins(*this, "INSERT OR IGNORE INTO saldos (rfc, serie, disponibles, asignados) "
                              "VALUES (?, ?, ?, ?)");
                ins.text(1, rfc).text(2, serie).integer(3, initial).integer(4, initial).run();
                Stmt upd(*this, "UPDATE saldos SET disponibles = disponibles - 1 "
                              "WHERE rfc = ? AND serie = ? AND disponibles > 0");
                upd.text(1, rfc).text(2, serie).run();
                if (sqlite3_changes(db_) != 1) throw Failure(kNoStamps);
            }
            if (known) {
                Stmt upd(*this, "UPDATE timbres SET cobrado = 1 WHERE huella = ?");
                upd.text(1, huella).run();
            } else {
                Stmt ins(*this, "INSERT INTO timbres (huella, rfc, serie, timbrado, cobrado) VALUES (?, ?, ?, ?, ?)");
                ins.text(1, huella).text(2, rfc).text(3, serie).text(4, stamped).integer(5, charge).run();
            }
            exec("COMMIT");
        } catch (...) {
            exec("ROLLBACK");
            throw;
        }
    }

private:
    long long initialBalance() const {
        return IniFile(folder_ / "navolt.ini").readInteger("Saldos", "Inicial", 100);
    }

    // A statement prepared once per connection and kept, reset after each use.
    sqlite3_stmt* prepared(const char* sql) {
        if (auto it = prepared_.find(sql); it != prepared_.end()) return it->second;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
            throw Failure(std::string("501 - Error del registro de timbres: ") + sqlite3_errmsg(db_));
        prepared_.emplace(sql, st);
        return st;
    }

    struct Stmt {
        sqlite3_stmt* s = nullptr;
        Stmt(Ledger& ledger, const char* sql) : s(ledger.prepared(sql)) {}
        ~Stmt() {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
        Stmt& text(int i, const std::string& v) {
            sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
            return *this;
        }
        Stmt& integer(int i, long long v) {
            sqlite3_bind_int64(s, i, v);
            return *this;
        }
        void run() {
            int rc = sqlite3_step(s);
            if (rc != SQLITE_DONE && rc != SQLITE_ROW)
                throw Failure(std::string("501 - Error del registro de timbres: ") +
                              sqlite3_errmsg(sqlite3_db_handle(s)));
        }
    };

    fs::path folder_;
    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*> prepared_;
};

// The ledger of a folder, kept open between calls (callers hold g_mutex):
// opening it anew each time cost a -wal and -shm file made, checkpointed,
// flushed and removed per stamp, where a commit needs one flush. It is
// opened again when the folder changes or its file is another one (a
// folder removed and made again): the open connection keeps its file's
// inode taken, so the same device and inode mean the same file. A process
// made by fork() never uses, nor closes, the connection of its parent: it
// leaves it be and opens its own.
Ledger& ledgerOf(const fs::path& folder) {
    static std::unique_ptr<Ledger> kept;
    static fs::path keptFolder;
    static dev_t keptDev = 0;
    static ino_t keptIno = 0;
    static pid_t keptPid = 0;
    const fs::path file = folder / "saldos.db";
    struct stat now {};
    if (kept && keptPid != ::getpid()) (void)kept.release();
    if (kept && keptFolder == folder && ::stat(file.c_str(), &now) == 0 && now.st_dev == keptDev &&
        now.st_ino == keptIno)
        return *kept;
    kept.reset();
    auto opened = std::make_unique<Ledger>(folder);
    if (::stat(file.c_str(), &now) != 0) throw Failure("501 - No se pudo abrir el registro de timbres");
    kept = std::move(opened);
    keptFolder = folder;
    keptDev = now.st_dev;
    keptIno = now.st_ino;
    keptPid = ::getpid();
    return *kept;
}

// --- request checks --------------------------------------------------------

// An RFC: 3 or 4 letters (Ñ and & included), six digits, three characters.
bool isRfcForm(const std::string& rfc) {
    static const std::regex re("^([A-Z&]|\xC3\x91){3,4}[0-9]{6}[A-Z0-9]{3}$");
    return std::regex_match(rfc, re);
}

void checkAccount(const std::string& user, const std::string& password) {
    if (!isRfcForm(user) || password.empty()) throw Failure(kBadUser);
}

std::string withoutDashes(std::string s);

// The RFC and series a balance belongs to, checked before they reach the
// ledger: an RFC of the RFC's form (dashes allowed) and a series of at most
// ten printable characters, as the company's series table keeps them.
std::string checkedRfc(const std::string& sent) {
    std::string rfc = withoutDashes(sent);
    if (!isRfcForm(rfc)) throw Failure(kBadRfc);
    return rfc;
}

void checkSerie(const std::string& serie) {
    bool ok = isValidUtf8(serie) && utf8ToUtf32(serie).size() <= 10;
    for (unsigned char c : serie) ok = ok && c >= 0x20 && c != 0x7F;
    if (!ok) throw Failure(kBadSerie);
}

std::string withoutDashes(std::string s) {
    std::erase(s, '-');
    return s;
}

std::string sha256Hex(const std::string& text) {
    unsigned char md[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), md);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : md) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

std::string signSha1(EVP_PKEY* key, const std::string& text) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t len = 0;
    std::string sig;
    if (EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, key) == 1 &&
        EVP_DigestSign(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(text.data()),
                       text.size()) == 1) {
        sig.resize(len);
        if (EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                           reinterpret_cast<const unsigned char*>(text.data()), text.size()) != 1)
            sig.clear();
        else
            sig.resize(len);
    }
    EVP_MD_CTX_free(ctx);
    if (sig.empty()) throw Failure("501 - No se pudo firmar el timbre");
    return Base64Encode(sig);
}

std::string newUuid() {
    unsigned char b[16];
    if (RAND_bytes(b, sizeof b) != 1) throw Failure("501 - No se pudo generar el UUID");
    b[6] = (b[6] & 0x0F) | 0x40;
    b[8] = (b[8] & 0x3F) | 0x80;
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex[b[i] >> 4];
        out += hex[b[i] & 15];
    }
    return out;
}

// The qualified name an element in the root's namespace has in the text.
std::string qualified(const XmlElement& root, const char* local) {
    return root.prefix().empty() ? std::string(local) : root.prefix() + ":" + local;
}

// Position of the start tag "<name" followed by a delimiter, from `from`.
size_t findStartTag(const std::string& text, const std::string& name, size_t from = 0) {
    const std::string open = "<" + name;
    for (size_t p = text.find(open, from); p != std::string::npos; p = text.find(open, p + 1)) {
        char next = p + open.size() < text.size() ? text[p + open.size()] : '\0';
        if (next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\r' || next == '\n')
            return p;
    }
    return std::string::npos;
}

// Adds the stamp inside the Complemento, changing no other byte.
std::string insertStamp(const std::string& text, const XmlElement& root, const std::string& stamp) {
    const std::string complemento = qualified(root, "Complemento");
    if (root.childNs("Complemento", kCfdiNs)) {
        size_t start = findStartTag(text, complemento);
        if (start == std::string::npos) throw Failure("301 - Complemento ilegible");
        size_t end = text.find('>', start);
        if (end == std::string::npos) throw Failure("301 - Complemento ilegible");
        if (text[end - 1] == '/') {
            // "<cfdi:Complemento/>" becomes an element with the stamp inside.
            std::string opened = text.substr(start, end - 1 - start);
            while (!opened.empty() && (opened.back() == ' ' || opened.back() == '\t'))
                opened.pop_back();
            return text.substr(0, start) + opened + ">" + stamp + "</" + complemento + ">" +
                   text.substr(end + 1);
        }
        size_t close = text.find("</" + complemento, end);
        if (close == std::string::npos) throw Failure("301 - Complemento ilegible");
        return text.substr(0, close) + stamp + text.substr(close);
    }
    const std::string block = "<" + complemento + ">" + stamp + "</" + complemento + ">";
    if (root.childNs("Addenda", kCfdiNs)) {
        size_t addenda = findStartTag(text, qualified(root, "Addenda"));
        if (addenda != std::string::npos) return text.substr(0, addenda) + block + text.substr(addenda);
    }
    size_t close = text.rfind("</" + qualified(root, "Comprobante"));
    if (close == std::string::npos) throw Failure("301 - Comprobante ilegible");
    return text.substr(0, close) + block + text.substr(close);
}

// The issuer's certificate of the request. An issuer sends the same one
// with every invoice, so the last one read is kept with its text (callers
// hold g_mutex); the result is the same as reading it anew.
const std::optional<SealCertificate>& issuerCertificate(const std::string& base64) {
    static std::string lastText;
    static std::optional<SealCertificate> last;
    static bool known = false;
    if (!known || base64 != lastText) {
        known = false;
        last.reset();
        try {
            last = SealCertificate::fromDer(Base64Decode(base64));
        } catch (const Base64Error&) {
        }
        lastText = base64;
        known = true;
    }
    return last;
}

std::string stamp(const std::string& user, const std::string& password, const std::string& rfcSent,
                  const std::string& serie, const std::string& cfdi, bool production) {
    checkAccount(user, password);
    checkSerie(serie);
    if (!isValidUtf8(cfdi)) throw Failure(kNotUtf8);

    XmlDocument doc;
    try {
        doc.loadText(cfdi, "cfdi.xml");
    } catch (const XmlError&) {
        throw Failure("301 - El documento no es un CFDI 3.2 bien formado");
    }
    const XmlElement root = doc.root();
    if (root.localName() != "Comprobante" || root.namespaceUri() != kCfdiNs || root.attr("version") != "3.2")
        throw Failure("301 - El documento no es un CFDI 3.2 bien formado");
    const XmlElement emisor = root.childNs("Emisor", kCfdiNs);
    const std::string rfcEmisor = emisor ? emisor.attr("rfc") : std::string();
    if (rfcEmisor.empty() || rfcEmisor != withoutDashes(rfcSent))
        throw Failure("303 - El RFC del emisor no corresponde al RFC que solicita el timbrado");

    auto fecha = parseIsoDateTime(root.attr("fecha"));
    if (!fecha) throw Failure("301 - La fecha del comprobante no es válida");
    auto now = std::chrono::system_clock::now();
    // Compared, not subtracted: a date far in the past must not overflow.
    if (fromLocal(*fecha) < now - std::chrono::hours(72)) throw Failure(kTooOld);

    const std::optional<SealCertificate>& cert = issuerCertificate(root.attr("certificado"));
    const std::string noCertificado = root.attr("noCertificado");
    if (!cert || noCertificado.empty() || cert->number() != noCertificado)
        throw Failure("305 - El noCertificado no corresponde al certificado del comprobante");

    const std::string sello = root.attr("sello");
    std::string cadena;
    try {
        cadena = cadenaOriginal(cfdi);
    } catch (const std::exception& e) {
        throw Failure(std::string("301 - No se pudo calcular la cadena original: ") + e.what());
    }
    if (sello.empty() || !cert->verifySha1(cadena, sello))
        throw Failure("306 - El sello del comprobante no es válido");

    const fs::path folder = stateFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::permissions(folder, fs::perms::owner_all, ec);
    const std::string rfc = withoutDashes(rfcSent);
    const std::string huella = sha256Hex(cfdi);

    FolderLock lock(folder);
    Ledger& ledger = ledgerOf(folder);
    // Only a stamp that is charged looks at the balance (a test stamp never
    // does, and reads nothing more).
    auto noneLeft = [&] { return ledger.balance(rfc, serie).first <= 0; };
    if (auto known = ledger.given(huella)) {
        // The same sealed document again: the same stamp, charged at most once.
        if (production && !known->second) {
            if (noneLeft()) throw Failure(kNoStamps);
            ledger.record(huella, rfc, serie, known->first, true, true);
        }
        return "101 - " + known->first;
    }
    if (production && noneLeft()) throw Failure(kNoStamps);

    Identity id = loadIdentity(folder);
    const std::string uuid = newUuid();
    const std::string fechaTimbrado = formatIsoDateTime(toLocal(now));
    const std::string cadenaTfd =
        "||1.0|" + uuid + "|" + fechaTimbrado + "|" + sello + "|" + id.number + "||";
    const std::string selloSat = signSha1(id.key, cadenaTfd);
    const std::string tfd =
        "<tfd:TimbreFiscalDigital xmlns:tfd=\"" + std::string(kTfdNs) +
        "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"" +
        kTfdNs + " http://www.sat.gob.mx/sitio_internet/TimbreFiscalDigital/TimbreFiscalDigital.xsd\""
        " version=\"1.0\" UUID=\"" + uuid + "\" FechaTimbrado=\"" + fechaTimbrado +
        "\" selloCFD=\"" + sello + "\" noCertificadoSAT=\"" + id.number + "\" selloSAT=\"" +
        selloSat + "\"/>";
    const std::string stamped = insertStamp(cfdi, root, tfd);
    ledger.record(huella, rfc, serie, stamped, production, false);
    return "101 - " + stamped;
}

template <class F>
char* guarded(F&& f) {
    std::lock_guard<std::mutex> lock(g_mutex);
    try {
        return dupReply(f());
    } catch (const Failure& e) {
        return dupReply(e.what());
    } catch (const std::exception& e) {
        return dupReply(std::string("501 - Error interno del servicio de timbrado: ") + e.what());
    } catch (...) {
        return dupReply("501 - Error interno del servicio de timbrado");
    }
}

}  // namespace

extern "C" {

char* obtieneTimbre(const char* user, const char* password, const char* rfc, const char* serie) {
    return guarded([&] {
        checkAccount(safe(user), safe(password));
        const std::string rfcChecked = checkedRfc(safe(rfc));
        checkSerie(safe(serie));
        const fs::path folder = stateFolder();
        fs::create_directories(folder);
        FolderLock lock(folder);
        Ledger& ledger = ledgerOf(folder);
        auto [left, total] = ledger.balance(rfcChecked, safe(serie));
        return "101 - " + std::to_string(left) + " / " + std::to_string(total);
    });
}

char* consumeTimbres(const char* user, const char* password, const char* rfc, const char* serie,
                     const char* cfdi) {
    return guarded([&] { return stamp(safe(user), safe(password), safe(rfc), safe(serie), safe(cfdi), true); });
}

char* pruebaCFDIs(const char* user, const char* password, const char* rfc, const char* serie,
                  const char* cfdi) {
    return guarded([&] { return stamp(safe(user), safe(password), safe(rfc), safe(serie), safe(cfdi), false); });
}

void navoltFree(char* reply) { std::free(reply); }

}  // extern "C"
