#include "support/ErpFixture.h"

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>

#include "core/FileIO.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "core/StringCopyWarnings.h"

namespace fs = std::filesystem;

namespace travesa::test {

namespace {

const char* const kDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// The process's ODBC configuration folder, made once and removed at exit.
const fs::path& odbcFolder() {
    static fs::path folder;
    static std::once_flag once;
    std::call_once(once, [] {
        if (!fs::exists(kDriver))
            throw std::runtime_error(std::string("The sqliteodbc driver is missing: ") + kDriver +
                                     " (package libsqliteodbc)");
        std::string templ = (fs::temp_directory_path() / "travesa-odbc-XXXXXX").string();
        if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        folder = templ;
        {
            std::ofstream inst(folder / "odbcinst.ini");
            inst << "[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=" << kDriver
                 << "\nSetup=" << kDriver << "\nThreading=2\n";
        }
        {
            std::ofstream dsn(folder / "odbc.ini");
            dsn << "[" << ErpFixture::kDsn << "]\nDescription=Travesa test ERP\nDriver=SQLite3\n"
                << "Database=" << (folder / "erp.db").string()
                << "\nTimeout=2000\nNoWCHAR=1\nLongNames=0\nBigInt=0\n";
        }
        setenv("ODBCSYSINI", folder.c_str(), 1);
        setenv("ODBCINI", (folder / "odbc.ini").c_str(), 1);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(folder, ec);
        });
    });
    return folder;
}

struct Db {
    sqlite3* h = nullptr;
    explicit Db(const fs::path& p) {
        if (sqlite3_open(p.c_str(), &h) != SQLITE_OK) throw std::runtime_error("cannot open ERP file");
    }
    ~Db() { sqlite3_close(h); }
    void exec(const std::string& sql, const std::vector<std::string>& values = {}) const {
        if (values.empty()) {
            char* err = nullptr;
            if (sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
                std::string m = err ? err : "?";
                sqlite3_free(err);
                throw std::runtime_error("ERP fixture: " + m + " in " + sql);
            }
            return;
        }
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("ERP fixture: ") + sqlite3_errmsg(h));
        for (size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(st, static_cast<int>(i + 1), values[i].data(),
                              static_cast<int>(values[i].size()), SQLITE_TRANSIENT);
        int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            throw std::runtime_error(std::string("ERP fixture: ") + sqlite3_errmsg(h));
    }
};

const char* const kRows = R"SQL(
INSERT INTO Cliente VALUES ('AAA010101AAA', 'Ñandú & Hijos "El Güero" S.A. de C.V.',
  'compras@nandu.example', 'Av. Niños Héroes', '12', NULL, 'Centro', 'Monterrey', NULL,
  'Monterrey', 'Nuevo León', 'México', '64000');
INSERT INTO Cliente VALUES ('XAXX010101000', 'Público en general', NULL, 'N/A', 'N/A', NULL,
  'N/A', 'N/A', NULL, 'N/A', 'N/A', 'México', '00000');
INSERT INTO Cliente VALUES ('BBB020202BBB', 'O''Brien Imports Inc.', 'ap@obrien.example',
  '5th Ave', '1', '2', 'Midtown', 'New York', NULL, 'New York', 'NY', 'USA', '10001');

INSERT INTO Venta VALUES ('1', 'ingreso', 'AAA010101AAA', 'Pago en una sola exhibición', NULL,
  1000.0, 0.0, NULL, NULL, 'MXN', 1160.0, 'Transferencia', '1234', NULL, '160.00', NULL, NULL, NULL);
INSERT INTO VentaDetalle VALUES ('1', 1, 'A1', 2.0, 'pieza', 'SKU-1', 'Tornillo "3/8" & tuerca', 250.0, 500.0);
INSERT INTO VentaDetalle VALUES ('1', 2, 'A2', 1.0, 'servicio', NULL, 'Instalación en Año Nuevo', 500.0, 500.0);
INSERT INTO Aduana VALUES ('A1', '10 47 3807 8003832', '2013-03-01', 'Nuevo Laredo');
INSERT INTO Predial VALUES ('A2', '0123-456');
INSERT INTO VentaImpuesto VALUES ('1', 1, '1', 'IVA', 16.0, 160.0);
INSERT INTO CampoAdicional VALUES ('1', 1, 'Pedido', 'PO-77 & <urgente>');
INSERT INTO CampoAdicional VALUES ('1', 2, 'Vendedor', NULL);
INSERT INTO Leyenda VALUES ('1', 1, 'Gracias por su compra');
INSERT INTO Etiqueta VALUES ('1', 1, 'Frágil');
INSERT INTO Firma VALUES ('1', 1, 'Autorizó', 'Peña & Sáenz', 'Gerente', 'Ventas');
INSERT INTO Imagen VALUES ('1', 1, 'logos/sello.png');
INSERT INTO Desglose VALUES ('1', 2, '100.00', 'Flete');
INSERT INTO Extra VALUES ('1', 'MIL CIENTO SESENTA PESOS 00/100 M.N.', 'Factura');

