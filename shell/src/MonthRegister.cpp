#include "shell/MonthRegister.h"


#include "company/CompanySchema.h"
#include "core/Constants.h"
#include "core/Encoding.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "core/StringCopyWarnings.h"

namespace travesa::shell {

namespace {

struct Booking {
    const char* tipo;
    const char* cuenta1;
    const char* lado1;
    const char* cuenta2;
    const char* lado2;
};

// The reverse of the issuing entries, by kind of document.
Booking bookingFor(bool creditNote, bool credito) {
    if (!creditNote) return credito ? Booking{"VC", "2000000002", "D", "4000000001", "H"}
                                    : Booking{"V", "2000000001", "D", "1000000001", "H"};
    return credito ? Booking{"NCC", "2000000002", "H", "4000000001", "D"}
                   : Booking{"NC", "2000000001", "H", "1000000001", "D"};
}

}  // namespace

Money storedAmount(std::string_view text) {
    std::string clean;
    for (char c : text)
        if (c != '$' && c != ',' && c != ' ') clean += c;
    return Money::parse(clean).value_or(Money());
}

namespace {
constexpr Money kNoneMark = Money::fromRaw(-10000);
}

Money noneAsZero(Money m) { return m == kNoneMark ? Money() : m; }

std::string registerIva(std::string_view imp) {
    // Only a text with a minus sign can be the mark; the rest skip the parse.
    if (imp.find('-') != std::string_view::npos && storedAmount(imp) == kNoneMark) return "0.00";
    return std::string(imp);
}

std::vector<RegisterRow> loadRegister(TData& data, int month, int year) {
    std::vector<RegisterRow> rows;
    const TableRef reg = data.monthTable("CFD", month, year);
    Database& db = data.KORVIDB();
    if (!db.tableExists(reg.name)) return rows;
    Statement q = db.prepare("SELECT rfc_fac, serie, folio, fecha, total, imp, state, idfact FROM " + reg.quoted() +
                             " ORDER BY serie, folio");
    while (q.step())
        rows.push_back({q.text(6), q.text(7), q.text(0), q.text(1) + "->" + q.text(2), q.text(3),
                        storedAmount(q.text(4)).format(), storedAmount(registerIva(q.text(5))).format()});
    return rows;
}

CancelResult cancelaFactura(TData& data, const Clock& clock, int month, int year, std::string_view idfact) {
    CancelResult result;
    const TableRef reg = data.monthTable("CFD", month, year);
    Database& db = data.KORVIDB();
    if (!db.tableExists(reg.name)) return result;
    const std::string key = trim(idfact);

    Transaction tx(db, Transaction::Immediate);
    Statement q = db.prepare("SELECT rfc_fac, coalesce(serie, ''), folio, total, sucname, credito, state FROM " +
                             reg.quoted() + " WHERE upper(idfact) = upper(?) LIMIT 1");
    q.bind(1, key);
    if (!q.step() || q.integer(6) != 1) return result;
    const std::string rfc = q.text(0), serie = q.text(1), folio = q.text(2), sucursal = q.text(4);
    const Money total = storedAmount(q.text(3));
    const bool credito = q.integer(5) == 1;

    Statement nc = db.prepare("SELECT 1 FROM " + data.table("NotaC").quoted() +
                              " WHERE coalesce(serie, '') = ? AND folio = ? LIMIT 1");
    nc.bind(1, serie).bind(2, q.integer(2));
    const bool creditNote = nc.step();

    db.exec("UPDATE " + reg.quoted() + " SET state = 0 WHERE upper(idfact) = upper(?)", {key});
    db.exec("UPDATE " + data.table("CFD_Reports").quoted() + " SET state = 0 WHERE upper(idfact) = upper(?)", {key});

    const Booking b = bookingFor(creditNote, credito);
    const std::string concepto = "Cancelación del Documento " + serie + folio + " Expedido a " + rfc;
    const TableRef movtos = data.table("MovTos");
    insertRow(db, *movtos.def, movtos.name,
              {{"sucname", sucursal}, {"fecha", dateValue(clock.localNow())}, {"tipo", std::string(b.tipo)},
               {"concep", concepto}, {"monto", total.toDouble()}, {"cancel", int64_t{1}}});
    registraPoliza(data, clock, b.cuenta1, concepto, b.lado1, total);
    registraPoliza(data, clock, b.cuenta2, concepto, b.lado2, total);
    actualizaCuenta(data, b.cuenta1, b.lado1, total);
    actualizaCuenta(data, b.cuenta2, b.lado2, total);
    tx.commit();

    result.cancelled = true;
    result.openPortal = !creditNote && credito;
    return result;
}

void registraPoliza(TData& data, const Clock& clock, const std::string& cuenta, const std::string& concepto,
                    const std::string& lado, Money monto) {
    const std::string side = asciiUpper(lado);
    if (side != "D" && side != "H") return;
    const TableRef ld = data.table("LD");
    insertRow(data.KORVIDB(), *ld.def, ld.name,
              {{"fecha", dateValue(clock.localNow())}, {"cuenta", cuenta}, {"concepto", concepto},
               {"debe", side == "D" ? monto.toDouble() : 0.0}, {"haber", side == "H" ? monto.toDouble() : 0.0}});
}

void actualizaCuenta(TData& data, const std::string& cuenta, const std::string& lado, Money monto) {
    const std::string side = asciiUpper(lado);
    const TableRef lm = data.table("LM");
    Database& db = data.KORVIDB();
    Statement q = db.prepare("SELECT rowid, debe, haber FROM " + lm.quoted() + " WHERE upper(cuentas) = upper(?) LIMIT 1");
    q.bind(1, cuenta);
    if (!q.step()) return;
    const int64_t rowid = q.integer(0);
    Money debe = Money::fromDouble(q.real(1)), haber = Money::fromDouble(q.real(2));
    if (side == "D") debe += monto;
    else if (side == "H") haber += monto;
    db.exec("UPDATE " + lm.quoted() + " SET debe = ?, haber = ?, saldos = ? WHERE rowid = ?",
            {debe.toDouble(), haber.toDouble(), (debe - haber).toDouble(), rowid});
}

CancelResult requestCancel(TData& data, Prompter& prompter, const Clock& clock, int month, int year,
                           const std::string& serieFolio, const std::string& idfact) {
    if (!data.gate(Permiso::cancel)) return {};
    TRAVESA_STRING_COPY_WARNINGS_OFF
    if (prompter.ask(std::string(TituloSistema) + kCancelCaptionSuffix,
                     "¿Desea cancelar la factura " + serieFolio + " ?") != MsgResult::Yes)
        return {};
    TRAVESA_STRING_COPY_WARNINGS_ON
    return cancelaFactura(data, clock, month, year, idfact);
}

std::filesystem::path ivaIniPath(std::string_view key) {
    return programFolder() / "db" / (std::string(key) + "IVA.ini");
}

void actualizaIvaIni(std::string_view key, const Clock& clock) {
    if (clock.localNow() < DateTime{2010, 1, 1}) return;
    IniFile ini(ivaIniPath(key));
    if (!ini.fileExists()) return;
    const std::string tasa = ini.readString("IVA", "tasa");
    if (tasa == "10") ini.writeString("IVA", "tasa", "11");
    else if (tasa == "15") ini.writeString("IVA", "tasa", "16");
}

}  // namespace travesa::shell
