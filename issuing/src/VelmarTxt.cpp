#include "issuing/VelmarTxt.h"

#include <fcntl.h>
#include <unistd.h>

#include <set>
#include <system_error>

#include "company/CompanySchema.h"
#include "company/Data.h"
#include "company/ViewConfig.h"
#include "core/Constants.h"
#include "core/Encoding.h"
#include "core/FileIO.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "core/ProgramLog.h"
#include "issuing/Output.h"
#include "issuing/SaeIssue.h"
#include "issuing/Stamping.h"

namespace fs = std::filesystem;

namespace travesa {

namespace {

// The file's text as UTF-8: windows-1252 unless it already is UTF-8.
std::string comoUtf8(std::string_view bytes) {
    return isValidUtf8(bytes) ? std::string(bytes) : Win1252ToUtf8(bytes);
}

bool terminaEnTxt(const std::string& name) {
    return name.size() > 4 && iequals(std::string_view(name).substr(name.size() - 4), ".txt");
}

// Everything the run would show becomes a note, except the stamping
// service's notice of a good stamp; the issue's confirmation is answered
// Yes, every other question No (no preview, no second ticket).
class PrompterNotas : public Prompter {
public:
    explicit PrompterNotas(std::vector<std::string>& notas) : notas_(notas) {}
    void message(const std::string&, const std::string& text, MsgIcon) override {
        StampReply bueno;
        bueno.ok = true;
        if (text != stampReplyMessage(bueno, StampRoad::Sae).text) notas_.push_back(text);
    }
    MsgResult ask(const std::string&, const std::string& text, MsgButtons, MsgIcon) override {
        return text == kMsgConfirmaFactura ? MsgResult::Yes : MsgResult::No;
    }
    std::optional<std::string> inputText(const std::string& caption, const std::string& prompt,
                                         const std::string&, bool) override {
        notas_.push_back(caption + ": " + prompt);
        return std::nullopt;
    }
    std::optional<std::string> chooseFile(const std::string& caption, const std::string&, bool,
                                          const std::string&) override {
        notas_.push_back(caption);
        return std::nullopt;
    }
    std::optional<std::string> chooseFolder(const std::string& caption, const std::string&) override {
        notas_.push_back(caption);
        return std::nullopt;
    }

private:
    std::vector<std::string>& notas_;
};

// The office's own name for the record's office, or "" when there is none.
std::string nombreSucursal(TData& data, const std::string& sucursal) {
    auto st = data.KORVIDB().prepare("SELECT sucname FROM " + data.Sucursales.quoted() +
                                     " WHERE sucname = ? COLLATE NOCASE ORDER BY sucname = ? DESC LIMIT 1");
    st.bind(1, sucursal).bind(2, sucursal);
    return st.step() ? st.text(0) : std::string();
}

}  // namespace

// ---- the sale file ----

size_t caracteresTxt(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string idVentaTxt(std::string_view contenido) {
    const std::string texto = comoUtf8(contenido);
    const size_t semi = texto.find(';');
    return semi == std::string::npos ? std::string() : texto.substr(0, semi);
}

LecturaTxt leeRegistroTxt(std::string_view contenido) {
    LecturaTxt out;
    const std::string texto = comoUtf8(contenido);
    std::string linea = texto.substr(0, texto.find_first_of("\r\n"));
    std::vector<std::string> campos;
    size_t from = 0;
    for (;;) {
        const size_t semi = linea.find(';', from);
        campos.push_back(linea.substr(from, semi == std::string::npos ? std::string::npos : semi - from));
        if (semi == std::string::npos) break;
        from = semi + 1;
    }
    // A trailing ";" closes the record; it is not an empty field.
    if (campos.size() > 3 && campos.back().empty()) campos.pop_back();
    if (campos.size() < 3 || campos.size() > 7) {
        out.error = "¡Error en lectura de archivo!,¡se esperaba idventa;F|D;RFC[;serie[;sucursal[;metodoDePago[;cuenta]]]]!";
        return out;
    }
    for (const std::string& c : campos)
        for (unsigned char ch : c)
            if (ch < 0x20 && ch != '\t') {
                out.error = "¡Error en lectura de archivo!,¡el registro tiene caracteres de control!";
                return out;
            }
    RegistroTxt r;
    r.idVenta = campos[0];
    if (trim(r.idVenta).empty()) {
        out.error = "¡Error en lectura de archivo!,¡falta el identificador de venta!";
        return out;
    }
    if (caracteresTxt(r.idVenta) > kMaxIdVentaTxt) {
        out.error = kNotaIdLargo;
        return out;
    }
    const std::string tipo = asciiUpper(trim(campos[1]));
    if (tipo == "F") r.categoria = CategoriaSae::FacturaNormal;
    else if (tipo == "D") r.categoria = CategoriaSae::NotaCredito;
    else {
        out.error = "¡Error en lectura de archivo!,¡el tipo de documento debe ser F o D!";
        return out;
    }
    r.rfc = asciiUpper(trim(campos[2]));
    if (r.rfc.empty()) {
        out.error = "¡Error en lectura de archivo!,¡falta el RFC del receptor!";
        return out;
    }
    auto opcional = [&](size_t i, std::string& destino) {
        if (i < campos.size() && !trim(campos[i]).empty()) destino = trim(campos[i]);
    };
    opcional(3, r.serie);
    opcional(4, r.sucursal);
    opcional(5, r.metodoDePago);
    opcional(6, r.cuenta);
    out.registro = std::move(r);
    return out;
}

std::vector<std::string> archivosTxt(const fs::path& carpeta) {
    std::vector<std::string> out;
    std::error_code ec;
    fs::directory_iterator it(carpeta, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!terminaEnTxt(name)) continue;
        std::error_code sec;
        // symlink_status: a link is a link, whatever it points at.
        const fs::file_status tipo = it->symlink_status(sec);
        if (!sec && fs::exists(tipo) && !fs::is_directory(tipo)) out.push_back(name);
    }
    return out;
}

// ---- settings ----

std::optional<ConfiguracionTxt> leeConfiguracionTxt(const std::string& clave) {
    if (!isPlainSegment(clave)) return std::nullopt;
    IniFile ini(configAdvancePath(clave));
    if (!ini.fileExists()) return std::nullopt;
    ConfiguracionTxt c;
    c.rutaOrigen = ini.readString(kTxtSection, "rutaOrigen", "");
    c.alertaGeneracion = ini.readBool(kTxtSection, "activarAlertaDeGeneracion", false);
    c.alertaImpresion = ini.readBool(kTxtSection, "activarAlertaDeImpresion", false);
    c.guardarRuta = ini.readBool(kTxtSection, "guardar ruta de origen", false);
    c.exportacion = ini.readBool(kTxtSection, "activarExportacion", false);
    c.delimitador = ini.readString(kTxtSection, "Delimitador", "");
    c.detalle = ini.readBool(kTxtSection, "activarDetalleDeInformacion", false);
    return c;
}

// ---- the issuing step ----

EmisorTxtSae::EmisorTxtSae(TData& data, StampingService& stamping, PdfRenderer& renderer, TicketPrinter* printer,
                           const Clock& clock)
    : data_(data), stamping_(stamping), renderer_(renderer), printer_(printer), clock_(clock) {}

bool EmisorTxtSae::emite(const fs::path&, const std::string& nombre, const std::string& contenido,
                         std::vector<std::string>& notas) {
    ultimo_ = IssueResult{};
    const size_t antes = notas.size();
    const LecturaTxt lectura = leeRegistroTxt(contenido);
    if (!lectura.registro) {
        notas.push_back(lectura.error);
        return false;
    }
    const RegistroTxt& reg = *lectura.registro;
    PrompterNotas p(notas);
    // A sale loaded on the SAE form meanwhile keeps its lines.
    const MemDataset detalleForma = data_.ODBC_DETALLE, impuestosForma = data_.ODBC_IMP;
    struct Restaura {
        TData& d;
        const MemDataset &det, &imp;
        ~Restaura() {
            d.ODBC_DETALLE = det;
            d.ODBC_IMP = imp;
        }
    } restaura{data_, detalleForma, impuestosForma};
    try {
        FacturacionSae sae(data_, p, clock_);
        if (!sae.abrir()) return false;
        DatosParcialidades parcialidades;
        const auto carga = sae.cargaVenta(reg.categoria, reg.idVenta, parcialidades);
        switch (carga.estado) {
            case FacturacionSae::Carga::Cargada: break;
            case FacturacionSae::Carga::YaFacturada:
                notas.push_back("Esta factura ya fue generada electronicamente con el folio: " + carga.serieFolio);
                return false;
            case FacturacionSae::Carga::PadreParcialidad:
                notas.push_back(kMsgSeleccioneParcialidad);
                return false;
            case FacturacionSae::Carga::Error:
                if (notas.size() == antes) notas.push_back(kMsgVentaNoEncontrada);
                return false;
        }
        if (sae.documentoNoExiste()) {
            notas.push_back(ventaSaeNoExisteText(sae.tipoDocumento, sae.idVenta));
            return false;
        }
        if (!sae.buscaReceptor(reg.rfc)) return false;

        const std::string sucursal = nombreSucursal(data_, reg.sucursal);
        if (sucursal.empty()) {
            notas.push_back(kMsgSinSucursal);
            return false;
        }
        std::string serieItem;
        for (const std::string& item : sae.series(sucursal, static_cast<int>(reg.categoria))) {
            if (reg.serie.empty() || seriesFromItem(item) == reg.serie) {
                serieItem = item;
                break;
            }
        }
        if (serieItem.empty()) {
            notas.push_back(reg.serie.empty()
                                ? "La sucursal " + sucursal + " no tiene series para este tipo de comprobante"
                                : "La serie " + reg.serie + " no existe en la sucursal " + sucursal +
                                      " para este tipo de comprobante");
            return false;
        }

        VentaSae v = ventaCargada(sae, data_);
        v.serieItem = serieItem;
        v.sucursal = sucursal;
        v.numCtaPago = reg.cuenta;
        v.metodoDePago = reg.metodoDePago;
        // As the form shows a loaded sale: the due date, and credit when it
        // differs from the document's date.
        v.terminos = sae.cargasHechas >= 2 ? sae.fechaVen : std::string();
        v.credito = !v.terminos.empty() && sae.fechaDoc != sae.fechaVen;
        v.parcialidades = parcialidades;
        v.pagare = DatosPagare{false, "0.0"};
        v.enviarCorreo = false;
        v.correo = CorreoReceptor;
        v.nombreReceptor = sae.razonSocial;
        ensureFacturaa(data_);
        // The file stays named on the row until the cycle has filed it, so a
        // run that ends in between is finished as this file's, not a repeat.
        v.filasExtra.push_back({facturaaTable().component,
                                {{"empresa", data_.claveEmpresa}, {"idventa", idVentaTxt(contenido)}, {"archivo", nombre}}});

        CfdTicketPrinter ticket(p);
        IssueServices s{stamping_, kodrixBarcodeWriter(), renderer_, printer_ ? *printer_ : ticket, p, clock_, {}, {},
                        watch};
        ultimo_ = issueSae(data_, v, s);
        if (!ultimo_.registered && notas.size() == antes)
            notas.push_back(ultimo_.failure.empty() ? "No se pudo facturar la venta " + trim(reg.idVenta)
                                                    : ultimo_.failure);
        const std::string serieFolio = ultimo_.serie + std::to_string(ultimo_.folio);
        if (ultimo_.registered && alertaGeneracion)
            logPrograma(lineaFactura("generada", serieFolio, ultimo_.uuid, trim(reg.idVenta), nombre), clock_);
        const bool impresa = ultimo_.registered && notas.size() == antes &&
                             (readTicketSettings().always || !ultimo_.pdfPath.empty());
        if (impresa && alertaImpresion)
            logPrograma(lineaFactura("impresa", serieFolio, ultimo_.uuid, trim(reg.idVenta), nombre), clock_);
    } catch (const std::exception& e) {
        notas.push_back(e.what());
    }
    return ultimo_.registered && notas.size() == antes;
}

// ---- the cycle ----

std::string lineaFactura(const char* que, const std::string& serieFolio, const std::string& uuid,
                         const std::string& idVenta, const std::string& nombre) {
    return std::string("Factura nueva ") + que + ": " + serieFolio + " (UUID " + uuid + ") de la venta " + idVenta + ", archivo " +
           nombre;
}

void ensureFacturaa(TData& data) {
    Database& db = data.KORVIDB();
    static std::set<std::string> ready;
    if (ready.count(db.path().string())) return;
    ensureTable(db, facturaaTable(), data.claveEmpresa, 0, 0);
    db.exec("CREATE INDEX IF NOT EXISTS \"Facturaa_empresa_idventa\" ON \"Facturaa\" (empresa, idventa)");
    bool conArchivo = false;
    auto st = db.prepare("PRAGMA table_info(\"Facturaa\")");
    while (st.step()) conArchivo |= iequals(st.text(1), "archivo");
    st.reset();
    if (!conArchivo) db.exec("ALTER TABLE \"Facturaa\" ADD COLUMN archivo TEXT");
    ready.insert(db.path().string());
}

VelmarTxt::VelmarTxt(Prompter& prompter, const Clock& clock) : prompter_(prompter), clock_(clock) {}

fs::path VelmarTxt::carpeta(const char* nombre) const { return programFolder() / nombre; }

bool VelmarTxt::Inicializa() {
    std::error_code ec;
    if (!rutaOrigen.empty() && fs::is_directory(rutaOrigen, ec)) return true;
    facturacionAutomatica = false;
    alertaGeneracion = false;
    rutaOrigen.clear();
    activo = false;
    return false;
}

int VelmarTxt::cuentaArchivos() const {
    if (rutaOrigen.empty()) return 0;
    return static_cast<int>(archivosTxt(rutaOrigen).size());
}

void VelmarTxt::listArchivosTXT() {
    if (rutaOrigen.empty()) return;
    for (std::string& name : archivosTxt(rutaOrigen)) pendientes.push_back(std::move(name));
}

void VelmarTxt::logExcepcionTXT(const std::string& nota, const std::string& nombre) {
    const fs::path nota_path = carpeta("excepciones") / ("excepcion-" + nombre);
    const std::string linea = nota + "\n";
    const int fd = ::open(nota_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) throw FileError("No se pudo escribir la nota \"" + nota_path.string() + "\"");
    const bool ok = ::write(fd, linea.data(), linea.size()) == static_cast<ssize_t>(linea.size());
    ::close(fd);
    if (!ok) throw FileError("No se pudo escribir la nota \"" + nota_path.string() + "\"");
}

void VelmarTxt::saveConfiguracionTXT() {
    if (!data || !isPlainSegment(data->claveEmpresa)) return;
    IniFile ini(configAdvancePath(data->claveEmpresa));
    ini.writeString(kTxtSection, "rutaOrigen", rutaOrigen);
    ini.writeBool(kTxtSection, "activarAlertaDeGeneracion", alertaGeneracion);
    ini.writeBool(kTxtSection, "activarAlertaDeImpresion", alertaImpresion);
}

bool VelmarTxt::activa() {
    if (!Inicializa() || !facturacionAutomatica || !data) {
        desactiva();
        return false;
    }
    fs::create_directories(programFolder() / "db");
    ensureFacturaa(*data);
    activo = true;
    if (timer) timer(true);
    return true;
}

void VelmarTxt::desactiva() {
    activo = false;
    if (timer) timer(false);
}

bool VelmarTxt::yaFacturada(const std::string& id, const std::string& contenido) {
    ensureFacturaa(*data);
    auto st = data->KORVIDB().prepare("SELECT 1 FROM \"Facturaa\" WHERE empresa = ? AND idventa = ?");
    st.bind(1, data->claveEmpresa).bind(2, id);
    if (st.step()) return true;
    const LecturaTxt lectura = leeRegistroTxt(contenido);
    if (!lectura.registro) return false;
    FacturacionSae sae(*data, prompter_, clock_);
    return !sae.findFacturaSAE(letraDocumento(lectura.registro->categoria), trim(lectura.registro->idVenta))
                .empty();
}

// Files the source in one of the program's folders: moved there, so it is
// either still in the source folder or filed, never both (where the two
// folders are on different file systems, yaArchivado finishes a copy left
// half-way).
void VelmarTxt::archiva(const char* destino, const std::string& nombre) {
    if (alArchivar) alArchivar();
    moveFileNewName(fs::path(rutaOrigen) / nombre, carpeta(destino), nombre, textoActual);
}

// A source whose filed copy was written by a program that ended before
// removing it: the copy stands, the source only goes.
bool VelmarTxt::yaArchivado(const std::string& nombre) {
    const fs::path ruta = fs::path(rutaOrigen) / nombre;
    if (sameFileSystem(ruta, carpeta("procesados"))) return false;
    for (const char* destino : {"procesados", "repetidos", "excepciones"}) {
        if (!filedCopyOf(carpeta(destino), nombre, textoActual)) continue;
        std::error_code ec;
        fs::remove(ruta, ec);
        return true;
    }
    return false;
}

bool VelmarTxt::processArchivoTXT(const std::string& nombre) {
    archivado_ = false;
    // The note is written before the file is filed: a run killed between the
    // two leaves the file in the folder with its note (the next cycle files it
    // and may repeat the line), never a filed exception without a word of why.
    auto rechaza = [&](const std::vector<std::string>& notas) {
        for (const std::string& n : notas) logExcepcionTXT(n, nombre);
        archiva("excepciones", nombre);
        archivado_ = true;
        return true;
    };
    if (nombre.compare(0, 7, "GENERAR") != 0) return rechaza({kNotaGenerar});
    if (caracteresTxt(idVentaTxt(textoActual)) > kMaxIdVentaTxt) return rechaza({kNotaIdLargo});
    std::vector<std::string> notas;
    bool ok = false;
    if (!emisor) notas.push_back("No hay paso de facturación para archivos TXT");
    else ok = emisor->emite(fs::path(rutaOrigen) / nombre, nombre, textoActual, notas);
    if (ok) return false;
    return rechaza(notas);
}

// The invoice a dropped file issued is registered with the file's name on
// its Facturaa row; the name goes once the file is filed. A row that still
// names this file (and no filed copy of it exists) is an issue whose run
// ended before filing: the file is its own, not a repeat.
bool VelmarTxt::sinArchivar(const std::string& id, const std::string& nombre) {
    ensureFacturaa(*data);
    auto st = data->KORVIDB().prepare("SELECT archivo FROM \"Facturaa\" WHERE empresa = ? AND idventa = ?");
    st.bind(1, data->claveEmpresa).bind(2, id);
    if (!st.step() || st.text(0) != nombre) return false;
    return !filedCopyOf(carpeta("procesados"), nombre, textoActual);
}

void VelmarTxt::archivaProcesado(const std::string& id, const std::string& nombre) {
    archiva("procesados", nombre);
    data->KORVIDB().exec("UPDATE \"Facturaa\" SET archivo = NULL WHERE empresa = ? AND idventa = ?",
                         {DbValue{data->claveEmpresa}, DbValue{id}});
}

namespace {

// Whether the log already holds `texto` (read in blocks, never whole).
bool logContiene(const std::string& texto) {
    const int fd = ::open(programLogPath().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    std::string ventana;
    char bloque[65536];
    bool hallado = false;
    for (ssize_t n; !hallado && (n = ::read(fd, bloque, sizeof bloque)) > 0;) {
        ventana.append(bloque, static_cast<size_t>(n));
        hallado = ventana.find(texto) != std::string::npos;
        if (ventana.size() > texto.size()) ventana.erase(0, ventana.size() - texto.size());
    }
    ::close(fd);
    return hallado;
}

}  // namespace

// The log line of an invoice whose run ended before filing its file, when
// that run had not written it yet.
void VelmarTxt::anotaGenerada(const std::string& nombre) {
    if (!alertaGeneracion) return;
    const LecturaTxt lectura = leeRegistroTxt(textoActual);
    if (!lectura.registro) return;
    const std::string idVenta = trim(lectura.registro->idVenta);
    auto st = data->KORVIDB().prepare("SELECT serie, folio, uuid FROM " + data->SAECTR_FAC.quoted() +
                                      " WHERE tip_doc = ? AND clv_doc = ? ORDER BY rowid DESC LIMIT 1");
    st.bind(1, letraDocumento(lectura.registro->categoria)).bind(2, idVenta);
    if (!st.step()) return;
    const std::string linea = lineaFactura("generada", st.text(0) + st.text(1), st.text(2), idVenta, nombre);
    if (!logContiene(linea)) logPrograma(linea, clock_);
}

void VelmarTxt::iniciaCiclo() {
    stopPedido_ = false;
    if (!data || !data->hasDatabase()) return;
    // An issue of an invoicing form is under way (a question of it is open):
    // this cycle waits for the next poll.
    if (issuingInProgress()) {
        if (timer && automatico()) timer(true);
        return;
    }
    for (const char* f : {"procesados", "repetidos", "ignorados", "excepciones", "txtexped"})
        fs::create_directories(carpeta(f));
    while (!pendientes.empty() && !stopPedido_ && facturacionAutomatica) {
        const std::string nombre = pendientes.front();
        const fs::path ruta = fs::path(rutaOrigen) / nombre;
        // Only a regular file is opened, and read up to the size of a record.
        std::error_code ec;
        const fs::file_status tipo = fs::symlink_status(ruta, ec);
        ReadProblem why = !fs::exists(tipo)              ? ReadProblem::Missing
                          : fs::is_symlink(tipo)         ? ReadProblem::Link
                          : !fs::is_regular_file(tipo)   ? ReadProblem::NotAFile
                                                         : ReadProblem::None;
        std::optional<std::string> leido;
        if (why == ReadProblem::None) leido = readRegularFile(ruta, kTxtSizeLimit, &why);
        if (!leido && why == ReadProblem::Missing) {  // gone: nothing to file
            pendientes.erase(pendientes.begin());
            continue;
        }
        textoActual = leido.value_or(std::string());
        if (leido && yaArchivado(nombre)) {
            pendientes.erase(pendientes.begin());
            continue;
        }
        const std::string id = leido ? idVentaTxt(textoActual) : std::string();
        bool archivado = false;
        try {
            if (!leido) {
                // A link, a pipe, a folder or a file too large for a record:
                // its note, then its name moved to excepciones, never opened.
                logExcepcionTXT(describeReadProblem(ruta, why, kTxtSizeLimit), nombre);
                if (alArchivar) alArchivar();
                moveEntryNewName(ruta, carpeta("excepciones"), nombre);
                archivado = stopPedido_ = true;
                facturacionAutomatica = false;
                desactiva();
            } else if (sinArchivar(id, nombre)) {
                anotaGenerada(nombre);
                archivaProcesado(id, nombre);
                archivado = true;
            } else if (!yaFacturada(id, textoActual)) {
                indicadores.fill(-1);
                stopPedido_ = processArchivoTXT(nombre);
                if (stopPedido_) {
                    archivado = archivado_;
                    facturacionAutomatica = false;
                    desactiva();
                } else {
                    ensureFacturaa(*data);
                    // The issue registers the id with its invoice; a step
                    // that did not is recorded here.
                    auto st = data->KORVIDB().prepare(
                        "SELECT 1 FROM \"Facturaa\" WHERE empresa = ? AND idventa = ?");
                    st.bind(1, data->claveEmpresa).bind(2, id);
                    if (!st.step())
                        insertRow(data->KORVIDB(), facturaaTable(), "Facturaa",
                                  {{"empresa", data->claveEmpresa}, {"idventa", id}});
                    archivaProcesado(id, nombre);
                    archivado = true;
                }
            } else {
                archiva("repetidos", nombre);
                archivado = true;
            }
        } catch (const std::exception& e) {
            // The file stays in the folder: it is filed by a later cycle.
            if (!stopPedido_)
                prompter_.message(kCaptionImportar,
                                  "No se pudo archivar el archivo " + nombre + ": " + e.what() +
                                      "\r\n¡Facturacion automatica detenida!",
                                  MsgIcon::Warning);
            stopPedido_ = true;
            facturacionAutomatica = false;
            desactiva();
        }
        pendientes.erase(pendientes.begin());
        if (stopPedido_ && archivado)
            prompter_.message(kCaptionImportar,
                              "¡Error en lectura de archivo " + nombre + "\r\n¡Facturacion automatica detenida!",
                              MsgIcon::Warning);
    }
    indicadores.fill(0);
    if (pendientes.empty() && !stopPedido_ && timer && automatico()) timer(true);
}

}  // namespace travesa