INSERT INTO Venta VALUES ('2', 'ingreso', 'AAA010101AAA', 'Primera fila', NULL, 100.0, 0.0, NULL,
  NULL, 'MXN', 116.0, 'Efectivo', NULL, NULL, '16.00', NULL, NULL, NULL);
INSERT INTO Venta VALUES ('2', 'ingreso', 'AAA010101AAA', 'Una sola exhibición', NULL, 100.0, 0.0,
  NULL, NULL, 'MXN', 116.0, 'Efectivo', NULL, NULL, '16.00', NULL, NULL, NULL);
INSERT INTO VentaDetalle VALUES ('2', 1, 'A3', 1.0, 'pieza', NULL, 'Producto', 100.0, 100.0);
INSERT INTO VentaImpuesto VALUES ('2', 1, '1', 'IVA', 16.0, 16.0);

INSERT INTO Venta VALUES ('3', 'ingreso', 'AAA010101AAA', 'Una sola exhibición', NULL, 1000.0, 0.0,
  NULL, NULL, 'MXN', 1156.0, 'Efectivo', NULL, '110.00', '190.00', '10.00', '20.00', NULL);
INSERT INTO VentaDetalle VALUES ('3', 1, 'A3', 1.0, 'pieza', NULL, 'Producto', 1000.0, 1000.0);
INSERT INTO VentaImpuesto VALUES ('3', 1, '1', 'IVA', 16.0, 160.0);
INSERT INTO VentaImpuesto VALUES ('3', 2, '1', 'IEPS', 3.0, 30.0);
INSERT INTO VentaImpuesto VALUES ('3', 3, '1', 'ISH', 2.0, 20.0);
INSERT INTO VentaImpuesto VALUES ('3', 4, '0', 'IVA', NULL, 100.0);
INSERT INTO VentaImpuesto VALUES ('3', 5, '0', 'ISR', NULL, 10.0);
INSERT INTO VentaImpuesto VALUES ('3', 6, '0', 'IEPS', 1.0, 10.0);
INSERT INTO VentaImpuesto VALUES ('3', 7, '2', 'IVA', 16.0, 999.0);

INSERT INTO Venta VALUES ('4', 'Ingreso', 'AAA010101AAA', 'Una sola exhibición', NULL, 100.0, 0.0,
  NULL, NULL, 'MXN', 116.0, 'Efectivo', NULL, NULL, '16.00', NULL, NULL, NULL);

INSERT INTO Venta VALUES ('5', 'ingreso', 'XAXX010101000', 'Una sola exhibición', NULL, 100.0, 0.0,
  NULL, NULL, 'MXN', 116.0, 'Efectivo', NULL, NULL, '16.00', NULL, NULL, NULL);
INSERT INTO VentaDetalle VALUES ('5', 1, 'A3', 1.0, 'pieza', NULL, 'Producto', 100.0, 100.0);
INSERT INTO VentaImpuesto VALUES ('5', 1, '1', 'IVA', 16.0, 16.0);

INSERT INTO Venta VALUES ('6', 'egreso', 'BBB020202BBB', 'Una sola exhibición', NULL, 100.0, 0.0,
  NULL, '19.500000', 'USD', 116.0, 'Transferencia', NULL, NULL, '16.00', NULL, NULL, NULL);
INSERT INTO VentaDetalle VALUES ('6', 1, 'A3', 1.0, 'pieza', NULL, 'Devolución', 100.0, 100.0);
INSERT INTO VentaImpuesto VALUES ('6', 1, '1', 'IVA', 16.0, 16.0);

