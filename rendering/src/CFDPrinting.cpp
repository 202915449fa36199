#include "rendering/CFDPrinting.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "cfdi/CFDReader.h"
#include "company/ProgramSettings.h"
#include "core/AmountInWords.h"
#include "core/Encoding.h"
#include "core/Format.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "core/StringCopyWarnings.h"
#include "kodrix.h"

namespace travesa {

namespace {

constexpr std::string_view kAddenda = "cfdi:Addenda|korvi2010:InfoAddons|korvi2010:facturaKorvi|korvi2010:";
constexpr const char* kReprint =
    "Verifique que el ticket este completo y bien impreso, ¿Desea imprimirlo nuevamente?";
constexpr const char* kTfd = "Complemento|tfd:TimbreFiscalDigital|";

std::string addenda(std::string_view rest) { return std::string(kAddenda) + std::string(rest); }

Money money(const std::string& text) {
    if (auto m = Money::parse(trim(text))) return *m;
    throw TicketError("El importe \"" + text + "\" no es un número.");
}

std::string fmt(const std::string& text, std::string_view pattern) { return money(text).format(pattern); }

std::string joined(const TCFDReader& r, const std::string& base, std::initializer_list<const char*> fields) {
    std::string out;
    bool first = true;
    for (const char* f : fields) {
        if (!first) out += ' ';
        out += r.ValueByPath(base + f);
        first = false;
    }
    return out;
}

std::string addressLine1(const TCFDReader& r, const std::string& base) {
    return joined(r, base, {"calle", "noExterior", "noInterior", "colonia", "codigoPostal"});
}
std::string addressLine2(const TCFDReader& r, const std::string& base) {
    return joined(r, base, {"localidad", "municipio", "estado", "pais"});
}

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Inserts `piece` at 1-based `pos` of `line` (blanks added when the line is
// shorter) and cuts the line to 50 characters.
void insertAt(std::string& line, std::string_view piece, int pos) {
    if (pos < 1) pos = 1;
    const size_t at = static_cast<size_t>(pos - 1);
    if (line.size() < at) line.resize(at, ' ');
    line.insert(at, piece);
    if (line.size() > 50) line.resize(50);
}

struct TotalRow {
    std::string label, value;
};

// The total rows from "Sub-Total:" to the services; the TOTAL row is the
// caller's.
TRAVESA_STRING_COPY_WARNINGS_OFF
std::vector<TotalRow> totalRows(const TCFDReader& r) {
    std::vector<TotalRow> rows;
    const std::string subTotal = r.ValueByPath("subTotal");
    rows.push_back({"Sub-Total:", subTotal});
    const std::string descuento = r.ValueByPath("descuento");
    if (!descuento.empty()) rows.push_back({"Descuento :", "$" + fmt(descuento, "#####0.00#")});
    std::string ivaTrasladado = "0";
    for (int i = 1; i <= r.TrasladoCount(); ++i) {
        const std::string impuesto = r.TrasladoAttr(i, "impuesto");
        if (impuesto == "IEPS") continue;
        const std::string importe = r.TrasladoAttr(i, "importe");
        if (impuesto == "IVA") ivaTrasladado = importe;
        rows.push_back({impuesto + " " + r.TrasladoAttr(i, "tasa") + "%:", "$" + fmt(importe, "#####0.00#")});
    }
    for (int i = 1; i <= r.ImpLocalCount(); ++i) {
        const std::string nombre = r.TrasladoLocalAttr(i, "ImpLocTrasladado");
        if (nombre.empty()) continue;
        rows.push_back({nombre + " " + r.TrasladoLocalAttr(i, "TasadeTraslado") + " %:",
                        "$" + fmt(r.TrasladoLocalAttr(i, "Importe"), "#####0.00#")});
    }
    for (int i = 1; i <= r.RetencionCount(); ++i) {
        const std::string impuesto = r.RetencionAttr(i, "impuesto");
        const std::string importe = r.RetencionAttr(i, "importe");
        const std::string pct = TCFDPrinting::porcentajeRetencion(impuesto, importe, subTotal, ivaTrasladado);
        const std::string tasa = r.RetencionAttr(i, "tasa");
        rows.push_back({"RET. " + impuesto + " " + tasa + pct + "%:", "$" + fmt(importe, "#####0.00#")});
    }
    for (int i = 1; i <= r.ImpLocalCount(); ++i) {
        const std::string nombre = r.RetencionLocalAttr(i, "ImpLocRetenido");
        if (nombre.empty()) continue;
        rows.push_back({nombre + " " + r.RetencionLocalAttr(i, "TasadeRetencion") + " %:",
                        "$" + fmt(r.RetencionLocalAttr(i, "Importe"), "#####0.00#")});
    }
    const std::string servicios = r.AttrByNsPath(addenda("services|monto"));
    if (!servicios.empty()) rows.push_back({"Servicios:", "$" + fmt(servicios, "#####0.00#")});
    return rows;
}
TRAVESA_STRING_COPY_WARNINGS_ON

}  // namespace

// ---- the port ----

std::filesystem::path ticketPortDevice(const std::string& port) {
    const std::string name = trim(port);
    if (!name.empty() && name.front() == '/') return name;
    const IniFile ini(printersFilePath());
    const std::string mapped = ini.readString("Ports", name);
    if (!mapped.empty()) {
        if (mapped.front() == '/') return mapped;
        throw TicketError("El puerto " + name + " de printers.ini no es una ruta: " + mapped);
    }
    const std::string upper = asciiUpper(name);
    if (upper.size() == 4 && upper.compare(0, 3, "LPT") == 0 && upper[3] >= '1' && upper[3] <= '3')
        return "/dev/lp" + std::string(1, static_cast<char>(upper[3] - 1));
    if (upper.size() == 4 && upper.compare(0, 3, "COM") == 0 && upper[3] >= '1' && upper[3] <= '4')
        return "/dev/ttyS" + std::string(1, static_cast<char>(upper[3] - 1));
    throw TicketError("No se conoce el puerto de la impresora de tickets: " + name);
}

std::string ticketPortReason(int err) {
    switch (err) {
        case ENOENT:
            return "no existe el dispositivo ni la carpeta que lo contiene (revise que la impresora esté "
                   "conectada y encendida)";
        case ENOTDIR: return "una parte de la ruta no es una carpeta";
        case EACCES:
        case EPERM:
            return "permiso denegado (el usuario necesita permiso de escritura en el dispositivo: el grupo lp "
                   "para las impresoras, dialout para los puertos serie)";
        case EISDIR: return "es una carpeta, no un dispositivo ni un archivo";
        case EBUSY: return "el dispositivo está ocupado por otro programa";
        case ENXIO:
        case ENODEV:
            return "no hay ningún dispositivo conectado en esa dirección (revise que la impresora esté "
                   "conectada y encendida)";
        case EROFS: return "el sistema de archivos es de solo lectura";
        case ENOSPC: return "no queda espacio en el disco";
        case EIO: return "error de entrada/salida con la impresora";
        default: return "error del sistema " + std::to_string(err) + " (" + std::strerror(err) + ")";
    }
}

// The open port: every write goes out at once, and the port is closed on
// every path.
struct TCFDPrinting::Output {
    int fd = -1;
    std::filesystem::path device;
    std::string shown;  // the port as messages name it: its name and, when mapped, its device

