#include "issuing/Pipeline.h"

#include "issuing/Booking.h"
#include "issuing/Output.h"

#include <atomic>
#include <charconv>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <limits>
#include <unordered_map>

#include "cfdi/Signer.h"
#include "company/Data.h"
#include "company/Folios.h"
#include "core/Constants.h"
#include "core/DataProtect.h"
#include "core/Encoding.h"
#include "core/FileIO.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "core/XmlDocument.h"
#include "vistrel.h"

namespace fs = std::filesystem;

namespace travesa {

namespace {

struct IssuedListeners {
    std::mutex mutex;
    int next = 0;
    std::map<int, std::function<void()>> listeners;
};

IssuedListeners& issuedListeners() {
    static IssuedListeners l;
    return l;
}



std::atomic<bool> running{false};

// Holds the program-wide "one run at a time" flag for a run's lifetime.
class RunGuard {
public:
    RunGuard() : owned_(!running.exchange(true)) {}
    ~RunGuard() {
        if (owned_) running = false;
    }
    bool owned() const { return owned_; }

private:
    bool owned_;
};

// What the signer says, passed on to the run's prompter unless the road
// speaks for it.
class SignerPrompter final : public Prompter {
public:
    Prompter* target = nullptr;
    bool quiet = false;
    void message(const std::string& c, const std::string& t, MsgIcon i) override {
        if (!quiet) target->message(c, t, i);
    }
    MsgResult ask(const std::string& c, const std::string& t, MsgButtons b, MsgIcon i) override {
        return target->ask(c, t, b, i);
    }
    std::optional<std::string> inputText(const std::string& c, const std::string& p, const std::string& i,
                                         bool m) override {
        return target->inputText(c, p, i, m);
    }
    std::optional<std::string> chooseFile(const std::string& c, const std::string& f, bool s,
                                          const std::string& i) override {
        return target->chooseFile(c, f, s, i);
    }
    std::optional<std::string> chooseFolder(const std::string& c, const std::string& i) override {
        return target->chooseFolder(c, i);
    }
};

// The signer kept between runs: its key is decrypted and its certificate
// read once per sealing series (it notices changed files and passwords).
// Runs never overlap, so one is enough.
TSigner& keptSigner(Prompter& prompter, bool quiet) {
    static SignerPrompter relay;
    static std::unique_ptr<TSigner> signer;
    relay.target = &prompter;
    relay.quiet = quiet;
    if (!signer) signer = std::make_unique<TSigner>(&relay);
    return *signer;
}

std::string caption(const char* area) { return std::string(TituloSistema) + area; }

std::string valueText(const DbValue& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) return Money::fromDouble(*d).format("########0.00");
    return "";
}

TableRef tableOf(TData& data, const std::string& component, const DateTime& instant) {
    const TableDef* def = findTable(component);
    if (def && def->scope == TableScope::CompanyMonth)
        return data.monthTable(component, instant.month, instant.year);
    return data.table(component);
}

// Every row fits its table, or the first value that does not is named.
void checkRegistration(TData& data, const Registration& r, const DateTime& instant) {
    for (const auto& insert : r.rows) {
        const TableDef& def = *tableOf(data, insert.component, instant).def;
        for (const auto& [column, value] : insert.row) {
            const FieldDef* f = def.field(column);
            if (!f || checkValue(*f, value)) throw RegistrationError(column, valueText(value));
        }
        try {
            checkRow(def, insert.row, true);
        } catch (const FieldError&) {
            for (const FieldDef& f : def.fields) {
                bool present = false;
                for (const auto& [column, value] : insert.row) present |= iequals(column, f.name);
                if (!present && f.required && f.type != FieldType::AutoIncrement)
                    throw RegistrationError(f.name, "");
            }
            throw;
        }
    }
    for (const Asiento& a : r.asientos)
        if (a.cuenta.size() > 10 || a.concepto.size() > 120) throw RegistrationError("concepto", a.concepto);
}

OfficeData readOffice(TData& data, const std::string& office) {
    OfficeData o;
    auto st = data.KORVIDB().prepare("SELECT sucname, seriecer, certi, sello, pass, muni, edo FROM " +
                                     data.Sucursales.quoted() + " WHERE sucname = ?");
    st.bind(1, office);
    if (!st.step()) return o;
    o.sucname = st.text(0);
    o.seriecer = st.text(1);
    o.certi = st.text(2);
    o.sello = st.text(3);
    o.pass = DataProtect::unprotect(
        st.text(4), "la contraseña de la llave privada de la oficina " + o.sucname + " (archivos de sello)");
    o.municipio = st.text(5);
    o.estado = st.text(6);
    return o;
}

// The series as the series row spells it, when the office has that row.
std::string storedSerie(TData& data, const std::string& office, const std::string& serie) {
    auto st = data.KORVIDB().prepare("SELECT serie FROM " + data.Series.quoted() +
                                     " WHERE sucname = ? AND serie = ?");
    st.bind(1, office).bind(2, serie);
    return st.step() ? st.text(0) : serie;
}

// The UUIDs registered for a serie and folio.
std::set<std::string> registeredUuids(TData& data, const std::string& serie, int64_t folio) {
    std::set<std::string> out;
    // By folio alone, which the register's index covers.
    auto st = data.KORVIDB().prepare("SELECT serie, uuid FROM " + data.table("CFD_Reports").quoted() +
                                     " WHERE folio = ?");
    st.bind(1, std::to_string(folio));
    while (st.step())
        if (st.text(0) == serie) out.insert(st.text(1));
    return out;
}

// The stamped file of a serie and folio under a final name, found through
// the UUIDs registered for it (only those names are looked up, so the cost
// does not grow with the folder), and its UUID.
std::optional<std::pair<fs::path, std::string>> namedStamp(TData& data, const std::string& folder,
                                                           const std::string& serie, int64_t folio) {
    for (const std::string& uuid : registeredUuids(data, serie, folio)) {
        if (!isValidUuid(uuid)) continue;
        const fs::path named = finalPath("xmlexped", folder, serie, folio, uuid, ".xml");
        std::error_code ec;
        if (fs::exists(named, ec)) return std::make_pair(named, uuid);
    }
    return std::nullopt;
}

// ---- the stamped files of the company's folders ----
// The serie and folio text of every stamped file under xmlexped/<owner>/,
// read once (when the company is opened, or when the first issue needs it)
// and kept up to date as the pipeline names each stamped file. Only this
// program writes there while it holds the program folder's lock, so the
// index stays true for the run; what a restore put back is read at the next
// opening. Issuing never lists the folder again, however many invoices it
// holds.
class StampedFiles {
public:
    void read(const fs::path& folder) {
        byName_.clear();
        std::error_code ec;
        fs::directory_iterator it(folder, ec), end;
        for (; !ec && it != end; it.increment(ec)) add(it->path().filename().string());
    }
    // A name "<serie><folio>-<UUID>.xml", or "<UUID>-<serie><folio>.xml" as
    // an earlier program named them; anything else is not a stamped file.
    void add(const std::string& file) {
        constexpr size_t kUuid = 36, kExt = 4;
        if (file.size() < kUuid + kExt + 2 || !iequals(std::string_view(file).substr(file.size() - kExt), ".xml"))
            return;
        const std::string_view stem = std::string_view(file).substr(0, file.size() - kExt);
        const size_t dash = stem.size() - kUuid - 1;
        if (stem[dash] == '-' && isValidUuid(stem.substr(dash + 1))) byName_[std::string(stem.substr(0, dash))].push_back(file);
        if (stem[kUuid] == '-' && isValidUuid(stem.substr(0, kUuid))) byName_[std::string(stem.substr(kUuid + 1))].push_back(file);
    }
    const std::vector<std::string>* named(const std::string& serieFolio) const {
        const auto it = byName_.find(serieFolio);
        return it == byName_.end() ? nullptr : &it->second;
    }

private:
    std::unordered_map<std::string, std::vector<std::string>> byName_;
};

// By folder. Runs never overlap (RunGuard), and only runs and the recovery
// touch these.
std::map<fs::path, StampedFiles>& stampedIndexes() {
    static std::map<fs::path, StampedFiles> indexes;
    return indexes;
}

StampedFiles& stampedFiles(const fs::path& folder) {
    auto [it, fresh] = stampedIndexes().try_emplace(folder);
    if (fresh) it->second.read(folder);
    return it->second;
}

// A stamped file just given its final name.
void noteStamped(const fs::path& file) {
    const auto it = stampedIndexes().find(file.parent_path());
    if (it != stampedIndexes().end()) it->second.add(file.filename().string());
}

// The company's stamp folders: the issuer RFC's (SQL Server road) and the
// key's (SAE road) when it differs. A folio is one for both roads.
std::vector<fs::path> stampFolders(TData& data) {
    std::vector<fs::path> out;
    for (const std::string& owner : {data.emisor.rfc, data.claveEmpresa})
        if (isPlainSegment(owner) && (out.empty() || out.front().filename() != owner))
            out.push_back(programFolder() / "xmlexped" / owner);
    return out;
}

// Reads the company's stamp folders again (the opening of the company).
void rereadStampedFiles(TData& data) {
    for (const fs::path& folder : stampFolders(data)) stampedIndexes()[folder].read(folder);
}

// A file named for the serie and folio that is stamped for them: its name
// alone can also fit another pair (serie "A1", folio 23 and serie "A12",
// folio 3 both give "A123"), so a document that says which it is decides;
// one that cannot be read or does not say counts as theirs.
bool stampedFor(const fs::path& file, const std::string& serie, int64_t folio) {
    ReadProblem why = ReadProblem::None;
    const auto text = readRegularFile(file, kXmlSizeLimit, &why);
    if (why == ReadProblem::Missing) return false;  // removed since it was listed
    if (!text) return true;
    try {
        XmlDocument doc;
        doc.loadText(*text);
        const std::string s = doc.root().attr("serie"), f = doc.root().attr("folio");
        if (f.empty()) return true;
        return s == serie && f == std::to_string(folio);
    } catch (const std::exception&) {
        return true;
    }
}

// A stamped document for that serie and folio already on disk: under the
// run's first name, under a final name of a UUID the register holds, or any
// stamped file of the company named for them, whatever the register says
// (a restored older database forgets the invoices issued after its backup).
std::optional<fs::path> stampedOnDisk(TData& data, const fs::path& first, const std::string& folder,
                                      const std::string& serie, int64_t folio) {
    if (auto text = tryReadFile(first); text && text->find("TimbreFiscalDigital") != std::string::npos)
        return first;
    if (auto named = namedStamp(data, folder, serie, folio)) return named->first;
    const std::string name = serie + std::to_string(folio);
    for (const fs::path& dir : stampFolders(data)) {
        const std::vector<std::string>* files = stampedFiles(dir).named(name);
        if (!files) continue;
        for (const std::string& file : *files)
            if (stampedFor(dir / file, serie, folio)) return dir / file;
    }
    return std::nullopt;
}

// Runs `write` with its commit left unflushed, for a write that either the
// run's next durable commit carries to disk with it (a -wal is synced whole
// and in order) or that the recovery redoes without effect when a power cut
// loses it. Only in WAL mode: a rollback journal is not relaxed.
template <class F>
void withoutOwnFlush(Database& db, F&& write) {
    auto mode = db.prepare("PRAGMA journal_mode");
    const bool wal = mode.step() && iequals(mode.text(0), "wal");
    mode.reset();
    if (!wal) return write();
    db.exec("PRAGMA synchronous=NORMAL");
    struct Restore {
        Database& db;
        ~Restore() {
            try {
                db.exec("PRAGMA synchronous=FULL");
            } catch (const std::exception&) {
            }
        }
    } restore{db};
    write();
}

// ---- the pending record of a run ----
// Kept with the folio reservation until the run's end is stored: a run that
// dies leaves it, and the next run finishes or undoes the issue from it.

enum PendingState : int64_t {
    kReservado = 0,   // no stamp can exist yet
    kEnviado = 1,     // the sealed document may have reached the service
    kRegistrado = 2,  // registered; the files may still carry their first names
};

std::string pendingTable(TData& data) {
    return quoteIdentifier(tableName(pendingIssueTable(), data.claveEmpresa, 0, 0));
}

// The record table as this program writes it, also where an older program
// made it without the output column.
void ensurePendingTable(TData& data) {
    Database& db = data.KORVIDB();
    static std::set<std::string> ready;
    const std::string mark = db.path().string() + "|" + data.claveEmpresa;
    if (ready.count(mark)) return;
    ensureTable(db, pendingIssueTable(), data.claveEmpresa, 0, 0);
    bool hasSalida = false, hasSellado = false;
    auto st = db.prepare("PRAGMA table_info(" + pendingTable(data) + ")");
    while (st.step()) {
        hasSalida |= iequals(st.text(1), "salida");
        hasSellado |= iequals(st.text(1), "sellado");
    }
    st.reset();
    if (!hasSalida) db.exec("ALTER TABLE " + pendingTable(data) + " ADD COLUMN salida TEXT");
    if (!hasSellado) db.exec("ALTER TABLE " + pendingTable(data) + " ADD COLUMN sellado TEXT");
    ready.insert(mark);
}

// The output a run owes, as its record keeps it.
std::string outputOwed(const IssueRequest& r) { return r.ticket.always ? "T" : "P" + r.personalizacion; }

// A PDF written through a temporary file is whole once it has its name.
bool pdfPresent(const fs::path& pdf) {
    const auto text = tryReadFile(pdf);
    return text && text->rfind("%PDF-", 0) == 0;
}

// Registration rows as text: tokens "<tag><length>:<bytes>".
void putToken(std::string& out, char tag, std::string_view bytes) {
    out += tag;
    out += std::to_string(bytes.size());
    out += ':';
    out += bytes;
}

std::string encodeRegistration(const Registration& r) {
    std::string out;
    for (const auto& insert : r.rows) {
        putToken(out, 'T', insert.component);
        for (const auto& [column, value] : insert.row) {
            putToken(out, 'C', column);
            if (const auto* i = std::get_if<int64_t>(&value)) {
                putToken(out, 'I', std::to_string(*i));
            } else if (const auto* d = std::get_if<double>(&value)) {
                char buf[64];
                const auto end = std::to_chars(buf, buf + sizeof buf, *d).ptr;
                putToken(out, 'D', std::string_view(buf, static_cast<size_t>(end - buf)));
            } else if (const auto* t = std::get_if<std::string>(&value)) {
                putToken(out, 'S', *t);
            } else {
                putToken(out, 'N', "");
            }
        }
    }
    for (const Asiento& a : r.asientos) {
        putToken(out, 'A', a.cuenta);
        putToken(out, 'S', a.concepto);
        putToken(out, 'S', a.lado);
        putToken(out, 'I', std::to_string(a.monto.raw()));
    }
    return out;
}

// The rows back, with `uuid` where the placeholder stood.
Registration decodeRegistration(std::string_view text, const std::string& uuid) {
    const std::runtime_error bad("el registro pendiente está dañado");
    std::vector<std::pair<char, std::string>> tokens;
    for (size_t i = 0; i < text.size();) {
        const char tag = text[i++];
        size_t n = 0;
        const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), n);
        if (ec != std::errc() || end == text.data() + text.size() || *end != ':') throw bad;
        i = static_cast<size_t>(end - text.data()) + 1;
        if (n > text.size() - i) throw bad;
        tokens.emplace_back(tag, std::string(text.substr(i, n)));
        i += n;
    }
    auto integer = [&](const std::string& t) {
        int64_t v = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (ec != std::errc() || end != t.data() + t.size()) throw bad;
        return v;
    };
    Registration r;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const auto& [tag, value] = tokens[i];
        if (tag == 'T') {
            r.rows.push_back({value, {}});
        } else if (tag == 'C') {
            if (r.rows.empty() || i + 1 >= tokens.size()) throw bad;
            const auto& [vtag, v] = tokens[++i];
            DbValue dv;
            if (vtag == 'I') dv = integer(v);
            else if (vtag == 'D') {
                double d = 0;
                if (std::from_chars(v.data(), v.data() + v.size(), d).ec != std::errc()) throw bad;
                dv = d;
            } else if (vtag == 'S') dv = v == kPlaceholderUuid ? uuid : v;
            else if (vtag != 'N') throw bad;
            r.rows.back().row.emplace_back(value, std::move(dv));
        } else if (tag == 'A') {
            if (i + 3 >= tokens.size()) throw bad;
            r.asientos.push_back({value, tokens[i + 1].second, tokens[i + 2].second,
                                  Money::fromRaw(integer(tokens[i + 3].second))});
            i += 3;
        } else {
            throw bad;
        }
    }
    return r;
}