INSERT INTO Venta VALUES ('7', 'traslado', 'AAA010101AAA', 'Una sola exhibición', NULL, 0.0, 0.0,
  NULL, NULL, 'MXN', 0.0, 'No aplica', NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO VentaDetalle VALUES ('7', 1, 'A3', 1.0, 'pieza', NULL, 'Traslado de mercancía', 0.0, 0.0);

INSERT INTO Venta VALUES ('8', 'ingreso', 'AAA010101AAA', 'Parcialidad 1 de 2', NULL, 50.0, 0.0,
  NULL, NULL, 'MXN', 58.0, 'Pago en Parcialidades', NULL, NULL, '8.00', NULL, NULL, 'P1');
INSERT INTO Parcialidad VALUES ('P1', 'ABCDEF01-2345-6789-ABCD-EF0123456789', 'A7',
  '2013-02-01 10:00:00', 116.0);
INSERT INTO VentaDetalle VALUES ('8', 1, 'A3', 1.0, 'pieza', NULL, 'Parcialidad', 50.0, 50.0);
INSERT INTO VentaImpuesto VALUES ('8', 1, '1', 'IVA', 16.0, 8.0);
)SQL";

}  // namespace

ErpFixture::ErpFixture() {
    const fs::path& f = file();
    std::error_code ec;
    fs::remove(f, ec);
    Db db(f);
    db.exec(demo::salesErpSchema());
    db.exec(kRows);
    // A reference written by an older ERP client in windows-1252 ("Nuñez").
    db.exec("UPDATE Cliente SET referencia = ? WHERE Id_Rfc = 'AAA010101AAA'",
            {std::string("Esquina Nu\xF1" "ez")});
}

ErpFixture::~ErpFixture() = default;

std::string ErpFixture::connectionText(const std::string& dsn) {
    return "Provider=MSDASQL.1;Persist Security Info=False;Data Source=" + dsn;
}

const fs::path& ErpFixture::file() const {
    static const fs::path f = odbcFolder() / "erp.db";
    return f;
}

void ErpFixture::exec(const std::string& sql, const std::vector<std::string>& values) const {
    Db(file()).exec(sql, values);
}

std::string ErpFixture::scalar(const std::string& sql) const {
    Db db(file());
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.h, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("ERP fixture: ") + sqlite3_errmsg(db.h));
    std::string out;
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return out;
}

std::string ErpFixture::contents() const { return readFile(file()); }

const std::vector<ErpFixture::StoredQuery>& ErpFixture::queries() { return demo::salesErpQueries(); }

void ErpFixture::writeOdbcIni(const std::string& claveEmpresa, const std::string& conn) {
    fs::create_directories(programFolder() / "db");
    IniFile ini(programFolder() / "db" / (claveEmpresa + "ODBC.ini"));
    ini.writeString("OBDC", "conn", conn);
    ini.writeString("OODBC", "origendatos", kDsn);
    for (const StoredQuery& q : queries()) ini.writeString(q.section, q.key, q.sql);
    ini.writeBool("SAE3.0", "conn", false);
}

void ErpFixture::addSale(const std::string& id, int lines, const std::string& tipo) const {
    Db db(file());
    db.exec("BEGIN");
    const double sub = 10.0 * lines;
    db.exec("INSERT INTO Venta VALUES (?, ?, 'AAA010101AAA', 'Una sola exhibición', NULL, ?, 0.0, "
            "NULL, NULL, 'MXN', ?, 'Efectivo', NULL, NULL, ?, NULL, NULL, NULL)",
            {id, tipo, std::to_string(sub), std::to_string(sub * 1.16), std::to_string(sub * 0.16)});
    for (int i = 1; i <= lines; ++i) {
        TRAVESA_STRING_COPY_WARNINGS_OFF
        const std::string art = "L" + std::to_string(i);
        TRAVESA_STRING_COPY_WARNINGS_ON
        db.exec("INSERT INTO VentaDetalle VALUES (?, ?, ?, 1.0, 'pieza', ?, ?, 10.0, 10.0)",
                {id, std::to_string(i), art, art, "Artículo " + std::to_string(i)});
    }
    db.exec("INSERT INTO VentaImpuesto VALUES (?, 1, '1', 'IVA', 16.0, ?)", {id, std::to_string(sub * 0.16)});
    db.exec("COMMIT");
}

}  // namespace travesa::test
