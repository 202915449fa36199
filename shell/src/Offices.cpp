#include "shell/Offices.h"

#include <cstdio>
#include <filesystem>

#include "cfdi/SealCrypto.h"
#include "company/Data.h"
#include "company/SealFolder.h"
#include "company/Users.h"
#include "core/Constants.h"
#include "core/DataProtect.h"
#include "core/Encoding.h"
#include "core/ProgramFolder.h"
#include "core/StringCopyWarnings.h"

namespace fs = std::filesystem;

namespace travesa::shell {

namespace {

size_t chars(std::string_view s) { return utf8ToUtf32(s).size(); }

bool sameName(std::string_view a, std::string_view b) { return upperLatin(a) == upperLatin(b); }

struct NamedRow {
    int64_t rowid;
    std::string name;
};

// Rows of an office table in table order, optionally of one kind.
std::vector<NamedRow> namedRows(Database& db, const TableRef& t, const char* tipo = nullptr) {
    std::string sql = "SELECT rowid, sucname FROM " + t.quoted();
    if (tipo) sql += " WHERE tipo = ?1";
    Statement st = db.prepare(sql + " ORDER BY rowid");
    if (tipo) st.bind(1, tipo);
    std::vector<NamedRow> out;
    while (st.step()) out.push_back({st.integer(0), st.text(1)});
    return out;
}

// The first row whose `sucname` equals the name without regard to case
// (accented letters and "ñ" included, which SQLite's upper() leaves alone).
std::optional<int64_t> firstNamed(Database& db, const TableRef& t, std::string_view name) {
    for (const auto& r : namedRows(db, t))
        if (sameName(r.name, name)) return r.rowid;
    return std::nullopt;
}

std::optional<DateTime> parseIsoDate(const std::string& s) {
    int y = 0, m = 0, d = 0;
    char tail = 0;
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return std::nullopt;
    if (!isValidDate(y, m, d)) return std::nullopt;
    return DateTime{y, m, d};
}

bool hasFolderPart(const std::string& field) { return fs::path(field).has_parent_path(); }

std::string bareName(const std::string& field) { return fs::path(field).filename().string(); }

}  // namespace

const char* officeTipo(OfficeKind kind) { return kind == OfficeKind::Matriz ? "1" : "2"; }

std::optional<std::string> sealFilePath(const std::string& field) {
    if (hasFolderPart(field)) return field;
    if (!isPlainSegment(field)) return std::nullopt;
    return (sealFolder() / field).string();
}

TRAVESA_STRING_COPY_WARNINGS_OFF
Offices::Offices(TData& data, Prompter& prompter, const Clock& clock)
    : data_(data), prompter_(prompter), clock_(clock),
      caption_(std::string(TituloSistema) + " Sucursal/Matriz") {}
TRAVESA_STRING_COPY_WARNINGS_ON

void Offices::warn(const std::string& text) { prompter_.message(caption_, text, MsgIcon::Warning); }

void Offices::info(const std::string& text, const std::string& caption) {
    prompter_.message(caption, text, MsgIcon::Information);
}

std::vector<std::string> Offices::list(OfficeKind kind) {
    Statement st = data_.KORVIDB().prepare("SELECT sucalias FROM " + data_.Sucursales.quoted() +
                                           " WHERE tipo = ?1 ORDER BY rowid");
    st.bind(1, officeTipo(kind));
    std::vector<std::string> out;
    while (st.step()) out.push_back(st.text(0));
    return out;
}

void Offices::fillEmisorAddress(OfficeFields& f) const {
    const DatosEmisor& e = data_.emisor;
    f.calle = e.calle;
    f.noExt = e.noExterior;
    f.noInt = e.noInterior;
    f.colonia = e.colonia;
    f.cp = e.codigoPostal;
    f.localidad = e.localidad;
    f.municipio = e.municipio;
    f.estado = e.estado;
    f.pais = e.pais;
}

void Offices::load(const std::string& name, OfficeFields& f) {
    Database& db = data_.KORVIDB();
    const auto suc = firstNamed(db, data_.Sucursales, name);
    if (!suc) {
        f.calle = f.noExt = f.noInt = f.colonia = f.cp = {};
        f.localidad = f.municipio = f.estado = f.pais = {};
        return;
    }
    {
        Statement st = db.prepare(
            "SELECT local, muni, edo, pais, cadu, seriecer, sello, certi, pass, tel, mail, sucalias "
            "FROM " +
            data_.Sucursales.quoted() + " WHERE rowid = ?1");
        st.bind(1, *suc);
        if (st.step()) {
            f.localidad = st.text(0);
            f.municipio = st.text(1);
            f.estado = st.text(2);
            f.pais = st.text(3);
            if (auto d = parseIsoDate(st.text(4))) f.caducidad = d;
            f.serieCer = st.text(5);
            f.sello = st.text(6);
            f.certi = st.text(7);
            try {
                f.password = DataProtect::unprotect(
                    st.text(8), "la contraseña de la llave privada de la oficina " + name + " (archivos de sello)");
            } catch (const DataProtect::NotOpened& e) {
                f.password.clear();  // shown empty, to be typed again
                prompter_.message(kCaptionReinicio, e.what(), MsgIcon::Warning);
            }
            f.telefono = st.text(9);
            f.email = st.text(10);
            f.alias = st.text(11);
        }
    }
    if (const auto dir = firstNamed(db, data_.DirSuc, name)) {
        Statement st = db.prepare("SELECT direccion, noe, noi, colonia, cp FROM " +
                                  data_.DirSuc.quoted() + " WHERE rowid = ?1");
        st.bind(1, *dir);
        if (st.step()) {
            f.calle = st.text(0);
            f.noExt = st.text(1);
            f.noInt = st.text(2);
            f.colonia = st.text(3);
            f.cp = st.text(4);
        }
    }
}

std::optional<CertificateInfo> Offices::readCertificate(const std::string& path) {
    std::optional<SealCertificate> cert;
    try {
        cert = SealCertificate::load(path);
    } catch (const SignerError&) {
    }
    if (!cert) {
        prompter_.message(TituloSistema, "Error: en Certificado", MsgIcon::None);
        return std::nullopt;
    }
    CertificateInfo read;
    read.number = cert->number();
    const DateTime end = toLocal(cert->notAfter());
    read.caducidad = DateTime{end.year, end.month, end.day};
    const DateTime now = clock_.localNow();
    read.expired = DateTime{now.year, now.month, now.day} >= read.caducidad;
    if (read.expired) info(kMsgCaducado, caption_);
    return read;
}

bool Offices::copyChosenFiles(const std::string& sello, const std::string& certi) {
    std::vector<SealFileCopy> files;
    if (hasFolderPart(sello)) files.push_back({sello, 0600});
    if (hasFolderPart(certi)) files.push_back({certi, 0644});
    if (files.empty()) return true;
    if (!copyIntoSealFolder(files)) return false;
    info(kMsgCopiados, caption_);
    return true;
}

OfficeSave Offices::save(OfficeKind kind, const std::string& shown, const OfficeFields& f) {
    OfficeSave out;
    const bool branch = kind == OfficeKind::Sucursal;
    const std::string alias = branch ? trim(f.alias) : std::string(kMatriz);

    // Completeness: every failing field is marked, one message.
    if (branch && chars(alias) < 2) out.red.insert(OfficeLabel::Alias);
    if (branch && chars(trim(f.pais)) < 2) out.red.insert(OfficeLabel::Pais);
    if (chars(f.serieCer) < 20) out.red.insert(OfficeLabel::SerieCer);
    if (chars(f.certi) < 5) out.red.insert(OfficeLabel::Certi);
    if (chars(f.sello) < 8) out.red.insert(OfficeLabel::Sello);
    if (f.password.empty()) out.red.insert(OfficeLabel::Password);
    if (!out.red.empty()) {
        warn(kMsgIncompleto);
        return out;
    }

    Database& db = data_.KORVIDB();
    // The office this save updates: the one shown, else the first of its
    // kind; none means a new office.
    std::optional<NamedRow> target;
    for (const auto& r : namedRows(db, data_.Sucursales, officeTipo(kind))) {
        if (sameName(r.name, shown)) {
            target = r;
            break;
        }
        if (!target) target = r;
    }
    if (branch) {
        bool clash = sameName(alias, kMatriz);
        for (const auto& r : namedRows(db, data_.Sucursales))
            if (sameName(r.name, alias) && (!target || r.rowid != target->rowid)) clash = true;
        if (clash) {
            out.red.insert(OfficeLabel::Alias);
            warn(kMsgNombreRepetido);
            return out;
        }
    }

    // The key must open with the password and belong to the certificate.
    const auto keyPath = sealFilePath(f.sello);
    std::optional<SealKey> key;
    try {
        if (keyPath) key = SealKey::load(*keyPath, f.password);
    } catch (const SignerError&) {
    }
    if (!key) {
        out.red.insert(OfficeLabel::Password);
        warn(kMsgPassword);
        warn(kMsgIncompleto);
        return out;
    }
    const auto certPath = sealFilePath(f.certi);
    std::optional<SealCertificate> cert;
    try {
        if (certPath) cert = SealCertificate::load(*certPath);
    } catch (const SignerError&) {
    }
    if (!cert) {
        out.red.insert(OfficeLabel::Certi);
        warn(kMsgCopiaFallida);
        warn(kMsgIncompleto);
        return out;
    }
    if (!key->matches(*cert)) {
        out.red.insert(OfficeLabel::Sello);
        warn(kMsgLlaveAjena);
        warn(kMsgIncompleto);
        return out;
    }

    Row sucRow, dirRow;
    try {
        sucRow = {{"sucname", alias},
                  {"sucalias", alias},
                  {"tipo", officeTipo(kind)},
                  {"local", trim(f.localidad)},
                  {"muni", trim(f.municipio)},
                  {"edo", trim(f.estado)},
                  {"pais", trim(f.pais)},
                  {"cadu", f.caducidad ? dateValue(*f.caducidad) : std::string()},
                  {"seriecer", f.serieCer},
                  {"sello", bareName(f.sello)},
                  {"certi", bareName(f.certi)},
                  {"pass", DataProtect::protect(f.password)},
                  {"tel", f.telefono},
                  {"mail", f.email}};
        dirRow = {{"sucname", alias}, {"direccion", f.calle}, {"noe", f.noExt},
                  {"noi", f.noInt},   {"colonia", f.colonia}, {"cp", f.cp}};
        checkRow(*data_.Sucursales.def, sucRow);
        checkRow(*data_.DirSuc.def, dirRow);
    } catch (const std::exception& e) {
        prompter_.message(caption_, e.what(), MsgIcon::Error);
        out.result = SaveResult::Failed;
        return out;
    }

    if (!copyChosenFiles(f.sello, f.certi)) {
        warn(kMsgCopiaFallida);
        warn(kMsgIncompleto);
        return out;
    }

    try {
        Transaction tx(db, Transaction::Immediate);
        if (!target) {
            insertRow(db, *data_.Sucursales.def, data_.Sucursales.name, sucRow);
            insertRow(db, *data_.DirSuc.def, data_.DirSuc.name, dirRow);
        } else {
            if (const auto dir = firstNamed(db, data_.DirSuc, target->name))
                updateRow(db, *data_.DirSuc.def, data_.DirSuc.name, *dir, dirRow);
            else
                insertRow(db, *data_.DirSuc.def, data_.DirSuc.name, dirRow);
            updateRow(db, *data_.Sucursales.def, data_.Sucursales.name, target->rowid, sucRow);
            // The invoicing roads list a branch's series by its name.
            if (target->name != alias)
                for (const auto& r : namedRows(db, data_.Series))
                    if (sameName(r.name, target->name))
                        updateRow(db, *data_.Series.def, data_.Series.name, r.rowid, {{"sucname", alias}});
        }
        tx.commit();
    } catch (const DbError& e) {
        prompter_.message(caption_, e.what(), MsgIcon::Error);
        out.result = SaveResult::Failed;
        return out;
    }
    if (!target) info(kMsgAgregado, kCaptionReinicio);
    info(kMsgReiniciar, kCaptionReinicio);
    out.result = SaveResult::Saved;
    return out;
}

SaveResult Offices::remove(const std::string& shown) {
    SaveResult result = SaveResult::Refused;
    if (prompter_.ask(caption_, kMsgEliminar) == MsgResult::Yes) {
        const std::string name = trim(shown);
        Database& db = data_.KORVIDB();
        try {
            Transaction tx(db, Transaction::Immediate);
            for (const TableRef* t : {&data_.Sucursales, &data_.DirSuc, &data_.Series})
                if (const auto rowid = firstNamed(db, *t, name))
                    db.exec("DELETE FROM " + t->quoted() + " WHERE rowid = ?", {*rowid});
            tx.commit();
            result = SaveResult::Saved;
        } catch (const DbError& e) {
            prompter_.message(caption_, e.what(), MsgIcon::Error);
            return SaveResult::Failed;
        }
    }
    info(kMsgReiniciar, kCaptionReinicio);
    return result;
}

// ---- key filters ----

namespace keyfilter {
namespace {
constexpr char32_t kEnye = U'\u00D1', kEnyeLower = U'\u00F1';

char32_t upper(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 32;
    if (c == kEnyeLower) return kEnye;
    return c;
}
bool isUpperLetter(char32_t c) { return (c >= U'A' && c <= U'Z') || c == kEnye; }
bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool oneOf(char32_t c, std::u32string_view set) { return set.find(c) != std::u32string_view::npos; }
}  // namespace

std::optional<char32_t> upperFrom(char32_t c, bool digits, std::u32string_view extra) {
    const char32_t u = upper(c);
    if (isUpperLetter(u) || u == U' ' || (digits && isDigit(u)) || oneOf(u, extra)) return u;
    return std::nullopt;
}

std::optional<char32_t> alias(char32_t c) { return upperFrom(c, false, {}); }
std::optional<char32_t> lugar(char32_t c) { return upperFrom(c, false, {}); }
std::optional<char32_t> calle(char32_t c) { return upperFrom(c, true, U"(@$&.,'\""); }
std::optional<char32_t> numero(char32_t c) { return upperFrom(c, true, U"(@$&/'\""); }

std::optional<char32_t> digitos(char32_t c) {
    if (isDigit(c)) return c;
    return std::nullopt;
}

std::optional<char32_t> email(char32_t c) {
    const char32_t l = (c >= U'A' && c <= U'Z') ? c + 32 : c;
    if ((l >= U'a' && l <= U'z') || isDigit(l) || oneOf(l, U"_-@.")) return l;
    return std::nullopt;
}

std::optional<char32_t> serie(char32_t c) {
    if (isDigit(c) || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || c == kEnye ||
        c == kEnyeLower)
        return c;
    return std::nullopt;
}

std::string apply(Filter filter, std::string_view text) {
    std::u32string out;
    for (char32_t c : utf8ToUtf32(text))
        if (auto k = filter(c)) out.push_back(*k);
    return utf32ToUtf8(out);
}

}  // namespace keyfilter

}  // namespace travesa::shell