// Registers an invoice in one transaction that also marks its pending record.
void registerInvoice(TData& data, const IssueHeader& h, const Registration& r, int64_t pending,
                     const std::function<void()>& beforeCommit) {
    Database& db = data.KORVIDB();
    Transaction tx(db, Transaction::Immediate);
    for (const auto& insert : r.rows) {
        const TableRef t = tableOf(data, insert.component, h.instant);
        insertRow(db, *t.def, t.name, insert.row);
    }
    db.exec("UPDATE " + data.Series.quoted() + " SET folio = ?, exped = exped + 1 WHERE sucname = ? AND serie = ?",
            {DbValue{h.folio + 1}, DbValue{h.office}, DbValue{h.serie}});
    bookAsientos(data, r.asientos, h.instant);
    db.exec("UPDATE " + pendingTable(data) + " SET estado = ? WHERE id = ?",
            {DbValue{int64_t{kRegistrado}}, DbValue{pending}});
    if (beforeCommit) beforeCommit();
    tx.commit();
}

// Gives back a folio no stamp exists for: the reservation and its record go
// together; a sealed file an older program left goes too (never a stamped
// one).
void releaseReservation(TData& data, int64_t reservation, int64_t pending, const fs::path& sealed) {
    Database& db = data.KORVIDB();
    Transaction tx(db, Transaction::Immediate);
    db.exec("DELETE FROM " + data.ctrFolios.quoted() + " WHERE rowid = ?", {DbValue{reservation}});
    db.exec("DELETE FROM " + pendingTable(data) + " WHERE id = ?", {DbValue{pending}});
    tx.commit();
    if (auto text = tryReadFile(sealed); text && text->find("TimbreFiscalDigital") == std::string::npos) {
        std::error_code ec;
        fs::remove(sealed, ec);
    }
}

