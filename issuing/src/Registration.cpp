/*
 * Turns an issued invoice into a Registration, which is a list of named table rows plus ledger
 * entries (asientos). buildRegistration reads the comprobante's type, total, taxes, exchange rate
 * and payment terms into a SaleRegister. saleRegistration then combines that register with the
 * IssueHeader (office, serie, folio, instant, idfact) and the UUID to write rows for
 * IVAComprobante, ERPVentas, CFD, Divisas and MovTos, plus NotaC for credit notes. An amount that
 * does not parse raises RegistrationError naming its field. The header's date helpers and
 * newIdFact build the timestamp text used in the rows and in the invoice id.
 */
#include "issuing/Registration.h"

#include <openssl/rand.h>

#include <cstdio>

#include "core/Encoding.h"
#include "issuing/Booking.h"
#include "issuing/VelmarSale.h"

namespace travesa {

namespace {

// Zero-pads to at least two digits: 7 gives "07" and 12 gives "12". A wider value such as 123 is
// kept whole, because the 8-byte buffer fits it.
std::string two(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

// Writes the unpadded year, then two-digit month and day, then the separator, then HH:MM:SS. For
// example, hour 9, minute 7 and second 0 become "09:07:00".
std::string dateTimeText(const DateTime& d, char sep) {
    return std::to_string(d.year) + "-" + two(d.month) + "-" + two(d.day) + sep + two(d.hour) + ":" +
           two(d.minute) + ":" + two(d.second);
}

// Parses the trimmed text. On failure it throws RegistrationError with the field name and the
// untrimmed text, so an unreadable amount never becomes zero silently.
Money money(const std::string& campo, const std::string& text) {
    auto m = Money::parse(trim(text));
    if (!m) throw RegistrationError(campo, text);
    return *m;
}

// A sum that is zero is registered as -1.
double orMinusOne(Money sum) { return sum == Money() ? -1.0 : sum.toDouble(); }

}  // namespace

// fecha joins date and time with 'T', which is the form the CFDI head takes in textoCfdiSae.
// fechaRegistro uses a space, for the registry rows.
std::string IssueHeader::fecha() const { return dateTimeText(instant, 'T'); }
std::string IssueHeader::fechaRegistro() const { return dateTimeText(instant, ' '); }

// The id is the year digits followed by two digits each for month, day, hour, minute and second,
// then 8 random decimal digits. Each random digit is one byte taken mod 10. If OpenSSL cannot
// supply the bytes, the function throws instead of returning an id.
std::string newIdFact(const DateTime& d) {
    std::string id = std::to_string(d.year) + two(d.month) + two(d.day) + two(d.hour) + two(d.minute) +
                     two(d.second);
    unsigned char bytes[8];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("No hay fuente aleatoria");
    for (unsigned char b : bytes) id += static_cast<char>('0' + b % 10);
    return id;
}

// Returns the IVA rate shared by all IVA transfers. It returns "---" as soon as two IVA transfers
// have different rates, and "--" when there is no IVA transfer. Other taxes are ignored.
std::string tipoIVA(const TImpuestos& impuestos) {
    std::string tasa;
    bool any = false;
    for (const TTraslado& t : impuestos.getTraslados()) {
        if (t.getImpuesto() != "IVA") continue;
        if (!any) {
            tasa = t.getTasa();
            any = true;
        } else if (t.getTasa() != tasa) {
            return "---";
        }
    }
    return any ? tasa : "--";
}

Registration buildRegistration(const TComprobante& c, const TReceptor& receptor, const IssueHeader& h,
                               const std::string& uuid) {
    // Maps the document type to tipo 1, 2 or 3. Any other value, including empty, throws before
    // any amount is read.
    const std::string kind = c.getTipoDeComprobante();
    int tipo = 0;
    if (kind == "ingreso") tipo = 1;
    else if (kind == "egreso") tipo = 2;
    else if (kind == "traslado") tipo = 3;
    else throw RegistrationError("tipoDeComprobante", kind);

    const Money total = money("total", c.getTotal()).rounded(4);
    Money ivaTrasladado, ivaRetenido, isrRetenido;
    // Sums every IVA transfer. The loop below sums IVA and ISR withholdings separately. Any
    // importe that fails to parse aborts the whole registration.
    for (const TTraslado& t : c.getImpuestos().getTraslados())
        if (t.getImpuesto() == "IVA") ivaTrasladado += money("importe", t.getImporte());
    for (const TRetencion& r : c.getImpuestos().getRetenciones()) {
        if (r.getImpuesto() == "IVA") ivaRetenido += money("importe", r.getImporte());
        if (r.getImpuesto() == "ISR") isrRetenido += money("importe", r.getImporte());
    }
    double tcambio = 1.0;
    // A blank TipoCambio leaves the rate at 1.0.
    if (!trim(c.getTipoCambio()).empty()) tcambio = money("TipoCambio", c.getTipoCambio()).toDouble();
    const std::string& moneda = c.getMoneda();
    // Absent local taxes are registered as -1, not 0. Only an empty string counts as absent here;
    // text made only of spaces is passed to money().
    const double locret = c.getTotalRetencionesLocales().empty()
                              ? -1.0
                              : money("TotalRetencionesLocales", c.getTotalRetencionesLocales()).toDouble();
    const double loctra = c.getTotalTrasladosLocales().empty()
                              ? -1.0
                              : money("TotalTrasladosLocales", c.getTotalTrasladosLocales()).toDouble();
    // impCfd stays "0.00" when there is no TotalImpuestosTrasladados. Otherwise it is the
    // transferred IVA rounded to four decimals and printed with two. When that IVA sums to zero, a
    // fixed raw amount is printed instead.
    std::string impCfd = "0.00";
    if (!c.getTotalImpuestosTrasladados().empty())
        impCfd = ivaTrasladado == Money() ? Money::fromRaw(-10000).format("########0.00")
                                          : ivaTrasladado.rounded(4).format("########0.00");
    // A sale counts as cash only when it has no payment conditions and its payment method does not
    // contain "Parcialidades". The CFD row's pagada and credito flags come from this value.
    const bool contado =
        c.getCondicionesDePago().empty() && c.getMetodoDePago().find("Parcialidades") == std::string::npos;
    // Sets the currency codes for the Divisas row: USD gives 2/1, EUR gives 3/1, and any other
    // currency gives 1/2.
    int64_t monedab = 1, monedao = 2;
    if (moneda == "USD") monedab = 2, monedao = 1;
    else if (moneda == "EUR") monedab = 3, monedao = 1;

    SaleRegister v;
    v.kind = kind;
    v.rfc = receptor.getRfc();
    v.tipoIVA = tipoIVA(c.getImpuestos());
    v.total = total;
    v.imp = ivaTrasladado.rounded(4).toDouble();
    v.impCfd = impCfd;
    // A traslado moves no money: it is no credit note.
    v.notaCredito = tipo == 2;
    v.tipoCfd = tipo;
    v.tcambio = tcambio;
    v.moneda = moneda;
    v.ivaret = orMinusOne(ivaRetenido);
    v.isrret = orMinusOne(isrRetenido);
    v.locret = locret;
    v.loctra = loctra;
    // ltrana and lretna carry the currency code and the untrimmed TipoCambio text into the CFD
    // row.
    v.ltrana = moneda;
    v.lretna = c.getTipoCambio();
    v.contado = contado;
    v.tcambioDivisas = tcambio;
    v.monedab = monedab;
    v.monedao = monedao;
    return saleRegistration(h, uuid, v);
}

// Writes the rows in a fixed order, and every row after IVAComprobante repeats the office.
// concepto is shared by MovTos and the ledger entries. For example, serie "A", folio 12 and rfc R
// give "Documento A12 Expedido a R".
Registration saleRegistration(const IssueHeader& h, const std::string& uuid, const SaleRegister& v) {
    const std::string fechaDia = dateValue(h.instant);
    const std::string folioText = std::to_string(h.folio);
    const std::string concepto = "Documento " + h.serie + folioText + " Expedido a " + v.rfc;
    Registration r;
    // Links the invoice id to its UUID and IVA rate type.
    r.rows.push_back({"IVAComprobante", {{"idfac", h.idfact}, {"UUID", uuid}, {"tipoIVA", v.tipoIVA}}});
    // ERPVentas stores amounts as doubles. femision and fpago both get the issue day. state, tipo
    // and cxc are fixed at 1, pagada at 0.
    r.rows.push_back({"ERPVentas",
                      {{"sucname", h.office},
                       {"idfact", h.idfact},
                       {"serie", h.serie},
                       {"folio", folioText},
                       {"fecha", h.fechaRegistro()},
                       {"rfc_fac", v.rfc},
                       {"total", v.total.toDouble()},
                       {"imp", v.imp},
                       {"state", int64_t{1}},
                       {"femision", fechaDia},
                       {"nc", int64_t{v.notaCredito ? 1 : 0}},
                       {"tcambio", v.tcambio},
                       {"moneda", v.moneda},
                       {"dia", int64_t{h.instant.day}},
                       {"mes", int64_t{h.instant.month}},
                       {"ano", int64_t{h.instant.year}},
                       {"fpago", fechaDia},
                       {"tipo", int64_t{1}},
                       {"cxc", int64_t{1}},
                       {"pagada", int64_t{0}},
                       {"ivaex", int64_t{0}},
                       {"uuid", uuid}}});
    // CFD stores total and imp as two-decimal text and the folio as a number. pagada and credito
    // are always opposite values, taken from contado.
    r.rows.push_back({"CFD",
                      {{"sucname", h.office},
                       {"idfact", h.idfact},
                       {"dia", int64_t{h.instant.day}},
                       {"serie", h.serie},
                       {"folio", h.folio},
                       {"fecha", h.fechaRegistro()},
                       {"rfc_fac", v.rfc},
                       {"total", v.total.format("########0.00")},
                       {"imp", v.impCfd},
                       {"state", int64_t{1}},
                       {"tipo", v.tipoCfd},
                       {"ivaret", v.ivaret},
                       {"isrret", v.isrret},
                       {"locret", v.locret},
                       {"loctra", v.loctra},
                       {"ltrana", v.ltrana},
                       {"lretna", v.lretna},
                       {"ivaex", int64_t{1}},
                       {"pagada", int64_t{v.contado ? 1 : 0}},
                       {"credito", int64_t{v.contado ? 0 : 1}}}});
    // The Divisas row records the exchange rate and the currency pair for this serie and folio.
    r.rows.push_back({"Divisas",
                      {{"sucname", h.office},
                       {"serie", h.serie},
                       {"folio", h.folio},
                       {"tcambio", v.tcambioDivisas},
                       {"monedab", v.monedab},
                       {"monedao", v.monedao}}});
    // The movement type is "NC" for a credit note and "V" otherwise, and the amount is the full
    // total.
    r.rows.push_back({"MovTos",
                      {{"sucname", h.office},
                       {"fecha", fechaDia},
                       {"tipo", std::string(v.notaCredito ? "NC" : "V")},
                       {"concep", concepto},
                       {"monto", v.total.toDouble()},
                       {"cancel", int64_t{0}}}});
    // The NotaC row is added only for credit notes, after all the other rows.
    if (v.notaCredito) r.rows.push_back({"NotaC", {{"sucname", h.office}, {"serie", h.serie}, {"folio", h.folio}}});
    // The ledger entries use the same kind, concepto and total as the rows.
    r.asientos = asientosDocumento(v.kind, concepto, v.total);
    return r;
}

// Unpacks the sale's comprobante and receptor and delegates to the overload above.
Registration buildRegistration(const VelmarSale& sale, const IssueHeader& header, const std::string& uuid) {
    return buildRegistration(sale.comprobante, sale.receptor, header, uuid);
}

}  // namespace travesa
