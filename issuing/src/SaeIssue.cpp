/*
 * Issues an invoice for a sale loaded from the SAE data, building both its CFDI text and its
 * registration rows. ventaCargada copies the loaded sale, with its detail and tax datasets, into a
 * VentaSae. issueSae checks the sale, asks for confirmation and looks up the office. It then hands
 * issueInvoice an IssueRequest whose buildCfdi and registration callbacks call textoCfdiSae and
 * buildRegistrationSae with the header the issuer supplies. buildRegistrationSae reuses
 * saleRegistration and adds a SAECTR_FAC row plus the sale's extra rows. Throughout, tax rows
 * whose monto does not parse or is negative are skipped.
 */
#include "issuing/SaeIssue.h"

#include <charconv>

#include "company/Data.h"
#include "company/ProgramSettings.h"
#include "core/Constants.h"
#include "core/Encoding.h"
#include "core/Format.h"

namespace travesa {

namespace {

// An amount of the loaded sale, as the form keeps it, at four decimals.
Money loaded(double value) { return Money::fromDouble(value).rounded(4); }

// Yields nullopt when the row's trimmed monto is not a valid amount.
std::optional<Money> montoImpuesto(const MemDataset& imp, size_t row) {
    return Money::parse(trim(imp.get(row, "monto")));
}

// Ends each Traslado element written by traslado().
const std::string kCrLf = "\r\n";

// UTF-8 runs stay; any other byte above 127 is a windows-1252 character and
// becomes its UTF-8 form, so every character is encoded exactly once.
std::string utf8UnaVez(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Finds the sequence length from the lead byte: 0xxxxxxx gives 1, 110xxxxx gives 2,
        // 1110xxxx gives 3 and 11110xxx gives 4. A continuation byte or 0xF8 and above gives 0.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // A multi-byte run that is cut off by the end of the text, or is not valid UTF-8, falls
        // back to converting just its first byte.
        if (n > 1 && (i + n > text.size() || !isValidUtf8(text.substr(i, n)))) n = 0;
        if (n == 0) {
            out += Win1252ToUtf8(text.substr(i, 1));
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

// Escapes the text for XML and then trims it, so surrounding spaces never reach an attribute
// value.
std::string enc(std::string_view text) { return trim(encodeXmlText(text)); }

// Writes one self-closing Traslado element. The values are inserted as given, so callers pass
// already formatted amounts and tax names.
std::string traslado(const std::string& importe, const std::string& tasa, const std::string& impuesto) {
    return "<cfdi:Traslado importe=\"" + importe + "\" tasa=\"" + tasa + "\" impuesto=\"" + impuesto + "\"/>" +
           kCrLf;
}

// Prints with at least one integer digit and exactly two decimals.
std::string quantity(double v) { return formatFloat("########0.00", v); }

}  // namespace

// Document type "F" becomes FacturaNormal, "D" becomes NotaCredito and anything else becomes
// Ninguna, which later makes registration throw. The USD rate is read from the settings at load
// time, not at issue time.
VentaSae ventaCargada(const FacturacionSae& sae, const TData& data) {
    VentaSae v;
    v.tipoDocumento = sae.tipoDocumento;
    v.categoria = sae.tipoDocumento == "F"   ? CategoriaSae::FacturaNormal
                  : sae.tipoDocumento == "D" ? CategoriaSae::NotaCredito
                                             : CategoriaSae::Ninguna;
    v.idVenta = sae.idVenta;
    v.encabezado = sae.encabezado;
    v.receptor = sae.receptor;
    v.subtotal = sae.subtotal;
    v.total = sae.total;
    v.totalIva = sae.totalIva;
    v.totalIeps = sae.totalIeps;
    v.detalle = data.ODBC_DETALLE;
    v.impuestos = data.ODBC_IMP;
    // Kept at four decimals, as the currency settings store it.
    v.usd = Money::fromDouble(readTiposDeCambio().compraUSD).rounded(4).toDouble();
    return v;
}

// Returns the untrimmed tasa of the last IVA row whose monto parses and is not negative, or "---"
// if there is none. Unlike tipoIVA, it does not report differing rates.
std::string tipoIvaSae(const MemDataset& imp) {
    std::string tasa = "---";
    for (size_t i = 0; i < imp.rowCount(); ++i) {
        const auto monto = montoImpuesto(imp, i);
        if (trim(imp.get(i, "impuesto")) == "IVA" && monto && *monto >= Money()) tasa = imp.get(i, "tasa");
    }
    return tasa;
}

// Ninguna maps to an empty string, which callers treat as having no document type.
std::string tipoDeComprobanteSae(CategoriaSae c) {
    switch (c) {
    case CategoriaSae::FacturaNormal:
        return "ingreso";
    case CategoriaSae::NotaCredito:
        return "egreso";
    case CategoriaSae::Ninguna:
        break;
    }
    return {};
}

// Builds the registration by reusing saleRegistration, adding SAECTR_FAC and then the extra rows.
// Only the fields set below are filled in the register.
Registration buildRegistrationSae(const VentaSae& v, const IssueHeader& h, const std::string& uuid) {
    const std::string kind = tipoDeComprobanteSae(v.categoria);
    // A sale with no category throws with an empty value, before any row is built.
    if (kind.empty()) throw RegistrationError("tipoDeComprobante", "");
    const bool nc = v.categoria == CategoriaSae::NotaCredito;
    // Total and IVA are rounded to four decimals, and their text forms show two.
    const Money total = loaded(v.total), iva = loaded(v.totalIva);
    const std::string totalText = total.format("########0.00"), ivaText = iva.format("########0.00");
    const std::string rfc = trim(v.receptor.get("RFC"));
    const std::string dia = dateValue(h.instant);
    // A rate not above 0 counts as 1, as the currency settings say.
    const double usd = v.usd > 0 ? v.usd : 1.0;

    int64_t noParc = 0;
    std::string montoTot, fecOrig, uuidOrig;
    // The payment form decides the three SAECTR_FAC payment fields. A single payment leaves noParc
    // at 0 and the texts empty. Parcialidades sets noParc to -1 and records the total and the
    // issue instant. PagoParcialidad needs a positive integer at the start of parcialidad: "3"
    // gives 3, while "0", "-2" or "x" throw. It also records the original folio fiscal.
    switch (formaPagoEfectiva(v.formaPago, v.parcialidades)) {
    case FormaPago::UnaSolaExhibicion:
        break;
    case FormaPago::Parcialidades:
        noParc = -1;
        montoTot = totalText;
        fecOrig = h.fecha();
        break;
    case FormaPago::PagoParcialidad: {
        const std::string n = trim(v.parcialidades.parcialidad);
        if (std::from_chars(n.data(), n.data() + n.size(), noParc).ec != std::errc() || noParc <= 0)
            throw RegistrationError("noParc", n);
        uuidOrig = trim(v.parcialidades.folioFiscalOrig);
        break;
    }
    }

    SaleRegister reg;
    reg.kind = kind;
    reg.rfc = rfc;
    reg.tipoIVA = tipoIvaSae(v.impuestos);
    reg.total = total;
    reg.imp = iva.toDouble();
    reg.impCfd = ivaText;
    reg.notaCredito = nc;
    // The currency is fixed at MXN whatever the sale held.
    reg.moneda = "MXN";
    // The Divisas rate is the inverse of the dollar rate: usd 20 gives 0.05.
    reg.tcambioDivisas = Money::fromDouble(1.0 / usd).rounded(4).toDouble();
    Registration r = saleRegistration(h, uuid, reg);
    // Links the issued serie and folio to the SAE document type and key, along with the payment
    // fields set above.
    r.rows.push_back({"SAECTR_FAC",
                      {{"idfac", h.idfact},
                       {"tip_doc", v.tipoDocumento},
                       {"clv_doc", v.idVenta},
                       {"serie", h.serie},
                       {"folio", h.folio},
                       {"fecha", dia},
                       {"mes", int64_t{h.instant.month}},
                       {"ano", int64_t{h.instant.year}},
                       {"noParc", noParc},
                       {"uuid", uuid},
                       {"montoTot", montoTot},
                       {"fecOrig", fecOrig},
                       {"uuidOrig", uuidOrig}}});
    // The sale's extra rows are appended unchanged, after every standard row.
    r.rows.insert(r.rows.end(), v.filasExtra.begin(), v.filasExtra.end());
    return r;
}

// Assembles the CFDI XML in order: head, issuer, receiver, concepts, taxes and closing tag. The
// encoding is normalized once at the end. Each ValoresCfdi slot is filled by index for the build
// helpers, and slots that are not set stay empty.
std::string textoCfdiSae(const TData& data, const VentaSae& v, const IssueHeader& h, const OfficeData& office,
                         const OficinaSae& o) {
    const PagoCfdi pago = pagoCfdi(v.formaPago, v.parcialidades);
    ValoresCfdi head{};
    head[1] = trim(office.seriecer);
    head[2] = enc(v.numCtaPago);
    head[3] = enc(o.pais);
    head[4] = h.fecha();
    head[5] = quantity(v.subtotal);
    head[6] = quantity(v.total);
    head[7] = trim(h.serie);
    head[8] = std::to_string(h.folio);
    head[9] = enc(v.metodoDePago);
    // Payment terms are written only for a credit sale whose terms are not blank.
    head[10] = v.credito && !trim(v.terminos).empty() ? trim(v.terminos) : std::string();
    // The discount is written only when it is present, parses and is above zero; otherwise slot 12
    // stays empty.
    if (v.encabezado.has("descuento") && !v.encabezado.get("descuento").empty()) {
        const auto d = parseDecimal(v.encabezado.get("descuento"));
        if (d && *d > 0) head[12] = quantity(*d);
    }
    head[13] = tipoDeComprobanteSae(v.categoria);
    head[14] = trim(data.emisor.nombre);
    head[15] = pago.formaDePago;
    head[18] = enc(o.muni);
    head[19] = "MXN";
    // The currency and the exchange rate "1.00" are fixed, whatever v.usd holds.
    head[20] = "1.00";
    head[21] = pago.folioFiscalOrig;
    head[22] = pago.montoFolioFiscalOrig;
    head[23] = pago.fechaFolioFiscalOrig;
    std::string text = buildComprobanteHead(head, v.pagare, trim(o.muni));

    const DatosEmisor& e = data.emisor;
    ValoresCfdi em{};
    // The issuer's real RFC: the company key writes "&" as "_".
    const std::string fields[] = {e.rfc,    e.nombre, e.calle, e.noExterior, e.noInterior, e.colonia,
                                  "",       e.localidad, e.municipio, e.estado, e.pais,
                                  o.pais,   o.local,  o.muni,  o.edo,        o.direccion,  o.noe,
                                  o.noi,    o.colonia, o.cp,   data.regimenFiscal};
    // fields fills em[1] to em[21] in order. The empty entry lands in slot 7, which is then
    // overwritten with the trimmed postal code without XML escaping.
    for (size_t i = 0; i < std::size(fields); ++i) em[i + 1] = enc(fields[i]);
    em[7] = trim(e.codigoPostal);
    text += buildEmisor(em);

    ValoresCfdi rc{};
    const char* keys[] = {"RFC", "RAZON", "CALLE", "NEXT", "NINT", "COL", "CP", "LOCALIDAD", "MUNI", "EDO", "PAIS"};
    for (size_t i = 0; i < std::size(keys); ++i) rc[i + 1] = enc(v.receptor.get(keys[i]));
    // The receiver RFC XAXX010101000 gets buildReceptorMinimo; any other RFC gets the full
    // receptor.
    text += rc[1] == "XAXX010101000" ? buildReceptorMinimo(rc) : buildReceptor(rc);

    text += buildConceptosSAE(v.detalle);

    // Transfer lines: a tax with one rate carries the header's total, a tax
    // with several rates gives each line its own amount.
    const MemDataset& imp = v.impuestos;
    // Counts the rows of a tax whose monto parses and is not negative. It counts rows, not
    // distinct rates, so two rows with the same rate give 2.
    auto rates = [&](const char* tax) {
        int n = 0;
        for (size_t i = 0; i < imp.rowCount(); ++i) {
            const auto m = Money::parse(trim(imp.get(i, "monto")));
            n += trim(imp.get(i, "impuesto")) == tax && m && *m >= Money();
        }
        return n;
    };
    // When a tax has at most one row, its single Traslado carries the header total instead of the
    // row amount.
    const bool ivaUnica = rates("IVA") <= 1, iepsUnica = rates("IEPS") <= 1;
    std::string lineas;
    for (size_t i = 0; i < imp.rowCount(); ++i) {
        const auto monto = Money::parse(trim(imp.get(i, "monto")));
        if (!monto || *monto < Money()) continue;
        const std::string impuesto = trim(imp.get(i, "impuesto"));
        const auto tasaNum = parseDecimal(imp.get(i, "tasa"));
        // Prints the rate without trailing zeros, so 0.160000 gives "0.16". A rate that does not
        // parse is kept as trimmed text.
        const std::string tasa = tasaNum ? formatFloat("########0.##", *tasaNum) : trim(imp.get(i, "tasa"));
        if (impuesto == "IVA")
            lineas += traslado(ivaUnica ? quantity(v.totalIva) : monto->format("########0.00"), tasa, impuesto);
        else if (impuesto == "IEPS" && v.totalIeps > 0)
            lineas += traslado(iepsUnica ? quantity(v.totalIeps) : monto->format("########0.00"), tasa, impuesto);
    }
    ValoresCfdi ix{};
    // Both total slots get IVA plus IEPS at two decimals: 16 and 8 give "24.00".
    ix[1] = ix[2] = (Money::fromDouble(v.totalIva) + Money::fromDouble(v.totalIeps)).rounded(4).format("########0.00");
    ix[3] = lineas;
    text += buildImpuestosSAE(ix);
    text += "</cfdi:Comprobante>";
    return utf8UnaVez(text);
}

namespace {

// Matches the office name case-insensitively, preferring a match with the exact case, and keeps
// only one row. The address comes from DirSuc under the name found and stays empty if that table
// has no row. Returns nullopt when no office matches.
std::optional<OficinaSae> oficinaSae(TData& data, const std::string& sucursal) {
    Database& db = data.KORVIDB();
    auto st = db.prepare("SELECT sucname, pais, local, muni, edo FROM " + data.Sucursales.quoted() +
                         " WHERE sucname = ? COLLATE NOCASE ORDER BY sucname = ? DESC LIMIT 1");
    st.bind(1, sucursal).bind(2, sucursal);
    if (!st.step()) return std::nullopt;
    OficinaSae o;
    o.sucname = st.text(0);
    o.pais = st.text(1);
    o.local = st.text(2);
    o.muni = st.text(3);
    o.edo = st.text(4);
    auto dir = db.prepare("SELECT direccion, noe, noi, colonia, cp FROM " + data.DirSuc.quoted() +
                          " WHERE sucname = ?");
    dir.bind(1, o.sucname);
    if (dir.step()) {
        o.direccion = dir.text(0);
        o.noe = dir.text(1);
        o.noi = dir.text(2);
        o.colonia = dir.text(3);
        o.cp = dir.text(4);
    }
    return o;
}

}  // namespace

// Runs its checks in order: issuing already in progress, missing detail lines, missing serie item
// or office, user confirmation, office lookup, then receiver country. Only then does it build the
// request.
IssueResult issueSae(TData& data, const VentaSae& v, IssueServices& s) {
    IssueResult result;
    // Returns an empty result, with no message, while another issue is in progress.
    if (issuingInProgress()) return result;
    Prompter& p = s.prompter;
    const std::string titulo = TituloSistema;
    auto incompletos = [&] {
        result.failure = kMsgDatosIncompletos;
        p.message(titulo + "Error de extracción de datos ODBC", kMsgDatosIncompletos, MsgIcon::Warning);
        return result;
    };
    // A sale whose lines are gone (or were never loaded) is never issued.
    if (v.detalle.rowCount() == 0) return incompletos();
    // A missing serie item or office returns an empty result without any message.
    if (trim(v.serieItem).empty() || trim(v.sucursal).empty()) return result;
    // Read before the confirmation, but only acted on after the office lookup. So a missing office
    // is reported first.
    const bool sinPais = trim(v.receptor.get("PAIS")).empty();
    if (p.ask(titulo + " Facturación", kMsgConfirmaFactura, MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes)
        return result;
    std::optional<OficinaSae> oficina;
    // A database error during the lookup is shown to the user and stored as the failure.
    try {
        oficina = oficinaSae(data, trim(v.sucursal));
    } catch (const std::exception& e) {
        result.failure = e.what();
        p.message(titulo + " Facturación", e.what(), MsgIcon::Warning);
        return result;
    }
    if (!oficina) {
        result.failure = kMsgSinSucursal;
        p.message(titulo + " Sucursal/Matriz", kMsgSinSucursal, MsgIcon::Warning);
        // Also shows the data-incomplete warning and replaces kMsgSinSucursal as the stored
        // failure; the lambda's return value is discarded.
        if (sinPais) incompletos();
        return result;
    }
    if (sinPais) return incompletos();

    IssueRequest r;
    r.road = StampRoad::Sae;
    r.office = oficina->sucname;
    r.serie = trim(seriesFromItem(v.serieItem));
    r.tipoDeComprobante = tipoDeComprobanteSae(v.categoria);
    r.ticket = readTicketSettings();
    r.ticketDatos.total = formatFloat("###,###,##0.00", v.total);
    r.ticketDatos.moneda = "MXN Peso Mexicano";
    r.enviarCorreo = v.enviarCorreo;
    r.sealFailure = kMsgErrorKey;
    r.selloCorto = kMsgNoSeFirmo;
    // The office is copied into the callback, while data and v are captured by reference. The
    // callback is therefore only usable while this call's arguments are alive.
    const OficinaSae o = *oficina;
    r.buildCfdi = [&data, &v, o](const IssueHeader& h, const OfficeData& office) {
        return textoCfdiSae(data, v, h, office, o);
    };
    r.registration = [&v](const IssueHeader& h, const std::string& uuid) { return buildRegistrationSae(v, h, uuid); };
    return issueInvoice(data, r, s);
}

}  // namespace travesa