// The stamped file (and the print copy of the SQL Server road) under their
// final names. Returns the stamped file's final path.
fs::path nameFiles(StampRoad road, const std::string& folder, const std::string& serie, int64_t folio,
                   const std::string& uuid, const fs::path& first, const fs::path& printCopy,
                   fs::path* printCopyFinal) {
    for (const char* area : {"xmlexped", "xmlImpresion", "pdfexped"})
        fs::create_directories(programFolder() / area / folder);
    const fs::path stampedFinal = finalPath("xmlexped", folder, serie, folio, uuid, ".xml");
    if (fs::exists(first) || !fs::exists(stampedFinal)) fs::rename(first, stampedFinal);
    noteStamped(stampedFinal);
    if (road == StampRoad::SqlServer) {
        const fs::path copyFinal = finalPath("xmlImpresion", folder, serie, folio, uuid, ".xml");
        // A print copy that was never written leaves the stored CFDI to render.
        if (fs::exists(printCopy)) fs::rename(printCopy, copyFinal);
        if (printCopyFinal) *printCopyFinal = fs::exists(copyFinal) ? copyFinal : fs::path();
        syncFolder(copyFinal);
    }
    // The final names are made durable before the pending record can go:
    // its deletion is not flushed on its own, and a later commit must never
    // outlive a rename lost to a power cut.
    syncFolder(stampedFinal);
    return stampedFinal;
}

