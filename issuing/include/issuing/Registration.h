#pragma once
// What an issued invoice leaves in the company tables: the rows each road
// registers, the journal lines with their ledger balances, and the values
// fixed at issuing (internal id, dates). The SQL Server road's rows come
// from buildRegistration, a pure function of the loaded sale.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "cfdi/Comprobante.h"
#include "company/CompanySchema.h"
#include "core/Clock.h"
#include "core/Format.h"

namespace travesa {

class VelmarSale;

// The values fixed when a run starts.
struct IssueHeader {
    std::string office;  // sucname of the issuing office
    std::string serie;
    int64_t folio = 0;
    DateTime instant;    // the issuing instant, local time
    std::string idfact;  // internal invoice id

    // "2014-03-15T10:30:00" and "2014-03-15 10:30:00".
    std::string fecha() const;
    std::string fechaRegistro() const;
};

// The instant as yyyymmddhhnnss followed by eight digits from a
// cryptographic random source.
std::string newIdFact(const DateTime& instant);

// One journal line and the ledger balance it moves.
struct Asiento {
    std::string cuenta;
    std::string concepto;
    std::string lado;  // "D" or "H"
    Money monto;
};

struct Registration {
    struct Insert {
        std::string component;  // the data module's table ("CFD", "ERPVentas"); month tables of the invoice's month
        Row row;
    };
    std::vector<Insert> rows;
    std::vector<Asiento> asientos;
};

// A value that cannot be registered: found before sealing.
class RegistrationError : public std::invalid_argument {
public:
    RegistrationError(std::string campo, std::string valor)
        : std::invalid_argument("No se puede facturar: " + campo + " «" + valor + "» no es válido"),
          campo_(std::move(campo)), valor_(std::move(valor)) {}
    const std::string& campo() const { return campo_; }
    const std::string& valor() const { return valor_; }

private:
    std::string campo_, valor_;
};

// "--" without transferred IVA, the rate when every IVA line has the same
// one, "---" when they differ.
std::string tipoIVA(const TImpuestos& impuestos);

// The values of the rows both roads register (IVAComprobante, ERPVentas,
// CFD, Divisas, MovTos and, for a credit note, NotaC) that differ by road.
struct SaleRegister {
    std::string kind;      // ingreso, egreso or traslado: the journal lines
    std::string rfc;       // the receiver's
    std::string tipoIVA;
    Money total;
    double imp = 0;        // ERPVentas: the transferred IVA
    std::string impCfd;    // CFD: the transferred IVA as the road writes it
    bool notaCredito = false;  // ERPVentas nc, the MovTos kind, a NotaC row
    int64_t tipoCfd = 1;
    double tcambio = 1.0;  // ERPVentas
    std::string moneda;    // ERPVentas
    double ivaret = -1, isrret = -1, locret = -1, loctra = -1;  // CFD; -1 for none
    std::string ltrana, lretna;                                 // CFD
    bool contado = true;   // CFD: paid at once rather than on credit
    double tcambioDivisas = 1.0;
    int64_t monedab = 1, monedao = 2;
};
// Those rows, with the journal lines of the document.
Registration saleRegistration(const IssueHeader& header, const std::string& uuid, const SaleRegister& v);

// The rows the SQL Server road registers for an invoice (its folio log row
// and the series counter are the pipeline's). Throws RegistrationError for
// an amount or exchange rate that is not a number, or a document kind other
// than ingreso, egreso or traslado.
Registration buildRegistration(const TComprobante& comprobante, const TReceptor& receptor,
                               const IssueHeader& header, const std::string& uuid);
Registration buildRegistration(const VelmarSale& sale, const IssueHeader& header, const std::string& uuid);

}  // namespace travesa
