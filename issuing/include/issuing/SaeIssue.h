#pragma once
// The SAE road's part of an issue: the CFDI text assembled by the SAE text
// builders, and the rows it registers (with its sae_ctr row, so that a sale
// issued once is recognised when it is loaded again), handed to the shared
// pipeline.
#include <string>
#include <vector>

#include "core/Odbc.h"
#include "issuing/FacturacionSae.h"
#include "issuing/Parcialidades.h"
#include "issuing/Pipeline.h"
#include "issuing/Registration.h"
#include "issuing/SaeText.h"

namespace travesa {

// One record of the SAE invoicing form's values when "Facturar" is clicked.
struct VentaSae {
    CategoriaSae categoria = CategoriaSae::Ninguna;
    std::string tipoDocumento;  // "F" or "D"
    std::string idVenta;        // the SAE document, trimmed
    std::string serieItem;      // the chosen series item "A->15"; "" when none
    std::string sucursal;       // the chosen office
    std::string numCtaPago;     // Edit5
    std::string metodoDePago;   // ComboBox4
    std::string terminos;       // Edit3
    bool credito = false;       // "Factura a Crédito"
    FormaPago formaPago = FormaPago::UnaSolaExhibicion;
    DatosParcialidades parcialidades;
    DatosPagare pagare;
    bool enviarCorreo = false;  // "Enviar por email"
    std::string correo;         // the receiver's address
    std::string nombreReceptor; // Edit1
    // The loaded sale.
    ListaValores encabezado, receptor;
    double subtotal = 0, total = 0, totalIva = 0, totalIeps = 0;
    MemDataset detalle{{}}, impuestos{{}};  // ODBC_DETALLE, ODBC_IMP
    double usd = 1.0;  // [DivisasCompra] USD of divisas.ini
    // Rows of the caller registered with the document, in the same
    // transaction (the TXT drop folder's record of the sale id).
    std::vector<Registration::Insert> filasExtra;
};

// The sale loaded by the form's engine, with the lines and taxes of the data
// module and the purchase rate of the dollar; the form adds its controls'
// values.
VentaSae ventaCargada(const FacturacionSae& sae, const TData& data);

// The `tasa` text of the last IVA row whose amount is 0 or more; "---" when
// there is none.
std::string tipoIvaSae(const MemDataset& impuestos);

// "ingreso" for an invoice, "egreso" for a credit note, "" otherwise.
std::string tipoDeComprobanteSae(CategoriaSae categoria);

// The rows the SAE road registers for a UUID (its folio log row and the
// series counter are the pipeline's), with the document's journal lines.
// sae_ctr gets noParc 0 for a single payment, -1 for the parent of an
// instalment plan (with its total and date) and the instalment number for
// one instalment (with the original UUID).
Registration buildRegistrationSae(const VentaSae& venta, const IssueHeader& header, const std::string& uuid);

// Messages of the SAE road's issue.
inline constexpr const char* kMsgConfirmaFactura = "Está apunto de facturar,¿Desea generar la factura?";
inline constexpr const char* kMsgSinSucursal =
    "Debe registrar una matriz o sucursal para poder emitir Comprobantes Fiscales Digitales.";
inline constexpr const char* kMsgDatosIncompletos =
    "Datos incompletos o faltantes, revice sus consultas SQL y lea el manual";
inline constexpr const char* kMsgErrorKey =
    "Se genero un error al abrir la key, verifíque que la contraseña sea correcta";
inline constexpr const char* kMsgNoSeFirmo =
    "No se pudo firmar, espere unos minutos y vuelva intentar, si continua el problema cierre la aplicación";

// The issuing office as the SAE text needs it, beside the pipeline's row.
struct OficinaSae {
    std::string sucname, pais, local, muni, edo;
    std::string direccion, noe, noi, colonia, cp;  // "" when it has no address
};

// The unsealed CFDI text of the sale for the run's header and office: the
// builders' fragments joined, the transfer lines (with one rate per tax the
// header's total, with several each its own amount), the closing tag.
// Throws SaeNumberError for a line amount that is no number.
std::string textoCfdiSae(const TData& data, const VentaSae& venta, const IssueHeader& header,
                         const OfficeData& office, const OficinaSae& oficina);

// The whole "Facturar" of the SAE road for one record of the form's values:
// the checks, the confirmation, then the shared pipeline. A run already
// going on makes it do nothing. Never throws for an outside fault.
IssueResult issueSae(TData& data, const VentaSae& venta, IssueServices& services);

}  // namespace travesa