// The service as the run uses it, remembering a stamp that came back, so a
// stamp is never taken for absent when writing it failed.
class ReplyKeeper final : public StampingService {
public:
    explicit ReplyKeeper(StampingService& inner) : inner_(inner) {}
    std::string stamped;  // the stamped text of a success reply

    std::string obtieneTimbre(const std::string& u, const std::string& p, const std::string& r,
                              const std::string& s) override {
        return inner_.obtieneTimbre(u, p, r, s);
    }
    std::string consumeTimbres(const std::string& u, const std::string& p, const std::string& r,
                               const std::string& s, const std::string& c) override {
        return keep(inner_.consumeTimbres(u, p, r, s, c));
    }
    std::string pruebaCFDIs(const std::string& u, const std::string& p, const std::string& r,
                            const std::string& s, const std::string& c) override {
        return keep(inner_.pruebaCFDIs(u, p, r, s, c));
    }

private:
    std::string keep(std::string reply) {
        if (const StampReply parsed = parseStampReply(reply); parsed.ok) stamped = parsed.payload;
        return reply;
    }
    StampingService& inner_;
};

// Sends the sealed text of a run to be stamped through its road; the
// stamped text goes to the run's first name.
StampOutcome stampSealed(TData& data, StampingService& service, const BarcodeWriter& barcode, StampRoad road,
                         const fs::path& first, const std::string& sealed, const std::string& serie,
                         const std::string& addenda, const std::string& closingText) {
    const std::string rfc = data.emisor.rfc;
    StampRequest sr;
    sr.sealedPath = first;
    sr.sealedText = sealed;
    sr.sealedInMemory = true;
    // The stamped file and the print copy get their names made durable when
    // nameFiles gives them their final ones, in the same folders. Until then
    // the pending record keeps what a power cut would take: it holds the
    // text sent, and a later run asks for the same stamp again with it.
    sr.namesSyncedLater = true;
    sr.claveEmpresa = data.claveEmpresa;
    sr.rfc = rfc;
    sr.serie = serie;
    sr.emisorRfc = road == StampRoad::Sae ? data.claveEmpresa : rfc;
    sr.addenda = addenda;
    sr.closingText = closingText;
    const StampingAccount account = readStampingAccount();
    return road == StampRoad::Sae ? stampComprobanteKorvi(service, account, sr, barcode)
                                  : stampComprobanteVelmar(service, account, sr, barcode);
}

void tell(RecoveryServices& s, const std::string& text, MsgIcon icon) {
    s.prompter.message(caption(" Facturación"), text, icon);
}

template <class Services>
void watchStep(Services& s, IssueStep step) {
    if (s.watch) s.watch(step);
}

struct PendingIssue {
    int64_t id = 0, reserva = 0, via = 0, estado = 0;
    IssueHeader h;
    fs::path archivo;
    std::string addenda, cierre, registro, salida;
    std::string sellado;  // the text sent; empty in a record of a program that kept it in a file
};

// The SQL Server road's print copy, written again from the stamped text
// when a run left neither its first nor its final name (a power cut took
// it, or writing it failed after the stamp).
void restorePrintCopy(StampRoad road, const PendingIssue& pi, const fs::path& printCopy, const std::string& folder,
                      const std::string& stamped) {
    if (road != StampRoad::SqlServer) return;
    const fs::path copyFinal =
        finalPath("xmlImpresion", folder, pi.h.serie, pi.h.folio, stampAttribute(stamped, "UUID"), ".xml");
    std::error_code ec;
    if (fs::exists(printCopy, ec) || fs::exists(copyFinal, ec)) return;
    fs::create_directories(printCopy.parent_path(), ec);
    writeFileAtomicNameLater(printCopy, printCopyText(stamped, pi.addenda));
}

// The output a dead run owed for its named files: the PDF made where it is
// missing (a whole one is left alone), a ticket told as not printed (it may
// have come out; printing it again could give two). Returns what the person
// is told of it, "" when there is nothing to tell.
std::string finishOutput(TData& data, RecoveryServices& s, const PendingIssue& pi, StampRoad road,
                         const std::string& folder, const fs::path& stored, const std::string& uuid) {
    const std::string salida = pi.salida.empty() ? (readTicketSettings().always ? "T" : "P") : pi.salida;
    if (salida == "T") return "su ticket no se imprimió.";
    const fs::path pdf = finalPath("pdfexped", folder, pi.h.serie, pi.h.folio, uuid, ".pdf");
    if (pdfPresent(pdf)) return "";
    watchStep(s, IssueStep::RecoveryOutput);
    PdfJob job;
    const fs::path copy = finalPath("xmlImpresion", folder, pi.h.serie, pi.h.folio, uuid, ".xml");
    std::error_code ec;
    job.source = road == StampRoad::SqlServer && fs::is_regular_file(copy, ec) ? copy : stored;
    job.stored = stored;
    job.pdf = pdf;
    job.personalizacion = salida.substr(1);
    job.claveEmpresa = data.claveEmpresa;
    const std::string bitmapName =
        "CFD" + (road == StampRoad::Sae ? data.claveEmpresa : data.emisor.rfc) + ".bmp";
    if (isPlainSegment(bitmapName)) {
        const fs::path bitmap = programFolder() / "certikey" / bitmapName;
        if (s.barcode && s.barcode(stored, bitmap)) job.barcode = bitmap;
    }
    VistrelPdfRenderer library;
    ViewerPdfRenderer viewer;
    PdfRenderer& renderer = road == StampRoad::Sae ? (s.saePdf ? *s.saePdf : static_cast<PdfRenderer&>(viewer))
                                                   : (s.sqlServerPdf ? *s.sqlServerPdf
                                                                     : static_cast<PdfRenderer&>(library));
    PdfResult rendered;
    try {
        rendered = renderer.render(job, s.prompter);
        if (rendered.kind == PdfResult::Kind::Written && !fs::exists(pdf, ec))
            rendered = PdfResult::stop("no se generó el PDF.");
    } catch (const std::exception& e) {
        rendered = PdfResult::stop(e.what());
    }
    switch (rendered.kind) {
        case PdfResult::Kind::Written: return "su PDF se generó ahora en " + pdf.string() + ".";
        case PdfResult::Kind::ToldGoOn: return "su PDF no se generó.";
        case PdfResult::Kind::Stop: break;
    }
    return "su PDF no se pudo generar: " + rendered.error;
}

