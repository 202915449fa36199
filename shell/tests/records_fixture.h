#pragma once
// An open company with issued documents for the register, browser and report
// tests: its tables in a temporary program folder, documents written into
// the month registers and the report table as the issuing roads write them,
// a scripted prompter and a clock on the day the company was opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/FileIO.h"
#include "support/CompanyFixture.h"
#include "table_rows.h"

namespace travesa::test {

// One issued document; the defaults are a valid cash invoice in pesos.
struct IssuedRow {
    std::string office = "MATRIZ";
    std::string serie = "A";
    int64_t folio = 1;
    std::string idfact;  // "" gives "ID-<serie><folio>"
    std::string rfc = "XAXX010101000";
    std::string total = "1160.00", imp = "160.00";
    int64_t state = 1, ivaex = 1, tipo = 1, pagada = 0, credito = 0;
    double ivaret = -1, isrret = -1, locret = -1, loctra = -1;
    std::string lretna, ltrana;
    std::string uuid;
    std::string fecha = "2026-03-15";
    bool creditNote = false;  // listed in dbnotac
    std::string ivaType = "16";
};

class RecordsTest : public OpenCompanyTest {
protected:
    int month = 0, year = 0;  // of the day the company was opened

    // The company is opened today so the forms, which read the system
    // clock, see the same month.
    static DateTime openedOn() {
        DateTime t = defaultClock().localNow();
        t.hour = 12, t.minute = 0, t.second = 0;
        return t;
    }

    void SetUp() override {
        clock.set(openedOn());
        const DateTime today = clock.localNow();
        month = today.month;
        year = today.year;
        OpenCompanyTest::SetUp();
        if (HasFatalFailure()) return;
        data->emisor.rfc = kRfc;
    }

    void addOffice(const std::string& name) {
        insertRow(db(), *data->Sucursales.def, data->Sucursales.name,
                  {{"sucname", name}, {"sucalias", name}, {"tipo", std::string("1")},
                   {"muni", "MONTERREY"}, {"edo", "NUEVO LEON"}, {"pais", "MEXICO"},
                   {"cadu", "2031-06-15"}, {"seriecer", "00001000000100000001"},
                   {"sello", "a.key"}, {"certi", "a.cer"}, {"pass", "x"}});
    }

    // Writes the document into the register of a month (made when missing),
    // the report table and, for a credit note, the credit-note list.
    void addDoc(IssuedRow d, int m = 0, int y = 0) {
        if (!m) m = month, y = year;
        if (d.idfact.empty()) d.idfact = "ID-" + d.serie + std::to_string(d.folio);
        ensureMonthTables(db(), kRfc, m, y);
        const TableRef reg = data->monthTable("CFD", m, y);
        auto opt = [](double v) { return DbValue(v); };
        Row row{{"sucname", d.office}, {"idfact", d.idfact}, {"folio", d.folio},
                {"fecha", d.fecha}, {"rfc_fac", d.rfc}, {"total", d.total}, {"imp", d.imp},
                {"state", d.state}, {"ivaex", d.ivaex}, {"ivaret", opt(d.ivaret)},
                {"isrret", opt(d.isrret)}, {"lretna", d.lretna}, {"locret", opt(d.locret)},
                {"ltrana", d.ltrana}, {"loctra", opt(d.loctra)}, {"tipo", d.tipo},
                {"dia", int64_t{15}}, {"pagada", d.pagada}, {"credito", d.credito}};
        if (!d.serie.empty()) row.push_back({"serie", d.serie});
        insertRow(db(), *reg.def, reg.name, row);
        const double rate = d.lretna.empty() ? 1.0 : std::stod(d.lretna);
        Row rep{{"sucname", d.office}, {"idfact", d.idfact}, {"folio", std::to_string(d.folio)},
                {"fecha", d.fecha}, {"rfc_fac", d.rfc}, {"total", std::stod(d.total)},
                {"imp", reportIva(d.imp)}, {"state", d.state}, {"ivaex", d.ivaex},
                {"tipo", d.tipo}, {"femision", d.fecha}, {"nc", int64_t{d.creditNote}},
                {"tcambio", rate}, {"moneda", d.ltrana.empty() ? "MXN" : d.ltrana},
                {"dia", int64_t{15}}, {"mes", int64_t{m}}, {"ano", int64_t{y}},
                {"cxc", d.credito}, {"pagada", d.pagada}, {"fpago", d.fecha}};
        if (!d.serie.empty()) rep.push_back({"serie", d.serie});
        if (!d.uuid.empty()) rep.push_back({"uuid", d.uuid});
        insertRow(db(), *data->ERPVentas.def, data->ERPVentas.name, rep);
        if (d.creditNote) {
            Row nc{{"sucname", d.office}, {"folio", d.folio}};
            if (!d.serie.empty()) nc.push_back({"serie", d.serie});
            insertRow(db(), *data->NotaC.def, data->NotaC.name, nc);
        }
        if (!d.ivaType.empty())
            insertRow(db(), *data->IVAComprobante.def, data->IVAComprobante.name,
                  {{"idfac", d.idfact}, {"UUID", d.uuid.empty() ? "-" : d.uuid}, {"tipoIVA", d.ivaType}});
    }

    // The report table holds the IVA sum itself; only the register marks an
    // invoice without IVA as -1 (the SQL Server road).
    static double reportIva(const std::string& imp) {
        const double v = std::stod(imp);
        return v == -1 ? 0 : v;
    }

    void addClient(const std::string& rfc, const std::string& razon) {
        insertRow(db(), *data->Clientes.def, data->Clientes.name,
                  {{"rfc", rfc}, {"razon", razon}, {"pais", "MEXICO"}});
    }

    // A file under the program folder with the given content.
    std::filesystem::path put(const std::string& rel, const std::string& content = "x") {
        const std::filesystem::path p = home / rel;
        std::filesystem::create_directories(p.parent_path());
        writeFileAtomic(p, content);
        return p;
    }

    // Every row of a table as text, in table order.
    std::vector<std::vector<std::string>> dump(const std::string& table) { return tableRows(db(), table); }
};

}  // namespace travesa::test
