#pragma once
// The TXT drop folder without its window: another system drops one text file
// per sale into a folder; each file is checked, looked up among the sales
// already issued, issued on the SAE road with nobody at the keyboard, and
// filed under procesados, repetidos or excepciones of the program folder
// before it leaves the source folder. The form TVelmarTXTForma shows and
// edits what this holds; the main bar's poll drives the cycle.
#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Clock.h"
#include "core/FileIO.h"
#include "core/Prompter.h"
#include "issuing/FacturacionSae.h"
#include "issuing/Pipeline.h"

namespace travesa {

class TData;

// ---- the sale file ----

inline constexpr size_t kMaxIdVentaTxt = 50;  // characters of Facturaa.idventa
// The most a dropped file may hold: a record is one line. A larger file is
// never read; it is filed under excepciones with its note.
inline constexpr size_t kTxtSizeLimit = size_t{64} << 10;

// One sale record: "idventa;F|D;RFC[;serie[;sucursal[;metodoDePago[;cuenta]]]]".
struct RegistroTxt {
    std::string idVenta;  // as written (the sale id of the file)
    CategoriaSae categoria = CategoriaSae::Ninguna;
    std::string rfc;
    std::string serie;  // "" : the first series of the kind
    std::string sucursal = "MATRIZ";
    std::string metodoDePago = "NO IDENTIFICADO";
    std::string cuenta;
};

// The record of a file, or why it cannot be read (`error`, in Spanish for
// the exception note). Only the first line counts; text that is not UTF-8 is
// read as windows-1252.
struct LecturaTxt {
    std::optional<RegistroTxt> registro;
    std::string error;
};
LecturaTxt leeRegistroTxt(std::string_view contenido);

// The sale id of a file: its text (as UTF-8) before the first ";"; "" when
// it has none.
std::string idVentaTxt(std::string_view contenido);

// Characters (code points) of UTF-8 text.
size_t caracteresTxt(std::string_view texto);

// The names the cycle takes from a folder, in the order the file system
// gives them: every entry but a folder whose name ends in ".txt" in any
// letter case (a link is listed as a link and never followed; the cycle
// files what is not a regular file without opening it). An unreadable
// folder lists nothing.
std::vector<std::string> archivosTxt(const std::filesystem::path& carpeta);

// ---- settings: [TXT] of db/<key>CONFIGADVANCE.ini ----

inline constexpr const char* kTxtSection = "TXT";

struct ConfiguracionTxt {
    std::string rutaOrigen;
    bool alertaGeneracion = false;    // activarAlertaDeGeneracion
    bool alertaImpresion = false;     // activarAlertaDeImpresion
    bool guardarRuta = false;         // "guardar ruta de origen"
    bool exportacion = false;         // activarExportacion
    std::string delimitador;          // Delimitador
    bool detalle = false;             // activarDetalleDeInformacion
};
// Missing file or keys read as empty or false. Nullopt when the file does
// not exist.
std::optional<ConfiguracionTxt> leeConfiguracionTxt(const std::string& claveEmpresa);

// ---- the issuing step ----

// Issues the sale of one file; false on failure, with every message the run
// would have shown in `notas`, in order.
class EmisorTxt {
public:
    virtual ~EmisorTxt() = default;
    virtual bool emite(const std::filesystem::path& rutaArchivoTXT, const std::string& nombreArchivoTXT,
                       const std::string& contenido, std::vector<std::string>& notas) = 0;
};

// The SAE road's issue of a TXT sale, as the SAE invoicing form would issue
// it with the record's values: the confirmation counts as Yes, no preview and
// no mail; a ticket when printers.ini says "print always", else the PDF. Its
// Facturaa row is registered with the document. Without a ticket printer of
// the caller the program's own prints, its questions answered No.
class EmisorTxtSae : public EmisorTxt {
public:
    EmisorTxtSae(TData& data, StampingService& stamping, PdfRenderer& renderer, TicketPrinter* printer = nullptr,
                 const Clock& clock = defaultClock());
    bool emite(const std::filesystem::path& rutaArchivoTXT, const std::string& nombreArchivoTXT,
               const std::string& contenido, std::vector<std::string>& notas) override;