// Finishes or undoes one pending issue; true when it is done with (finished
// or released), false when it stays for a later run.
bool finishPending(TData& data, RecoveryServices& s, const PendingIssue& pi) {
    const IssueHeader& h = pi.h;
    const StampRoad road = pi.via == 1 ? StampRoad::Sae : StampRoad::SqlServer;
    const std::string folder = road == StampRoad::Sae ? data.claveEmpresa : data.emisor.rfc;
    const std::string name = h.serie + std::to_string(h.folio);
    const fs::path first = pi.archivo;
    const fs::path printCopy = programFolder() / "xmlImpresion" / first.parent_path().filename() / first.filename();
    auto forget = [&] {
        data.KORVIDB().exec("DELETE FROM " + pendingTable(data) + " WHERE id = ?", {DbValue{pi.id}});
    };
    if (pi.estado == kRegistrado) {
        // Registered: the final names and the output may be missing.
        std::optional<std::pair<fs::path, std::string>> named;
        std::optional<std::string> text = tryReadFile(first);
        if (!(text && hasCompleteStamp(*text))) named = namedStamp(data, folder, h.serie, h.folio);
        if (!named && !(text && hasCompleteStamp(*text)) && !pi.sellado.empty()) {
            // No stamped file under either name: a power cut took its first
            // name before the final one was made durable. The service gives
            // the same stamp again for the text the record kept.
            std::string why;
            try {
                const StampOutcome out =
                    stampSealed(data, s.stamping, s.barcode, road, first, pi.sellado, h.serie, pi.addenda, pi.cierre);
                if (!out.stamped) why = out.error;
            } catch (const std::exception& e) {
                why = e.what();
            }
            text = tryReadFile(first);
            const bool same = text && hasCompleteStamp(*text) &&
                              registeredUuids(data, h.serie, h.folio).count(stampAttribute(*text, "UUID"));
            if (!same) {
                tell(s, "La factura " + name + " quedó registrada, pero su archivo timbrado se perdió y no se pudo " +
                            "recuperar" + (why.empty() ? std::string(".") : ": " + why + ".") +
                            " Su folio queda reservado; se intentará de nuevo en la siguiente factura.",
                     MsgIcon::Warning);
                return false;
            }
        }
        if (!named && text && hasCompleteStamp(*text)) {
            const std::string uuid = stampAttribute(*text, "UUID");
            restorePrintCopy(road, pi, printCopy, folder, *text);
            named.emplace(nameFiles(road, folder, h.serie, h.folio, uuid, first, printCopy, nullptr), uuid);
        }
        if (named) {
            const std::string said = finishOutput(data, s, pi, road, folder, named->first, named->second);
            if (!said.empty())
                tell(s, "La factura " + name + " quedó timbrada con el UUID " + named->second +
                            " y registrada, pero el programa se cerró antes de terminarla: " + said,
                     MsgIcon::Information);
        }
        forget();
        return true;
    }
    std::optional<std::string> text = tryReadFile(first);
    const bool hasStamp = text && text->find("TimbreFiscalDigital") != std::string::npos;
    if (!hasStamp) {
        // The text that may have been sent: the record's, or the sealed
        // file an older program left at the first name.
        const std::string sent = !pi.sellado.empty() ? pi.sellado : text.value_or(std::string());
        const bool sealed = documentSello(sent).size() >= kMinSelloLength;
        if (pi.estado == kReservado || !sealed) {
            // Never sent (or nothing that could be sent): no stamp exists.
            releaseReservation(data, pi.reserva, pi.id, first);
            return true;
        }
        // The service may have stamped it: the same sealed document gets
        // the same stamp back, charged once.
        ReplyKeeper keeper(s.stamping);
        std::string why;
        try {
            const StampOutcome out =
                stampSealed(data, keeper, s.barcode, road, first, sent, h.serie, pi.addenda, pi.cierre);
            if (!out.stamped) why = out.error;
        } catch (const std::exception& e) {
            why = e.what();
        }
        text = tryReadFile(first);
        if (!text || !hasCompleteStamp(*text)) {
            const std::string uuid = stampAttribute(keeper.stamped, "UUID");
            tell(s, "La factura " + name + (uuid.empty() ? "" : " con el UUID " + uuid) +
                        " pudo quedar timbrada cuando el programa se cerró y no se pudo confirmar: " + why +
                        ". Su folio queda reservado; se intentará de nuevo en la siguiente factura.",
                 MsgIcon::Warning);
            return false;
        }
        watchStep(s, IssueStep::RecoveryStamped);
    }
    if (!hasCompleteStamp(*text)) {
        tell(s, "La factura " + name + " tiene un timbre incompleto en " + first.string() +
                    ". Su folio queda reservado.",
             MsgIcon::Warning);
        return false;
    }
    const std::string uuid = stampAttribute(*text, "UUID");
    const std::string told = "La factura " + name + " quedó timbrada con el UUID " + uuid + " y guardada en ";
    try {
        data.ensureMonthTables(h.instant.month, h.instant.year);
        registerInvoice(data, h, decodeRegistration(pi.registro, uuid), pi.id,
                        [&] { watchStep(s, IssueStep::RecoveryRegistering); });
    } catch (const std::exception& e) {
        tell(s, told + first.string() + ", pero no se pudo registrar: " + e.what() +
                    " Su folio queda reservado.",
             MsgIcon::Warning);
        return false;
    }
    watchStep(s, IssueStep::RecoveryRegistered);
    fs::path stored = first;
    bool named = false;
    try {
        restorePrintCopy(road, pi, printCopy, folder, *text);
        stored = nameFiles(road, folder, h.serie, h.folio, uuid, first, printCopy, nullptr);
        named = true;
    } catch (const std::exception&) {
        // Registered; the next run gives the files their names and makes its output.
    }
    const std::string said = named ? finishOutput(data, s, pi, road, folder, stored, uuid) : std::string();
    if (named) forget();
    tell(s, told + stored.string() + "; el programa se cerró antes de terminarla y quedó registrada ahora." +
                (said.empty() ? "" : " Además, " + said),
         MsgIcon::Information);
    return true;
}