    explicit Output(const std::string& port) : device(ticketPortDevice(port)) {
        const std::string name = trim(port);
        shown = name == device.string() ? name : name + " (" + device.string() + ")";
        int err = 0;
        for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
            if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            fd = ::open(device.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
            err = errno;
        }
        if (fd < 0) throw TicketError("No se pudo abrir el puerto " + shown + ": " + ticketPortReason(err));
    }
    ~Output() {
        if (fd >= 0) ::close(fd);
    }
    void write(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                throw TicketError("Error al escribir en " + shown + ": " + ticketPortReason(errno));
            }
            bytes.remove_prefix(static_cast<size_t>(n));
        }
    }
    // A line of UTF-8 text as windows-1252, with its line feed.
    void line(std::string_view utf8) { write(Utf8ToWin1252(utf8) + "\n"); }
    void close() {
        const int f = fd;
        fd = -1;
        if (::close(f) != 0) throw TicketError("Error al cerrar " + shown + ": " + ticketPortReason(errno));
    }
};

TCFDPrinting::BarcodeMaker TCFDPrinting::generaKodrix = [](const char* xml, int32_t w, int32_t h) {
    return GeneraKodrix(xml, w, h);
};

TCFDPrinting::TCFDPrinting(uint8_t mode, std::string port, XmlDocument& doc, std::filesystem::path xmlPath,
                           Prompter& prompter)
    : mode_(mode), port_(std::move(port)), doc_(doc), xmlPath_(std::move(xmlPath)), prompter_(prompter) {
    const PrinterSettings s = readPrinters();
    lineAdvance_ = s.interlineado;
    barcodeWidth_ = s.ancho;
    barcodeHeight_ = s.alto;
}