    // The form's alert switches: a line of the program's log when an invoice
    // is generated, and when it is printed (ticket or PDF).
    bool alertaGeneracion = false;
    bool alertaImpresion = false;
    // Told of each step of the issue; empty in the program (the kill tests).
    std::function<void(IssueStep)> watch;
    const IssueResult& ultimo() const { return ultimo_; }

private:
    TData& data_;
    StampingService& stamping_;
    PdfRenderer& renderer_;
    TicketPrinter* printer_;
    const Clock& clock_;
    IssueResult ultimo_;
};

// ---- the cycle ----

inline constexpr const char* kNotaGenerar =
    "¡Error en lectura de archivo!,¡no se encontro el identificador \"GENERAR\" (mayusculas)!";
inline constexpr const char* kNotaIdLargo =
    "¡Error en lectura de archivo!,¡el identificador de venta excede 50 caracteres!";
inline constexpr const char* kCaptionImportar = " Importar Facturas";

class VelmarTxt {
public:
    explicit VelmarTxt(Prompter& prompter = defaultPrompter(), const Clock& clock = defaultClock());

    // The open company (the data module); the cycle does nothing without it.
    TData* data = nullptr;
    // The issuing step; the cycle fails every file without one.
    EmisorTxt* emisor = nullptr;
    // Starts (true) or stops (false) the main bar's poll.
    std::function<void(bool)> timer;
    // Told just before a file is filed; empty in the program (the kill tests
    // end the process there).
    std::function<void()> alArchivar;

    std::string rutaOrigen;             // Edit1, the source folder
    bool facturacionAutomatica = false; // CheckBox1 "Activar facturación automática"
    bool activo = false;                // the flag the main bar's poll reads
    bool alertaGeneracion = false, alertaImpresion = false;  // taken when the form closes
    std::vector<std::string> pendientes;  // the list of pending names (Memo1)
    std::string textoActual;              // the text of the file in hand (Memo2)
    std::array<int, 3> indicadores{};     // -1 while a file is handed over, else 0
    int archivosCiclo = 0;                // the files the last poll counted

    // Automatic mode: the active flag set and the switch on.
    bool automatico() const { return activo && facturacionAutomatica; }

    // Takes rutaOrigen as the source folder; when it does not exist the
    // switch goes off, the folder is cleared and so is the active flag.
    // False then.
    bool Inicializa();
    // What the poll counts: the entries listArchivosTXT would list.
    int cuentaArchivos() const;
    // Adds the names of the folder's TXT files to the list.
    void listArchivosTXT();
    // Handles every name of the list, one file completely before the next.
    void iniciaCiclo();
    // True when the cycle must stop.
    bool processArchivoTXT(const std::string& nombre);
    // Appends the note as one line to excepciones/excepcion-<name> (UTF-8,
    // LF, as Travesa.log).
    void logExcepcionTXT(const std::string& nota, const std::string& nombre);
    // Writes rutaOrigen and the two alert switches.
    void saveConfiguracionTXT();

    // Closing the form with the switch on: active, the poll started, db and
    // Facturaa made. False (and everything off) when the folder is missing.
    bool activa();
    // Closing with the switch off, or a stop: inactive, the poll stopped.
    void desactiva();

    // The sale is in Facturaa for this company, or (for a readable record)
    // already in sae_ctr.
    bool yaFacturada(const std::string& idVenta, const std::string& contenido);

    std::filesystem::path carpeta(const char* nombre) const;  // <exe>/<nombre>

private:
    void archiva(const char* destino, const std::string& nombre);
    bool yaArchivado(const std::string& nombre);
    bool sinArchivar(const std::string& idVenta, const std::string& nombre);
    void archivaProcesado(const std::string& idVenta, const std::string& nombre);
    void anotaGenerada(const std::string& nombre);
    bool stopPedido_ = false;
    bool archivado_ = false;  // the file in hand has its copy in excepciones
    Prompter& prompter_;
    const Clock& clock_;
};

// Makes Facturaa when it is missing (and its column for the dropped file
// an issue has not filed yet, in a table of an older program).
void ensureFacturaa(TData& data);

// The line of the program's log for an invoice a dropped file issued
// ("generada") or printed ("impresa").
std::string lineaFactura(const char* que, const std::string& serieFolio, const std::string& uuid,
                         const std::string& idVenta, const std::string& nombre);

}  // namespace travesa
