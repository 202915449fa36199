#include "issuing/Pipeline.h"

#include "issuing/Booking.h"

#include <atomic>
#include <memory>
#include <set>
#include <limits>

#include "cfdi/Signer.h"
#include "company/Data.h"
#include "company/Folios.h"
#include "core/Constants.h"
#include "core/DataProtect.h"
#include "core/Encoding.h"
#include "core/FileIO.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "vistrel.h"

namespace fs = std::filesystem;

namespace travesa {

namespace {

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
    o.pass = DataProtect::unprotect(st.text(4));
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

// A stamped document for that serie and folio already on disk.
std::optional<fs::path> stampedOnDisk(const fs::path& first, const std::string& folder,
                                      const std::string& serie, int64_t folio) {
    if (auto text = tryReadFile(first); text && text->find("TimbreFiscalDigital") != std::string::npos)
        return first;
    const std::string prefix = serie + std::to_string(folio) + "-";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(programFolder() / "xmlexped" / folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && entry.path().extension() == ".xml" &&
            isValidUuid(name.substr(prefix.size(), name.size() - prefix.size() - 4)))
            return entry.path();
    }
    return std::nullopt;
}

void registerInvoice(TData& data, const IssueHeader& h, const Registration& r) {
    Database& db = data.KORVIDB();
    Transaction tx(db, Transaction::Immediate);
    for (const auto& insert : r.rows) {
        const TableRef t = tableOf(data, insert.component, h.instant);
        insertRow(db, *t.def, t.name, insert.row);
    }
    db.exec("UPDATE " + data.Series.quoted() + " SET folio = ?, exped = exped + 1 WHERE sucname = ? AND serie = ?",
            {DbValue{h.folio + 1}, DbValue{h.office}, DbValue{h.serie}});
    bookAsientos(data, r.asientos, h.instant);
    tx.commit();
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

void ensureFolioIndex(TData& data) {
    data.KORVIDB().exec("CREATE INDEX IF NOT EXISTS " + quoteIdentifier(data.ctrFolios.name + "_serie_folio") +
                        " ON " + data.ctrFolios.quoted() + " (serie, folio)");
}

fs::path firstStampedPath(const std::string& folder, const std::string& rfc, const std::string& serie,
                          int64_t folio) {
    return programFolder() / "xmlexped" / folder / ("CFD" + rfc + serie + std::to_string(folio) + ".xml");
}

fs::path finalPath(const char* area, const std::string& folder, const std::string& serie, int64_t folio,
                   const std::string& uuid, const char* extension) {
    return programFolder() / area / folder / (serie + std::to_string(folio) + "-" + uuid + extension);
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
    auto stop = [&](const std::string& text, const char* area, MsgIcon icon = MsgIcon::Warning) {
        result.failure = text;
        p.message(caption(area), text, icon);
        return result;
    };

    // ---- checks ----
    const std::string& kind = request.tipoDeComprobante;
    if (kind != "ingreso" && kind != "egreso" && kind != "traslado")
        return stop(RegistrationError("tipoDeComprobante", kind).what(), " Facturación");
    const OfficeData office = readOffice(data, request.office);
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
    int64_t reservation = 0;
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
        Transaction tx(db, Transaction::Immediate);
        h.folio = nextFolio(data, request.office, serie);
        if (h.folio > std::numeric_limits<int32_t>::max() || h.folio < 0)
            throw RegistrationError("folio", std::to_string(h.folio));
        db.exec("INSERT INTO " + data.ctrFolios.quoted() + " (serie, folio) VALUES (?, ?)",
                {DbValue{serie}, DbValue{h.folio}});
        reservation = db.lastInsertRowid();
        tx.commit();
    } catch (const std::exception& e) {
        return stop(e.what(), " Facturación");
    }
    result.started = true;
    result.serie = serie;
    result.folio = h.folio;
    auto release = [&] {
        try {
            data.KORVIDB().exec("DELETE FROM " + data.ctrFolios.quoted() + " WHERE rowid = ?",
                                {DbValue{reservation}});
        } catch (const std::exception&) {
            // The folio then stays taken: never reused, at worst skipped.
        }
    };
    auto stopBeforeStamp = [&](const std::string& text, const char* area) {
        release();
        return stop(text, area);
    };

    // ---- every row checked, the document built, nothing stamped overwritten ----
    std::string cfdi;
    try {
        checkRegistration(data, request.registration(h, kPlaceholderUuid), h.instant);
        cfdi = request.buildCfdi(h, office);
    } catch (const std::exception& e) {
        return stopBeforeStamp(e.what(), " Facturación");
    }
    const fs::path first = firstStampedPath(folder, rfc, serie, h.folio);
    if (auto existing = stampedOnDisk(first, folder, serie, h.folio))
        return stopBeforeStamp("No se puede facturar: ya existe un comprobante timbrado con la serie «" + serie +
                                   "» y el folio «" + std::to_string(h.folio) + "»: " + existing->string(),
                               " Facturación");

    // ---- seal once ----
    std::string sello;
    try {
        std::error_code ec;
        fs::create_directories(first.parent_path(), ec);
        TSigner& signer = keptSigner(p, !request.sealFailure.empty());
        signer.setArchivoCer((programFolder() / "certikey" / office.certi).string());
        signer.setArchivoKey((programFolder() / "certikey" / office.sello).string());
        signer.setPassword(office.pass);
        signer.setArchivoSalida(first.string());
        signer.setXml(cfdi);
        if (signer.sign()) sello = signer.getSello();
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

    // ---- stamp ----
    StampOutcome out;
    try {
        StampRequest sr;
        sr.sealedPath = first;
        sr.sealedText = readFile(first);
        sr.claveEmpresa = data.claveEmpresa;
        sr.rfc = rfc;
        sr.serie = serie;
        sr.emisorRfc = request.road == StampRoad::Sae ? data.claveEmpresa : rfc;
        sr.addenda = request.addenda;
        sr.closingText = request.closingText;
        const StampingAccount account = readStampingAccount();
        out = request.road == StampRoad::Sae ? stampComprobanteKorvi(s.stamping, account, sr, s.barcode)
                                             : stampComprobanteVelmar(s.stamping, account, sr, s.barcode);
    } catch (const std::exception& e) {
        // A fault after the stamped text was written still leaves a stamp.
        const auto written = tryReadFile(first);
        if (!written || written->find("TimbreFiscalDigital") == std::string::npos)
            return stopBeforeStamp(e.what(), " Timbrado");
        result.stamped = true;
        result.uuid = stampAttribute(*written, "UUID");
        result.stampedPath = first;
        result.failure = "La factura " + serie + std::to_string(h.folio) + " quedó timbrada con el UUID " +
                         result.uuid + " y guardada en " + first.string() + ", pero " + e.what();
        p.message(caption(" Facturación"), result.failure, MsgIcon::Warning);
        return result;
    }
    StampReply reply;
    reply.ok = out.stamped;
    reply.error = out.error;
    const StampMessage said = stampReplyMessage(reply, request.road);
    p.message(said.caption, said.text, said.icon);
    if (!out.stamped) {
        release();
        result.failure = said.text;
        return result;
    }

    // ---- from here the stamp stands: the folio stays taken, the files stay ----
    result.stamped = true;
    result.uuid = out.uuid;
    result.stampedPath = first;
    result.printCopyPath = out.printCopy;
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
        registerInvoice(data, h, request.registration(h, out.uuid));
        result.registered = true;
    } catch (const std::exception& e) {
        afterStamp(std::string("no se pudo registrar: ") + e.what());
        return result;
    }
    try {
        for (const char* area : {"xmlexped", "xmlImpresion", "pdfexped"})
            fs::create_directories(programFolder() / area / folder);
        const fs::path stampedFinal = finalPath("xmlexped", folder, serie, h.folio, out.uuid, ".xml");
        fs::rename(first, stampedFinal);
        result.stampedPath = stampedFinal;
        if (request.road == StampRoad::SqlServer) {
            const fs::path copyFinal = finalPath("xmlImpresion", folder, serie, h.folio, out.uuid, ".xml");
            fs::rename(out.printCopy, copyFinal);
            result.printCopyPath = copyFinal;
        }
        result.named = true;
    } catch (const std::exception& e) {
        afterStamp(std::string("no se pudo dar su nombre final al archivo: ") + e.what());
        return result;
    }

    // ---- output ----
    result.pdfPath = finalPath("pdfexped", folder, serie, h.folio, out.uuid, ".pdf");
    if (request.ticket.always) {
        s.printer.setDatosFactura(request.ticketDatos);
        const std::string error =
            s.printer.print(result.stampedPath, request.ticket.driver == 1 ? 1 : 0, request.ticket.port);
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