int recoverPending(TData& data, RecoveryServices& s) {
    Database& db = data.KORVIDB();
    ensurePendingTable(data);
    std::vector<PendingIssue> pending;
    {
        auto st = db.prepare("SELECT id, reserva, serie, folio, sucname, via, estado, fecha, idfact, archivo, "
                             "addenda, cierre, registro, salida, sellado FROM " + pendingTable(data) + " ORDER BY id");
        while (st.step()) {
            PendingIssue pi;
            pi.id = st.integer(0);
            pi.reserva = st.integer(1);
            pi.h.serie = st.text(2);
            pi.h.folio = st.integer(3);
            pi.h.office = st.text(4);
            pi.via = st.integer(5);
            pi.estado = st.integer(6);
            const std::string fecha = st.text(7);
            pi.h.idfact = st.text(8);
            pi.archivo = st.text(9);
            pi.addenda = st.text(10);
            pi.cierre = st.text(11);
            pi.registro = st.text(12);
            pi.salida = st.text(13);
            pi.sellado = st.text(14);
            std::string iso = fecha;
            if (iso.size() > 10) iso[10] = 'T';
            if (auto d = parseIsoDateTime(iso)) pi.h.instant = *d;
            pending.push_back(std::move(pi));
        }
    }
    int done = 0;
    for (const PendingIssue& pi : pending) {
        try {
            done += finishPending(data, s, pi) ? 1 : 0;
        } catch (const std::exception& e) {
            tell(s, "La factura " + pi.h.serie + std::to_string(pi.h.folio) +
                        " quedó sin terminar cuando el programa se cerró: " + e.what() + " Su folio queda reservado.",
                 MsgIcon::Warning);
        }
    }
    return done;
}

}  // namespace

PdfResult VistrelPdfRenderer::render(const PdfJob& job, Prompter&) {
    const int32_t rc = ::generaPDF(programFolder().c_str(), job.source.c_str(), job.pdf.c_str(),
                                   job.personalizacion.c_str(), job.claveEmpresa.c_str());
    if (rc == VISTREL_OK) return PdfResult::written();
    const char* why = vistrelLastError();
    return PdfResult::stop(std::string("no se pudo generar el PDF") +
                           (why && *why ? std::string(": ") + why : std::string(".")));
}

TicketSettings readTicketSettings() {
    TicketSettings t;
    IniFile ini(programFolder() / "printers.ini");
    if (!ini.fileExists()) return t;
    t.always = ini.readBool("Printer", "always", false);
    t.driver = ini.readInteger("Miniprinter", "driver", 1);
    t.port = ini.readString("Miniprinter", "port", "LPT1");
    return t;
}

bool issuingInProgress() { return running.load(); }

int finishPendingIssues(TData& data, RecoveryServices& services) {
    RunGuard guard;
    if (!guard.owned()) return 0;
    const int done = recoverPending(data, services);
    rereadStampedFiles(data);
    return done;
}

void ensureFolioIndex(TData& data) {
    data.KORVIDB().exec("CREATE INDEX IF NOT EXISTS " + quoteIdentifier(data.ctrFolios.name + "_serie_folio") +
                        " ON " + data.ctrFolios.quoted() + " (serie, folio)");
    // The check for a stamped file already named looks its UUIDs up by folio.
    const TableRef reports = data.table("CFD_Reports");
    data.KORVIDB().exec("CREATE INDEX IF NOT EXISTS " + quoteIdentifier(reports.name + "_folio") + " ON " +
                        reports.quoted() + " (folio)");
}

std::string yaTimbradoText(const std::string& serie, int64_t folio, const fs::path& file) {
    const std::string f = std::to_string(folio);
    return "No se puede facturar: ya existe un comprobante timbrado con la serie «" + serie + "» y el folio «" + f +
           "»: " + file.string() + ". Para seguir, avance en «Series y Folios» la serie «" + serie +
           "» a un folio mayor que " + f + " y vuelva a facturar.";
}

fs::path firstStampedPath(const std::string& folder, const std::string& rfc, const std::string& serie,
                          int64_t folio) {
    return programFolder() / "xmlexped" / folder / ("CFD" + rfc + serie + std::to_string(folio) + ".xml");
}

fs::path finalPath(const char* area, const std::string& folder, const std::string& serie, int64_t folio,
                   const std::string& uuid, const char* extension) {
    return programFolder() / area / folder / (serie + std::to_string(folio) + "-" + uuid + extension);
}

int addIssuedListener(std::function<void()> listener) {
    std::lock_guard<std::mutex> lock(issuedListeners().mutex);
    const int id = ++issuedListeners().next;
    issuedListeners().listeners[id] = std::move(listener);
    return id;
}

void removeIssuedListener(int id) {
    std::lock_guard<std::mutex> lock(issuedListeners().mutex);
    issuedListeners().listeners.erase(id);
}

void notifyIssued() {
    std::map<int, std::function<void()>> copy;
    {
        std::lock_guard<std::mutex> lock(issuedListeners().mutex);
        copy = issuedListeners().listeners;
    }
    for (auto& [id, listener] : copy) listener();
}