TCFDPrinting::~TCFDPrinting() = default;

void TCFDPrinting::setDatosFactura(const std::array<std::string, 6>& labels,
                                   const std::array<std::string, 6>& values, std::string totalShown,
                                   std::string currencyChoice) {
    labels_ = labels;
    values_ = values;
    totalShown_ = std::move(totalShown);
    currencyChoice_ = std::move(currencyChoice);
}

void TCFDPrinting::printTicket() {
    for (;;) {
        if (mode_ != 0)
            printTicketEscPos();
        else
            printTicketDriver();
        if (prompter_.ask("Imprimiendo", kReprint, MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes)
            return;
    }
}

// ---- ESC/POS ----

std::string TCFDPrinting::writeLineaConcepto(std::string_view quantity, std::string_view description,
                                             std::string_view price, std::string_view amount) {
    const int priceAt = 31 - static_cast<int>(price.size());
    // The description may run up to one blank before the price.
    const size_t room = priceAt > 8 ? static_cast<size_t>(priceAt - 8) : 1;
    std::string first(description.substr(0, std::min(room, description.size())));
    std::string_view rest = description.substr(first.size());
    if (!rest.empty()) {
        // Break at the last blank that leaves a word whole, when there is one.
        const auto blank = first.rfind(' ');
        if (blank != std::string::npos && blank > 0 && rest.front() != ' ') {
            rest = description.substr(blank + 1);
            first.resize(blank);
        }
    }
    std::string line(40, ' ');
    insertAt(line, quantity, 1);
    insertAt(line, first, 7);
    insertAt(line, price, priceAt);
    insertAt(line, amount, 41 - static_cast<int>(amount.size()));
    std::string out = trim(line);
    // The rest of a long description, from column 7, 34 characters a line.
    while (!rest.empty()) {
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        if (rest.empty()) break;
        size_t take = std::min<size_t>(34, rest.size());
        if (take < rest.size()) {
            const auto blank = rest.substr(0, take + 1).rfind(' ');
            if (blank != std::string_view::npos && blank > 0) take = blank;
        }
        out += "\n      " + rtrim(std::string(rest.substr(0, take)));
        rest.remove_prefix(take);
    }
    return out;
}

std::string TCFDPrinting::writeLineaTotal(std::string_view label, std::string_view value) {
    std::string line(40, ' ');
    const int at = 21 - static_cast<int>(label.size());
    insertAt(line, label, at < 1 ? 1 : at);
    insertAt(line, value, 41 - static_cast<int>(value.size()));
    return rtrim(line);
}

std::string TCFDPrinting::porcentajeRetencion(std::string_view impuesto, std::string_view importe,
                                              std::string_view subTotal, std::string_view ivaTrasladado) {
    const Money amount = money(std::string(importe));
    const Money sub = money(std::string(subTotal));
    if (sub.raw() == 0) return {};
    long long p = std::llround(100.0 * amount.toDouble() / sub.toDouble() * 10000.0);
    const bool iva = impuesto == "IVA";
    if (iva) {
        if (p >= 106600 && p <= 107000) p = 106667;
        if (p >= 73300 && p <= 74000) p = 73333;
        const auto transfer = Money::parse(trim(ivaTrasladado));
        if (transfer && *transfer == amount) p = 1000000;
    }
    const Money pct = Money::fromRaw(p);
    if (p >= 1000000) {
        std::string s = pct.toString(4);
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
        return s;
    }
    return pct.format(iva ? "##0.0000" : "##0.00");
}

void TCFDPrinting::printTicketEscPos() {
    TCFDReader r(xmlPath_, doc_);
    Output out(port_);
    const std::string eq(40, '=');
    auto raw = [&](std::string_view bytes) { out.write(bytes); };
    auto line = [&](const std::string& text) { out.line(text); };

    raw("\x1b@");
    // ESC @ leaves the printer on its factory table (PC437); the text below
    // is windows-1252, so select that table (ESC t 16) or "Ñ" prints as "╤".
    raw("\x1bt\x10");
    raw("\x1b" "a\x01");
    raw("\x1b!\x11");
    line("Factura");
    line("");
    raw(std::string_view("\x1b" "a\x00", 3));
    raw(std::string_view("\x1b!\x00", 3));
    raw("\x1b!\x01");
    line(eq);
    for (size_t k = 0; k < 6; ++k)
        if (!labels_[k].empty() && !values_[k].empty()) {
            line(labels_[k] + ":");
            line(values_[k]);
        }
    line(eq);
    line("");
    line(r.ValueByPath("Emisor|nombre"));
    line(r.ValueByPath("Emisor|rfc"));
    raw("\x1b!\x01");
    line(addressLine1(r, "Emisor|DomicilioFiscal|"));
    line(trim(addressLine2(r, "Emisor|DomicilioFiscal|")));
    line("Expedido en:");
    line(trim(addressLine1(r, "Emisor|ExpedidoEn|")));
    line(trim(addressLine2(r, "Emisor|ExpedidoEn|")));
    line(eq);
    line(r.ValueByPath("Receptor|nombre"));
    line(r.ValueByPath("Receptor|rfc"));
    raw("\x1b!\x01");
    line(trim(addressLine1(r, "Receptor|Domicilio|")));
    line(trim(addressLine2(r, "Receptor|Domicilio|")));
    line(eq);
    line("Folio Fiscal:");
    line(r.AttrByNsPath(std::string(kTfd) + "UUID"));
    line("No. de Serie del Certificado del SAT:");
    line(r.AttrByNsPath(std::string(kTfd) + "noCertificadoSAT"));
    line("Fecha y hora de la certificación:");
    line(r.AttrByNsPath(std::string(kTfd) + "FechaTimbrado"));
    line(eq);
    raw(std::string_view("\x1b!\x00", 3));
    line("FOLIO:" + r.ValueByPath("serie") + r.ValueByPath("folio"));
    line("No.Cert:" + r.ValueByPath("noCertificado"));
    raw(std::string_view("\x1b" "a\x00", 3));
    line("Fecha:" + r.ValueByPath("fecha"));
    raw(std::string_view("\x1b" "a\x00", 3));
    raw("\x1b!\x01");
    line(eq);
    line("Cant  Descripcion       Precio   importe");
    line(eq);
    for (int i = 1; i <= r.ConceptCount(); ++i) {
        TRAVESA_STRING_COPY_WARNINGS_OFF
        const std::string row = writeLineaConcepto(
            Utf8ToWin1252(fmt(r.ConceptAttr(i, "cantidad"), "#0.00#")),
            Utf8ToWin1252(r.ConceptAttr(i, "descripcion")),
            "$" + fmt(r.ConceptAttr(i, "valorUnitario"), "####0.00"),
            "$" + fmt(r.ConceptAttr(i, "importe"), "#####0.00"));
        TRAVESA_STRING_COPY_WARNINGS_ON
        raw(row + "\n");
        const std::string aduana = r.AduanaAttr(i, "aduana");
        if (!aduana.empty()) {
            line("   Aduana:" + aduana);
            line("Pedimento:" + r.AduanaAttr(i, "numero"));
            line("    Fecha:" + r.AduanaAttr(i, "fecha"));
        }
    }
    line(eq);
    const std::string moneda = r.ValueByNsPath(addenda("moneda"));
    for (const TotalRow& t : totalRows(r))
        raw(writeLineaTotal(Utf8ToWin1252(t.label), Utf8ToWin1252(t.value)) + "\n");
    raw(writeLineaTotal(Utf8ToWin1252("TOTAL " + moneda + ":"), Utf8ToWin1252(totalShown_)) + "\n");
    line(eq);
    line("Forma de pago: " + r.ValueByPath("formaDePago"));
    line(eq);

    const std::string total = r.ValueByPath("total");
    const std::string code = currencyChoice_.substr(0, currencyChoice_.find(' '));
    if (code == "MXN" || code == "USD" || code == "EUR") {
        const Money amount = money(total).rounded(2);
        std::string words;
        try {
            words = getCantidadConLetra(kWordsSpanish, kWordsMasculine, amount, code == "MXN" ? "PESOS" : "",
                                        CentsRule::RoundHalfUp);
        } catch (const AmountInWordsError&) {
            out.close();  // the pass ends here, silently
            return;
        }
        line(trim(words + " " + moneda + " " + code));
    }
    if (r.ValueByNsPath(addenda("viewCoins")) == "TRUE") {
        const std::string tCambio = r.ValueByNsPath(addenda("tCambio"));
        if (!tCambio.empty() && (moneda == "USD" || moneda == "EUR")) {
            const double rate = money(tCambio).toDouble();
            line("Total en MXN $ " + formatFloat("########0.00", money(total).toDouble() * rate));
            line("1" + moneda + " = " + formatFloat("########0.000000", rate) + " MXN");
        }
    }
    raw("\x1b" "d\x02");
    raw("\x1b!\x01");
    line(eq);
    line("ESTE DOCUMENTO ES UNA REPRESENTACION IMPRESA DE UN CFDI");
    line(eq);
    line("Sello del CFDI:");
    line(eq);
    line(r.AttrByNsPath(std::string(kTfd) + "selloCFD"));
    line(eq);
    line("Sello del SAT:");
    line(eq);
    line(r.AttrByNsPath(std::string(kTfd) + "selloSAT"));
    line(eq);
    line("Cadena Original del Complemento de certificación del SAT:");
    line(eq);
    line(r.CadenaOriginal);
    line(eq);
    raw("\x1b" "a\x01");
    raw("\x1b!\x11");
    line("***GRACIAS POR SU COMPRA***");
    raw(std::string_view("\x1dVB\x00", 4));
    raw(std::string_view("\x1bp\x00\x3c\x78", 5));
    out.close();
}

// ---- the driver ticket ----

void TCFDPrinting::pageBreak(TicketCanvas& canvas, int& y, int height) {
    if (y > 1 && y + height > canvas.pageHeight()) {
        canvas.newPage();
        y = 1;
    }
}

void TCFDPrinting::printTextoAjustado(TicketCanvas& canvas, int& y, const std::string& text) {
    if (text.empty()) return;
    const std::u32string chars = utf8ToUtf32(text);
    const int width = canvas.pageWidth();
    std::u32string piece;
    auto draw = [&] {
        pageBreak(canvas, y, lineAdvance_);
        canvas.textOut(0, y, utf32ToUtf8(piece));
        y += lineAdvance_;
    };
    for (char32_t c : chars) {
        std::u32string next = piece + c;
        if (!piece.empty() && canvas.textWidth(utf32ToUtf8(next)) > width) {
            draw();
            piece.assign(1, c);
        } else {
            piece = std::move(next);
        }
    }
    draw();
}

void TCFDPrinting::printLineaConcepto(TicketCanvas& canvas, int& y, const std::string& quantity,
                                      const std::string& description, const std::string& price,
                                      const std::string& amount) {
    pageBreak(canvas, y, lineAdvance_);
    canvas.textOut(0, y, quantity);
    canvas.textOut(70, y, description);
    canvas.textOut(325 - canvas.textWidth(price), y, price);
    canvas.textOut(425 - canvas.textWidth(amount), y, amount);
    y += lineAdvance_;
}

void TCFDPrinting::printLineaTotal(TicketCanvas& canvas, int& y, const std::string& label,
                                   const std::string& value) {
    pageBreak(canvas, y, lineAdvance_);
    canvas.textOut(100 - canvas.textWidth(label), y, label);
    canvas.textOut(200 - canvas.textWidth(value), y, value);
    y += lineAdvance_;
}

void TCFDPrinting::printTicketDriver() {
    TCFDReader r(xmlPath_, doc_);
    if (!canvasFactory) throw TicketError("No hay una impresora configurada para imprimir tickets.");
    const std::filesystem::path bitmap = programPath("Kodrix.bmp");
    std::error_code ec;
    std::filesystem::remove(bitmap, ec);
    if (generaKodrix(xmlPath_.c_str(), barcodeWidth_, barcodeHeight_) != KODRIX_OK ||
        !std::filesystem::exists(bitmap))
        throw TicketError("No se pudo generar el código de barras del ticket.");

    std::unique_ptr<TicketCanvas> canvas = canvasFactory();
    canvas->beginDoc();
    try {
        int y = 1;
        TicketCanvas& c = *canvas;
        auto text = [&](const std::string& s) { printTextoAjustado(c, y, s); };
        const std::string eq30(30, '='), eq33(33, '=');
        text(eq33);
        text("FACTURA");
        text(eq33);
        for (size_t k = 0; k < 6; ++k)
            if (!labels_[k].empty() && !values_[k].empty()) {
                text(labels_[k] + ":\n");
                text(values_[k] + "\n");
            }
        text(std::string(32, '=') + "\n");
        text(r.ValueByPath("Emisor|nombre"));
        text(r.ValueByPath("Emisor|rfc"));
        text(addressLine1(r, "Emisor|DomicilioFiscal|"));
        text(trim(addressLine2(r, "Emisor|DomicilioFiscal|")));
        text("Expedido en:");
        text(trim(addressLine1(r, "Emisor|ExpedidoEn|")));
        text(trim(addressLine2(r, "Emisor|ExpedidoEn|")));
        text(eq33);
        text(r.ValueByPath("Receptor|nombre"));
        text(r.ValueByPath("Receptor|rfc"));
        text(trim(addressLine1(r, "Receptor|Domicilio|")));
        text(trim(addressLine2(r, "Receptor|Domicilio|")));
        text(eq30);
        text("Folio Fiscal:");
        text(r.AttrByNsPath(std::string(kTfd) + "UUID"));
        text("No. de Serie del Certificado del SAT:");
        text(r.AttrByNsPath(std::string(kTfd) + "noCertificadoSAT"));
        text("Fecha y hora de la certificación:");
        text(r.AttrByNsPath(std::string(kTfd) + "FechaTimbrado"));
        text(eq30);
        text("FOLIO:" + r.ValueByPath("serie") + r.ValueByPath("folio"));
        text("No.Cert:" + r.ValueByPath("noCertificado"));
        text("Fecha:" + r.ValueByPath("fecha"));
        text(eq30);
        text("Cant    Descripcion              Precio       Imp");
        text(eq30);
        for (int i = 1; i <= r.ConceptCount(); ++i) {
            TRAVESA_STRING_COPY_WARNINGS_OFF
            printLineaConcepto(c, y, fmt(r.ConceptAttr(i, "cantidad"), "#0.00#"), r.ConceptAttr(i, "descripcion"),
                               "$" + fmt(r.ConceptAttr(i, "valorUnitario"), "####0.00"),
                               "$" + fmt(r.ConceptAttr(i, "importe"), "#####0.00"));
            TRAVESA_STRING_COPY_WARNINGS_ON
            const std::string aduana = r.AduanaAttr(i, "aduana");
            if (!aduana.empty()) {
                text("   Aduana:" + aduana);
                text("Pedimento:" + r.AduanaAttr(i, "numero"));
                text("    Fecha:" + r.AduanaAttr(i, "fecha"));
            }
        }
        text(eq30);
        for (const TotalRow& t : totalRows(r)) printLineaTotal(c, y, t.label, t.value);
        printLineaTotal(c, y, "TOTAL " + r.ValueByNsPath(addenda("moneda")) + ":", r.ValueByPath("total"));
        text(eq30);
        text("Forma de pago: " + r.ValueByPath("formaDePago"));
        text(eq30);
        text("ESTE DOCUMENTO ES UNA REPRESENTACION IMPRESA DE UN CFDI");
        text(eq30);
        text("Sello del CFDI:");
        text(eq30);
        text(r.AttrByNsPath(std::string(kTfd) + "selloCFD"));
        text(eq30);
        text("Sello del SAT:");
        text(eq30);
        text(r.AttrByNsPath(std::string(kTfd) + "selloSAT"));
        text(eq30);
        text("Cadena Original del Complemento de certificación del SAT:");
        text(eq30);
        text(r.CadenaOriginal);
        text(eq30);
        text("GRACIAS POR SU COMPRA");
        text(eq30);
        text(std::string(30, ' '));
        text(std::string(30, ' '));
        pageBreak(c, y, 1 + barcodeHeight_);
        c.drawBitmap(0, y + 1, bitmap);
        c.endDoc();
    } catch (...) {
        canvas->abortDoc();
        throw;
    }
}

}  // namespace travesa
