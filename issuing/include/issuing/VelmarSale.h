#pragma once
// The SQL Server road's sale: what the invoicing form TVelmar holds while it
// is open. The company's offices and series with the series type and stamp
// balance, and one sale read from the ERP with the company's stored queries
// into the CFDI model plus the additional information the addenda is built
// from. The form only shows what this holds.
#include <map>
#include <string>
#include <vector>

#include "cfdi/Comprobante.h"
#include "core/Odbc.h"
#include "core/Prompter.h"
#include "issuing/Stamping.h"

namespace travesa {

class TData;

// Messages of a load (warning boxes with an empty caption).
inline constexpr const char* kMsgVentaFalla =
    "Error en consulta - Verifique que exista la venta y que la información sea correcta.";
inline constexpr const char* kMsgTipoNoCoincide =
    "Error en consulta - El tipo de comprobante no coincide con el tipo de la serie seleccionada.";
inline constexpr const char* kMsgClienteFalla =
    "Error en consulta - Verifique que exista el cliente y que la información sea correcta.";
inline constexpr const char* kMsgDireccionFalla =
    "Error en consulta - Verifique que exista la  direccion del cliente y que la información sea correcta";
inline constexpr const char* kMsgAdicionalFalla =
    "Error en consulta - Verifique que la información sea correcta.";
inline constexpr const char* kMsgSerieNoEncontrada = "Serie no encontrada";
// A load that cannot reach the ERP says so once, in place of a box per query.
inline constexpr const char* kMsgSinConexionErp =
    "La empresa no tiene configurada la conexión con su ERP. Configúrela en \"Configuración\" > "
    "\"Velmar ODBC\".";
inline constexpr const char* kMsgConexionErpFalla = "No se pudo conectar con el ERP";
// kMsgConexionErpFalla + ": " + the driver's reason.
std::string conexionErpFallaText(const std::string& reason);
inline constexpr const char* kPublicoGeneral = "XAXX010101000";

// The additional information of a sale, read by the addenda.
struct InformacionAdicional {
    std::vector<TInformacionAdicional> campos, leyendas, etiquetas, firmas, imagenes, desglose;
    std::string cantidadLetra, tituloComprobante;
    void clear() { *this = {}; }
};

// The ten address rows of the receiver, in the order the form lists them.
const std::vector<std::string>& etiquetasDomicilio();
std::vector<std::string> valoresDomicilio(const TDomicilio& d);

class VelmarSale {
public:
    VelmarSale(TData& data, Prompter& prompter);

    // ---- settings (read every time the form is shown) ----
    std::map<std::string, std::string> queries;  // name -> SQL
    std::string conexion;                        // stored connection text
    // Reads ODBC.ini of the open company; without the file the table stays
    // empty and every load fails with its message.
    void readSettings();

    // ---- offices, series, type, balance ----
    std::vector<std::string> oficinas;  // sucalias of every office
    int oficina = -1;
    std::vector<std::string> series;    // "A->12"
    int serie = -1;
    std::string tipoSerie;              // "ingreso", "egreso", "traslado" or the raw tipo
    std::string timbresDisponibles;
    StampingService* service = nullptr;  // for the balance; none: not asked

    std::string oficinaText() const;
    // The series of the chosen item before its first "-".
    std::string serieText() const;
    void loadSeriesTimbres();
    // Another office: the series, type and balance again, and the sale is
    // dropped. Another series: type and balance; the sale stays.
    void selectOficina(int index);
    void selectSerie(int index);
    void showTimbresDisponibles();
    void getTipoSerie(const std::string& serieName);

    // ---- the loaded sale ----
    TComprobante comprobante;
    TReceptor receptor;
    TDomicilio domicilioReceptor;
    InformacionAdicional adicional;
    std::string emailReceptor;
    bool parcialidadVisible = false;  // the paid invoice's data are known

    // Loads a sale (the whole road of the "load" button). True when the
    // sale is complete: the sale row was found and the customer, concept
    // and tax queries succeeded. Only a complete sale can be issued.
    bool loadSale(const std::string& idVenta);
    bool complete() const { return complete_; }
    bool loaded() const { return loaded_; }
    void clear();

    // The tax lines the form lists (none for the general-public RFC).
    std::vector<std::string> taxLines() const;

    // ---- loaders, each one query (or a table of the company) ----
    // The customer key; empty when the sale query failed. `mismatch` is set
    // when the sale's type is not the series type.
    std::string loadVenta(const std::string& idVenta, bool& mismatch);
    void loadEmisor();
    bool loadCliente(const std::string& clave);
    bool loadDomicilioCliente(const std::string& clave);
    bool loadParcialidad(const std::string& clave);
    bool loadConceptos(const std::string& idVenta);
    bool loadImpuestos(const std::string& idVenta);
    bool loadAdicionalCampo(const std::string& idVenta);
    bool loadAdicionalLeyenda(const std::string& idVenta);
    bool loadAdicionalEtiqueta(const std::string& idVenta);
    bool loadAdicionalFirma(const std::string& idVenta);
    bool loadAdicionalImagen(const std::string& idVenta);
    bool loadAdicionalDesglose(const std::string& idVenta);
    bool loadAdicionalExtra(const std::string& idVenta);

private:
    // Runs a stored query with `value` bound to its placeholder; values come
    // back normalised. Throws on any failure.
    OdbcResult runQuery(const std::string& name, const char* placeholder, const std::string& value);
    bool loadList(const char* query, const std::string& idVenta, std::vector<TInformacionAdicional>& list,
                  const std::vector<std::pair<const char*, int>>& columns, bool runWhenEmpty,
                  bool silent);
    void warn(const char* text);

    TData& data_;
    Prompter& prompter_;
    OdbcConnection erp_;
    bool erpOpen_ = false;
    bool loaded_ = false;
    bool complete_ = false;
    bool ventaRow_ = false;  // the sale query returned a row
};

}  // namespace travesa
