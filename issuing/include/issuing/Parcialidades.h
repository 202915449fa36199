#pragma once
// How an invoice is paid: in one payment, in instalments, or as one
// instalment of an earlier invoice. The instalment dialog collects the data;
// these functions decide what its texts mean.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace travesa {

// The date an instalment dialog starts with and falls back to.
inline constexpr const char* kFechaParcialidadInicial = "2012-02-02T12:00:00";

// Whether the original date "yyyy-mm-ddThh:nn:ss" passes the dialog's check:
// 19 characters, the separators in place, and every part that reads as a
// number within its range (year 2012..2030, day up to 31 in any month). A
// part that is not a number does not fail by itself.
bool fechaParcialidadValida(std::string_view fecha);

// A number field's text "above 0" (not "0", not junk, not negative).
bool numeroPositivo(std::string_view text);

// An amount as typed, without "$" and ",".
std::string montoSinFormato(std::string_view text);

// The dialog's texts as the invoicing form reads them (each trimmed).
struct DatosParcialidades {
    std::string totalParcialidades = "0";  // JvEdit1
    std::string parcialidad = "0";         // JvEdit2
    std::string de = "0";                  // JvEdit3
    std::string montoOriginal = "0";       // JvEdit4
    std::string folioFiscalOrig;           // Edit2
    std::string fechaOriginal;             // Edit1
};

enum class FormaPago { UnaSolaExhibicion, Parcialidades, PagoParcialidad };

// The payment form actually used: a choice whose numbers are not above 0
// falls back to a single payment.
FormaPago formaPagoEfectiva(FormaPago elegida, const DatosParcialidades& d);

// The CFDI's formaDePago text and the original-invoice attributes.
struct PagoCfdi {
    std::string formaDePago;
    std::string folioFiscalOrig, montoFolioFiscalOrig, fechaFolioFiscalOrig, serieFolioFiscalOrig;
};
PagoCfdi pagoCfdi(FormaPago elegida, const DatosParcialidades& d);

// A stored original date ("yyyy-mm-ddThh:nn:ss", or with a blank for the
// "T", as ERP tables give it) in the dialog's form; nullopt when it is no
// valid date and time.
std::optional<std::string> fechaOriginalParaDialogo(std::string_view fecOrig);

// The parent invoices of the company's instalment store, for the dialog to
// list: their UUIDs in the store's order; none when the store cannot be read.
std::vector<std::string> padresConParcialidades(const std::string& claveEmpresa,
                                                const std::filesystem::path& carpetaEmpresa);

// What the dialog proposes for an instalment of a stored parent invoice.
struct PropuestaParcialidad {
    std::string folioFiscalOrig;  // the parent's UUID as stored
    std::string de;               // its number of instalments
    std::string montoOriginal;    // its total
    std::string fechaOriginal;    // its date
    std::string parcialidad;      // its stored instalments plus one; "1" when they cannot be read
};
// nullopt when the parent cannot be read or is not stored.
std::optional<PropuestaParcialidad> propuestaParcialidad(const std::string& claveEmpresa,
                                                         const std::filesystem::path& carpetaEmpresa,
                                                         const std::string& uuid);

}  // namespace travesa