IssueResult issueInvoice(TData& data, const IssueRequest& request, IssueServices& s) {
    IssueResult result;
    Prompter& p = s.prompter;
    RunGuard guard;
    if (!guard.owned()) {
        result.failure = "Ya hay una factura en proceso; espere a que termine.";
        p.message(caption(" Facturación"), result.failure, MsgIcon::Information);
        return result;
    }
    try {
        RecoveryServices recovery{s.stamping, s.barcode, s.prompter, s.watch};
        (request.road == StampRoad::Sae ? recovery.saePdf : recovery.sqlServerPdf) = &s.renderer;
        recoverPending(data, recovery);
    } catch (const std::exception& e) {
        // The pending issues stay for the next run; this one goes on.
        p.message(caption(" Facturación"), e.what(), MsgIcon::Warning);
    }
    auto stop = [&](const std::string& text, const char* area, MsgIcon icon = MsgIcon::Warning) {
        result.failure = text;
        p.message(caption(area), text, icon);
        return result;
    };

    // ---- checks ----
    const std::string& kind = request.tipoDeComprobante;
    if (kind != "ingreso" && kind != "egreso" && kind != "traslado")
        return stop(RegistrationError("tipoDeComprobante", kind).what(), " Facturación");
    OfficeData office;
    try {
        office = readOffice(data, request.office);
    } catch (const DataProtect::NotOpened& e) {
        return stop(e.what(), " Facturación", MsgIcon::Error);  // nothing reserved yet
    }
    if (office.sucname.empty())
        return stop("Datos incompletos o faltantes, revice sus consutlas SQL y lea el manual",
                    "Error de extracción de datos ODBC");
    const std::string serie = storedSerie(data, request.office, request.serie);
    const std::string rfc = data.emisor.rfc;
    const std::string folder = request.road == StampRoad::Sae ? data.claveEmpresa : rfc;
    const std::pair<const char*, std::string> segments[] = {
        {"serie", serie}, {"rfc", rfc}, {"certi", office.certi}, {"sello", office.sello},
        {"personalización", request.personalizacion}};
    for (const auto& [campo, valor] : segments) {
        const bool optional = std::string(campo) == "serie" || std::string(campo) == "personalización";
        if ((optional && valor.empty()) || (isPlainSegment(valor) && valor.find('\\') == std::string::npos))
            continue;
        return stop(RegistrationError(campo, valor).what(), " Facturación");
    }

    // ---- header and folio, reserved before anything is sealed ----
    IssueHeader h;
    h.office = request.office;
    h.serie = serie;
    h.instant = toLocal(s.clock.now());
    h.idfact = newIdFact(h.instant);
    int64_t reservation = 0, pending = 0;
    fs::path firstFile;
    try {
        // Made once per database, company and month in a process; a table
        // dropped meanwhile would fail the registration before any stamp.
        static std::set<std::string> ready;
        const std::string mark = data.KORVIDB().path().string() + "|" + data.claveEmpresa + "|" +
                                 std::to_string(h.instant.month) + "|" + std::to_string(h.instant.year);
        if (!ready.count(mark) || !data.KORVIDB().tableExists(tableOf(data, "CFD", h.instant).name)) {
            data.ensureMonthTables(h.instant.month, h.instant.year);
            ensureFolioIndex(data);
            ready.insert(mark);
        }
        Database& db = data.KORVIDB();
        // The reservation needs no flush of its own: nothing leaves the
        // machine before the "sent" mark, whose flush takes the reservation
        // with it. A power cut before that loses both, and nothing was
        // written for them.
        withoutOwnFlush(db, [&] {
            Transaction tx(db, Transaction::Immediate);
            h.folio = nextFolio(data, request.office, serie);
            if (h.folio > std::numeric_limits<int32_t>::max() || h.folio < 0)
                throw RegistrationError("folio", std::to_string(h.folio));
            db.exec("INSERT INTO " + data.ctrFolios.quoted() + " (serie, folio) VALUES (?, ?)",
                    {DbValue{serie}, DbValue{h.folio}});
            reservation = db.lastInsertRowid();
            firstFile = firstStampedPath(folder, rfc, serie, h.folio);
            db.exec("INSERT INTO " + pendingTable(data) +
                        " (reserva, serie, folio, sucname, via, estado, fecha, idfact, archivo, addenda, cierre, salida)"
                        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {DbValue{reservation}, DbValue{serie}, DbValue{h.folio}, DbValue{h.office},
                     DbValue{int64_t{request.road == StampRoad::Sae ? 1 : 0}}, DbValue{int64_t{kReservado}},
                     DbValue{h.fechaRegistro()}, DbValue{h.idfact}, DbValue{firstFile.string()},
                     DbValue{request.addenda}, DbValue{request.closingText}, DbValue{outputOwed(request)}});
            pending = db.lastInsertRowid();
            tx.commit();
        });
    } catch (const std::exception& e) {
        return stop(e.what(), " Facturación");
    }
    result.started = true;
    result.serie = serie;
    result.folio = h.folio;
    watchStep(s, IssueStep::Reserved);
    const fs::path& first = firstFile;
    auto release = [&] {
        try {
            releaseReservation(data, reservation, pending, first);
        } catch (const std::exception&) {
            // The folio then stays taken (its record releases it next run).
        }
    };
    auto stopBeforeStamp = [&](const std::string& text, const char* area) {
        release();
        return stop(text, area);
    };

    // ---- every row checked, the document built, nothing stamped overwritten ----
    std::string cfdi;
    Registration rows;
    try {
        rows = request.registration(h, kPlaceholderUuid);
        checkRegistration(data, rows, h.instant);
        cfdi = request.buildCfdi(h, office);
    } catch (const std::exception& e) {
        return stopBeforeStamp(e.what(), " Facturación");
    }
    if (auto existing = stampedOnDisk(data, first, folder, serie, h.folio))
        return stopBeforeStamp(yaTimbradoText(serie, h.folio, *existing), " Facturación");

    // ---- seal once ----
    // The sealed text stays in memory and goes into the pending record with
    // the "sent" mark: no sealed file is written (the stamped file is the
    // first file the run makes).
    std::string sello, sealedText;
    try {
        std::error_code ec;
        fs::create_directories(first.parent_path(), ec);
        TSigner& signer = keptSigner(p, !request.sealFailure.empty());
        signer.setArchivoCer((programFolder() / "certikey" / office.certi).string());
        signer.setArchivoKey((programFolder() / "certikey" / office.sello).string());
        signer.setPassword(office.pass);
        signer.setArchivoSalida("");
        signer.setXml(cfdi);
        if (signer.sign()) {
            sello = signer.getSello();
            sealedText = signer.getSellado();
        }
    } catch (const std::exception& e) {
        return stopBeforeStamp(request.sealFailure.empty() ? e.what() : request.sealFailure, " Firmado");
    }
    if (sello.empty() && !request.sealFailure.empty()) return stopBeforeStamp(request.sealFailure, " Firmado");
    if (sello.size() < kMinSelloLength)
        return stopBeforeStamp(!request.selloCorto.empty()
                                   ? request.selloCorto
                                   : "No se pudo firmar, espere unos minutos y vuelva a intentar, si continua el "
                                     "problema cierre la aplicación",
                               " Firmado");
    watchStep(s, IssueStep::Sealed);

    // ---- stamp ----
    // From the moment the document may reach the service a stamp may exist:
    // the record says so first, with the rows to register it and the very
    // text sent (a later run asks for the same stamp with it).
    try {
        data.KORVIDB().exec("UPDATE " + pendingTable(data) +
                                " SET estado = ?, registro = ?, sellado = ? WHERE id = ?",
                            {DbValue{int64_t{kEnviado}}, DbValue{encodeRegistration(rows)}, DbValue{sealedText},
                             DbValue{pending}});
    } catch (const std::exception& e) {
        return stopBeforeStamp(e.what(), " Facturación");
    }
    watchStep(s, IssueStep::Stamping);
    StampOutcome out;
    ReplyKeeper keeper(s.stamping);
    try {
        out = stampSealed(data, keeper, s.barcode, request.road, first, sealedText, serie, request.addenda,
                          request.closingText);
    } catch (const std::exception& e) {
        // A fault after the stamped text was written still leaves a stamp;
        // so does one after a stamp came back and could not be written: its
        // folio stays reserved and the next run asks for it again.
        const auto written = tryReadFile(first);
        const bool onDisk = written && written->find("TimbreFiscalDigital") != std::string::npos;
        if (!onDisk && keeper.stamped.empty()) return stopBeforeStamp(e.what(), " Timbrado");
        result.stamped = true;
        result.uuid = stampAttribute(onDisk ? *written : keeper.stamped, "UUID");
        result.stampedPath = onDisk ? first : fs::path();
        result.failure = "La factura " + serie + std::to_string(h.folio) + " quedó timbrada con el UUID " +
                         result.uuid +
                         (onDisk ? " y guardada en " + first.string() + ", pero " + e.what()
                                 : ", pero no se pudo guardar: " + std::string(e.what()) +
                                       " Su folio queda reservado; se guardará en la siguiente factura.");
        p.message(caption(" Facturación"), result.failure, MsgIcon::Warning);
        return result;
    }
    StampReply reply;
    reply.ok = out.stamped;
    reply.error = out.error;
    const StampMessage said = stampReplyMessage(reply, request.road);
    p.message(said.caption, said.text, said.icon);
    if (!out.stamped) {
        result.failure = said.text;
        if (!keeper.stamped.empty()) {
            // A success reply without a whole stamp: the service may count
            // it as given, so the folio is never handed to another document.
            result.failure = "La factura " + serie + std::to_string(h.folio) +
                             " recibió del servicio de timbrado una respuesta de éxito sin un timbre completo. "
                             "Su folio queda reservado; se pedirá de nuevo en la siguiente factura.";
            p.message(caption(" Facturación"), result.failure, MsgIcon::Warning);
            return result;
        }
        // An error reply: nothing was stamped.
        release();
        return result;
    }

    // ---- from here the stamp stands: the folio stays taken, the files stay ----
    result.stamped = true;
    result.uuid = out.uuid;
    result.stampedPath = first;
    result.printCopyPath = out.printCopy;
    watchStep(s, IssueStep::Stamped);
    auto afterStamp = [&](const std::string& what) {
        const std::string text = "La factura " + serie + std::to_string(h.folio) + " quedó timbrada con el UUID " +
                                 out.uuid + " y guardada en " + result.stampedPath.string() + ", pero " + what;
        result.failure = text;
        p.message(caption(" Facturación"), text, MsgIcon::Warning);
    };
    if (!isValidUuid(out.uuid)) {
        afterStamp("el UUID del timbre no es válido.");
        return result;
    }
    try {
        registerInvoice(data, h, request.registration(h, out.uuid), pending,
                        [&] { watchStep(s, IssueStep::Registering); });
        result.registered = true;
    } catch (const std::exception& e) {
        afterStamp(std::string("no se pudo registrar: ") + e.what());
        return result;
    }
    watchStep(s, IssueStep::Registered);
    try {
        result.stampedPath =
            nameFiles(request.road, folder, serie, h.folio, out.uuid, first, out.printCopy, &result.printCopyPath);
        result.named = true;
    } catch (const std::exception& e) {
        afterStamp(std::string("no se pudo dar su nombre final al archivo: ") + e.what());
        return result;
    }
    watchStep(s, IssueStep::Named);
    notifyIssued();

    // ---- output ----
    // The pending record stays until the output is made: a run that dies
    // before leaves the PDF to the next one.
    // Once the PDF is written, forgetting the record needs no flush of its
    // own: a record a power cut brings back finds its files named and its
    // PDF whole, and the next run forgets it without a word.
    auto outputDone = [&](bool pdfWritten) {
        watchStep(s, IssueStep::OutputDone);
        try {
            Database& db = data.KORVIDB();
            auto forget = [&] { db.exec("DELETE FROM " + pendingTable(data) + " WHERE id = ?", {DbValue{pending}}); };
            if (pdfWritten) withoutOwnFlush(db, forget);
            else forget();
        } catch (const std::exception&) {
            // A registered record left behind finds its output made and is forgotten next run.
        }
    };
    watchStep(s, IssueStep::Output);
    result.pdfPath = finalPath("pdfexped", folder, serie, h.folio, out.uuid, ".pdf");
    if (request.ticket.always) {
        s.printer.setDatosFactura(request.ticketDatos);
        const std::string error =
            s.printer.print(result.stampedPath, request.ticket.driver == 1 ? 1 : 0, request.ticket.port);
        outputDone(false);
        if (!error.empty()) afterStamp(error);
        result.pdfPath.clear();
        return result;
    }
    PdfResult rendered;
    try {
        PdfJob job;
        // A road without a print copy renders its stored CFDI.
        job.source = result.printCopyPath.empty() ? result.stampedPath : result.printCopyPath;
        job.stored = result.stampedPath;
        job.pdf = result.pdfPath;
        if (out.barcodeWritten) job.barcode = out.bitmap;
        job.personalizacion = request.personalizacion;
        job.claveEmpresa = data.claveEmpresa;
        rendered = s.renderer.render(job, p);
        if (rendered.kind == PdfResult::Kind::Written && !fs::exists(result.pdfPath))
            rendered = PdfResult::stop("no se generó el PDF.");
    } catch (const std::exception& e) {
        rendered = PdfResult::stop(e.what());
    }
    outputDone(rendered.kind == PdfResult::Kind::Written);
    if (rendered.kind == PdfResult::Kind::Stop) {
        afterStamp(rendered.error);
        result.pdfPath.clear();
        return result;
    }
    // A rendering that failed and said so leaves no PDF; the mail or the
    // preview question still follow, as after a good one.
    const fs::path pdfPath = result.pdfPath;
    if (rendered.kind == PdfResult::Kind::ToldGoOn) result.pdfPath.clear();
    if (request.enviarCorreo && s.sendMail) {
        s.sendMail(result.stampedPath);
        return result;
    }
    if (p.ask(caption(" Imprimiendo"),
              "La factura fue generada, la puede consultar en reporte mensual, ¿Desea imprimirla ahora?",
              MsgButtons::YesNo, MsgIcon::Question) == MsgResult::Yes &&
        s.showPdf)
        s.showPdf(pdfPath);
    return result;
}

}  // namespace travesa
