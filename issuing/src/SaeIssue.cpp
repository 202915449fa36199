#include "issuing/SaeIssue.h"

#include <charconv>

#include "core/Encoding.h"
#include "issuing/Booking.h"

namespace travesa {

namespace {

// An amount of the loaded sale, as the form keeps it, at four decimals.
Money loaded(double value) { return Money::fromDouble(value).rounded(4); }

std::optional<Money> montoImpuesto(const MemDataset& imp, size_t row) {
    return Money::parse(trim(imp.get(row, "monto")));
}

}  // namespace

std::string tipoIvaSae(const MemDataset& imp) {
    std::string tasa = "---";
    for (size_t i = 0; i < imp.rowCount(); ++i) {
        const auto monto = montoImpuesto(imp, i);
        if (trim(imp.get(i, "impuesto")) == "IVA" && monto && *monto >= Money()) tasa = imp.get(i, "tasa");
    }
    return tasa;
}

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

Registration buildRegistrationSae(const VentaSae& v, const IssueHeader& h, const std::string& uuid) {
    const std::string kind = tipoDeComprobanteSae(v.categoria);
    if (kind.empty()) throw RegistrationError("tipoDeComprobante", "");
    const bool nc = v.categoria == CategoriaSae::NotaCredito;
    const Money total = loaded(v.total), iva = loaded(v.totalIva);
    const std::string totalText = total.format("########0.00"), ivaText = iva.format("########0.00");
    const std::string rfc = trim(v.receptor.get("RFC"));
    const std::string folioText = std::to_string(h.folio);
    const std::string concepto = "Documento " + h.serie + folioText + " Expedido a " + rfc;
    const std::string dia = dateValue(h.instant);
    // A rate not above 0 counts as 1, as the currency settings say.
    const double usd = v.usd > 0 ? v.usd : 1.0;

    int64_t noParc = 0;
    std::string montoTot, fecOrig, uuidOrig;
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

    Registration r;
    r.rows.push_back({"IVAComprobante", {{"idfac", h.idfact}, {"UUID", uuid}, {"tipoIVA", tipoIvaSae(v.impuestos)}}});
    r.rows.push_back({"ERPVentas",
                      {{"sucname", h.office},
                       {"idfact", h.idfact},
                       {"dia", int64_t{h.instant.day}},
                       {"serie", h.serie},
                       {"folio", folioText},
                       {"fecha", h.fechaRegistro()},
                       {"rfc_fac", rfc},
                       {"total", total.toDouble()},
                       {"imp", iva.toDouble()},
                       {"state", int64_t{1}},
                       {"femision", dia},
                       {"nc", int64_t{nc ? 1 : 0}},
                       {"tcambio", 1.0},
                       {"moneda", "MXN"},
                       {"mes", int64_t{h.instant.month}},
                       {"ano", int64_t{h.instant.year}},
                       {"fpago", dia},
                       {"tipo", int64_t{1}},
                       {"cxc", int64_t{1}},
                       {"pagada", int64_t{0}},
                       {"ivaex", int64_t{0}},
                       {"uuid", uuid}}});
    r.rows.push_back({"CFD",
                      {{"sucname", h.office},
                       {"idfact", h.idfact},
                       {"dia", int64_t{h.instant.day}},
                       {"serie", h.serie},
                       {"folio", h.folio},
                       {"fecha", h.fechaRegistro()},
                       {"rfc_fac", rfc},
                       {"total", totalText},
                       {"imp", ivaText},
                       {"state", int64_t{1}},
                       {"tipo", int64_t{1}},
                       {"ivaret", -1.0},
                       {"isrret", -1.0},
                       {"locret", -1.0},
                       {"lretna", ""},
                       {"loctra", -1.0},
                       {"ltrana", ""},
                       {"ivaex", int64_t{1}},
                       {"pagada", int64_t{1}},
                       {"credito", int64_t{0}}}});
    r.rows.push_back({"Divisas",
                      {{"sucname", h.office},
                       {"serie", h.serie},
                       {"folio", h.folio},
                       {"tcambio", Money::fromDouble(1.0 / usd).rounded(4).toDouble()},
                       {"monedab", int64_t{1}},
                       {"monedao", int64_t{2}}}});
    r.rows.push_back({"MovTos",
                      {{"sucname", h.office},
                       {"fecha", dia},
                       {"tipo", std::string(nc ? "NC" : "V")},
                       {"concep", concepto},
                       {"monto", total.toDouble()},
                       {"cancel", int64_t{0}}}});
    if (nc) r.rows.push_back({"NotaC", {{"sucname", h.office}, {"serie", h.serie}, {"folio", h.folio}}});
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
    r.asientos = asientosDocumento(kind, concepto, total);
    return r;
}

}  // namespace travesa
