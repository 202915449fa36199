#include "issuing/Stamping.h"

#include <cctype>
#include <charconv>
#include <memory>
#include <mutex>
#include <optional>

#include "core/Constants.h"
#include "company/Data.h"
#include "core/DataProtect.h"
#include "core/Encoding.h"
#include "core/FileIO.h"
#include "core/FileStamp.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "core/XmlDocument.h"
#include "navolt.h"
#include "rendering/Kodrix.h"

namespace fs = std::filesystem;

namespace travesa {

namespace {

const char* const kAccountFile = "Timbrado.ini";
const char* const kClosingTag = "</cfdi:Comprobante>";

// Every occurrence of `piece` removed, letter case ignored.
std::string removeAllNoCase(std::string_view text, std::string_view piece) {
    const std::string lowText = asciiLower(text), lowPiece = asciiLower(piece);
    std::string out;
    size_t from = 0;
    for (size_t p = lowText.find(lowPiece); p != std::string::npos; p = lowText.find(lowPiece, from)) {
        out.append(text.substr(from, p - from));
        from = p + piece.size();
    }
    out.append(text.substr(from));
    return out;
}

// A sealed text and its root's sello, parsed once.
struct SealedText {
    std::string text, sello;
};

SealedText parseSealed(std::string text, const fs::path& path) {
    XmlDocument doc;
    try {
        doc.loadText(text, path.string());
    } catch (const XmlError& e) {
        throw StampingError("El comprobante sellado no es un XML bien formado: " + std::string(e.what()));
    }
    std::string sello = doc.root().attr("sello");
    return {std::move(text), std::move(sello)};
}

SealedText readSealedFile(const fs::path& path) {
    auto text = tryReadFile(path);
    if (!text) throw StampingError("No se encontró el comprobante sellado: " + path.string());
    return parseSealed(std::move(*text), path);
}

std::string call(StampingService& service, const StampingAccount& account,
                 const StampRequest& request, const std::string& cfdi) {
    const std::string rfc = request.rfc.empty() ? rfcForStamping(request.claveEmpresa) : request.rfc;
    return isTestStamping(request.claveEmpresa)
               ? service.pruebaCFDIs(account.user, account.password, rfc, request.serie, cfdi)
               : service.consumeTimbres(account.user, account.password, rfc, request.serie, cfdi);
}

// Refuses what must never reach the service; runs the call; checks the stamp.
bool stampText(StampingService& service, const StampingAccount& account,
               const StampRequest& request, const SealedText& sealed, StampOutcome& out) {
    const std::string& cfdi = sealed.text;
    if (sealed.sello.size() < kMinSelloLength) {
        out.error = "El comprobante no está sellado; no se envía a timbrar.";
        return false;
    }
    out.calledService = true;
    StampReply reply = parseStampReply(call(service, account, request, cfdi));
    if (!reply.ok) {
        out.error = reply.error;
        return false;
    }
    if (!hasCompleteStamp(reply.payload)) {
        out.error = "La respuesta del servicio de timbrado no contiene un timbre completo.";
        return false;
    }
    out.stampedText = reply.payload;
    out.uuid = stampAttribute(reply.payload, "UUID");
    return true;
}

void keepCadena(const StampOutcome& out) {
    if (Data) Data->cadenaTimbre = out.cadenaTimbre;
}

fs::path bitmapFor(const std::string& name) {
    const std::string file = "CFD" + name + ".bmp";
    if (!isPlainSegment(file)) throw StampingError("Nombre de archivo no válido: " + file);
    return programFolder() / "certikey" / file;
}

// A file of the stamping step, its name made durable now or by the caller's
// naming step.
void writeOwn(const StampRequest& request, const fs::path& path, const std::string& text) {
    if (request.namesSyncedLater) writeFileAtomicNameLater(path, text);
    else writeFileAtomic(path, text);
}

void writeBarcode(const BarcodeWriter& barcode, const fs::path& stamped, const std::string& name,
                  StampOutcome& out) {
    out.bitmap = bitmapFor(name);
    std::error_code ec;
    fs::create_directories(out.bitmap.parent_path(), ec);
    out.barcodeWritten = barcode && barcode(stamped, out.bitmap);
}

}  // namespace

StampingAccount readStampingAccount() {
    // Without the account nothing can be stamped: the person is told which
    // file is missing or wrong, not only the service's "not a valid user".
    const fs::path file = programFolder() / kAccountFile;
    // Every invoice asks for it: it is read and unprotected again only when
    // its file changed (a new file has another inode, size or time).
    static std::mutex mutex;
    static std::optional<std::pair<detail::FileStamp, StampingAccount>> kept;
    static fs::path keptFile;
    const std::optional<detail::FileStamp> stamp = detail::stampOf(file);
    std::lock_guard<std::mutex> hold(mutex);
    if (stamp && kept && keptFile == file && kept->first == *stamp) return kept->second;
    kept.reset();
    IniFile ini(file);
    if (const std::string problem = ini.problem(); !problem.empty())
        throw StampingError("No se pudo leer la cuenta de timbrado. " + problem);
    if (!ini.fileExists())
        throw StampingError("No se pudo leer la cuenta de timbrado: falta el archivo \"" + file.string() +
                            "\". Regístrela con: Orbeta --cuenta-timbrado <usuario>");
    StampingAccount account{ini.readString("Cuenta", "Usuario"),
                            DataProtect::unprotect(ini.readString("Cuenta", "Password"),
                                                   "la contraseña de la cuenta de timbrado (" + file.string() + ")")};
    // Kept only when the file read is the one stamped before reading.
    if (stamp && detail::stampOf(file) == stamp) {
        kept.emplace(*stamp, account);
        keptFile = file;
    }
    return account;
}

void writeStampingAccount(const StampingAccount& account) {
    IniFile ini(programFolder() / kAccountFile);
    ini.writeString("Cuenta", "Usuario", account.user);
    ini.writeString("Cuenta", "Password", DataProtect::protect(account.password));
}

bool isTestStamping(const std::string& claveEmpresa) {
    std::error_code ec;
    return isDemoCompany(claveEmpresa) || fs::exists(programFolder() / "ConfiTest.ini", ec);
}

std::string rfcForStamping(const std::string& claveEmpresa) {
    std::string rfc = claveEmpresa;
    for (char& c : rfc)
        if (c == '_') c = '-';
    return rfc;
}

std::string seriesFromItem(const std::string& item) {
    size_t p = item.find("->");
    return p == std::string::npos ? item : item.substr(0, p);
}

StampReply parseStampReply(std::string_view reply) {
    StampReply r;
    if (reply.substr(0, 3) == "101") {
        r.ok = true;
        r.payload = std::string(reply.size() > 6 ? reply.substr(6) : std::string_view());
    } else {
        r.error = std::string(reply);
    }
    return r;
}

std::optional<StampBalance> parseStampBalance(std::string_view reply) {
    StampReply r = parseStampReply(reply);
    if (!r.ok) return std::nullopt;
    const std::string& p = r.payload;
    size_t blank = p.find(' ');
    if (blank == std::string::npos) return std::nullopt;
    StampBalance b;
    auto first = std::from_chars(p.data(), p.data() + blank, b.left);
    if (first.ec != std::errc() || first.ptr != p.data() + blank) return std::nullopt;
    if (blank + 3 > p.size()) return std::nullopt;
    std::string_view rest(p.data() + blank + 3, p.size() - blank - 3);
    auto second = std::from_chars(rest.data(), rest.data() + rest.size(), b.total);
    if (second.ec != std::errc() || second.ptr != rest.data() + rest.size()) return std::nullopt;
    return b;
}

StampMessage stampReplyMessage(const StampReply& reply, StampRoad road) {
    const std::string firmado = std::string(TituloSistema) + " Firmado";
    if (reply.ok)
        return {"Timbrado exitoso.",
                std::string(TituloSistema) + (road == StampRoad::SqlServer ? "Timbrado" : " Timbrado"),
                MsgIcon::Warning};
    static const std::pair<const char*, const char*> fragments[] = {
        {"no es un usuario válido",
         "No fue posible timbrar, pongase en contacto con su distribuidor autorizado o actualice la aplicación."},
        {"75 horas desde su generación",
         "No fue posible timbrar, han pasado más de 72 horas desde la generación del CFDI"},
        {"no está codificado en UTF-8", "No fue posible timbrar, el CFDI no está codificado en UTF-8"},
    };
    for (const auto& [fragment, message] : fragments)
        if (reply.error.find(fragment) != std::string::npos) return {message, firmado, MsgIcon::Warning};
    return {reply.error, firmado, MsgIcon::Warning};
}

bool hasCompleteStamp(std::string_view stampedText) {
    for (const char* name : {"version", "FechaTimbrado", "selloCFD", "noCertificadoSAT", "selloSAT"})
        if (stampAttribute(stampedText, name).empty()) return false;
    return isValidUuid(stampAttribute(stampedText, "UUID"));
}

std::string documentSello(std::string_view sealedText) {
    XmlDocument doc;
    try {
        doc.loadText(sealedText);
    } catch (const XmlError&) {
        return {};
    }
    return doc.root().attr("sello");
}

std::string askStampBalance(StampingService& service, const StampingAccount& account,
                            const std::string& claveEmpresa, const std::string& serie,
                            const std::string& rfc) {
    return service.obtieneTimbre(account.user, account.password,
                                 rfc.empty() ? rfcForStamping(claveEmpresa) : rfc, serie);
}

StampOutcome stampComprobanteVelmar(StampingService& service, const StampingAccount& account,
                                    const StampRequest& request, const BarcodeWriter& barcode) {
    // Ends the action when missing or malformed.
    SealedText sealed;
    if (request.sealedInMemory) {
        sealed = parseSealed(request.sealedText, request.sealedPath);
    } else {
        readSealedFile(request.sealedPath);
        sealed = {request.sealedText, documentSello(request.sealedText)};
    }
    // A name that cannot name the bar code bitmap ends the action before a
    // stamp is spent, never after the stamped file is written.
    bitmapFor(request.emisorRfc);
    StampOutcome out;
    if (!stampText(service, account, request, sealed, out)) return out;
    out.cadenaTimbre = buildCadenaTimbre(out.stampedText);
    keepCadena(out);

    // The stamped document is written first, exactly as received.
    writeOwn(request, request.sealedPath, out.stampedText);
    out.stamped = true;

    writeBarcode(barcode, request.sealedPath, request.emisorRfc, out);

    // The copy keeps the stamped file's RFC folder and name under
    // xmlImpresion; the path is built from its parts, so a program folder
    // whose own path holds "xmlexped" is never rewritten.
    out.printCopy = programFolder() / "xmlImpresion" / request.sealedPath.parent_path().filename() /
                    request.sealedPath.filename();
    std::error_code ec;
    fs::create_directories(out.printCopy.parent_path(), ec);
    writeOwn(request, out.printCopy, printCopyText(out.stampedText, request.addenda));
    return out;
}

StampOutcome stampComprobanteKorvi(StampingService& service, const StampingAccount& account,
                                   const StampRequest& request, const BarcodeWriter& barcode) {
    const SealedText sealed = request.sealedInMemory ? parseSealed(request.sealedText, request.sealedPath)
                                                     : readSealedFile(request.sealedPath);
    bitmapFor(request.claveEmpresa);  // as above
    StampOutcome out;
    if (!stampText(service, account, request, sealed, out)) return out;
    const std::string body = removeAllNoCase(out.stampedText, kClosingTag);
    out.cadenaTimbre = buildCadenaTimbre(body);
    keepCadena(out);
    out.stampedText = body + request.closingText;

    writeOwn(request, request.sealedPath, out.stampedText);
    out.stamped = true;

    writeBarcode(barcode, request.sealedPath, request.claveEmpresa, out);
    return out;
}

std::string printCopyText(const std::string& stampedText, const std::string& addenda) {
    return removeAllNoCase(stampedText, kClosingTag) + addenda + kClosingTag;
}

BarcodeWriter kodrixBarcodeWriter() {
    return [](const fs::path& xml, const fs::path& bmp) {
        try {
            std::string uuid;
            createKodrixDeXml(xml, bmp, uuid);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
}

namespace {

class NavoltService final : public StampingService {
public:
    std::string obtieneTimbre(const std::string& user, const std::string& password,
                              const std::string& rfc, const std::string& serie) override {
        return take(::obtieneTimbre(user.c_str(), password.c_str(), rfc.c_str(), serie.c_str()));
    }
    std::string consumeTimbres(const std::string& user, const std::string& password,
                               const std::string& rfc, const std::string& serie,
                               const std::string& cfdi) override {
        return take(::consumeTimbres(user.c_str(), password.c_str(), rfc.c_str(), serie.c_str(),
                                     cfdi.c_str()));
    }
    std::string pruebaCFDIs(const std::string& user, const std::string& password,
                            const std::string& rfc, const std::string& serie,
                            const std::string& cfdi) override {
        return take(::pruebaCFDIs(user.c_str(), password.c_str(), rfc.c_str(), serie.c_str(),
                                  cfdi.c_str()));
    }

private:
    static std::string take(char* reply) {
        if (!reply) throw std::runtime_error("El servicio de timbrado no respondió");
        std::string out(reply);
        navoltFree(reply);
        return out;
    }
};

}  // namespace

StampingService& navoltService() {
    static NavoltService service;
    return service;
}

}  // namespace travesa
