#pragma once
// The company's series and folio ranges: the list of the series form and
// the save of its editor. A series belongs to one office; a new or changed
// range logs the folio before its first in ctr_folios, so the issuing roads
// continue from there unless a higher folio of the series was already used.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Prompter.h"

namespace travesa {
class TData;
}

namespace travesa::shell {

struct SerieRow {
    std::string sucname, serie;
    int64_t fini = 0, fdin = 0, cant = 0, folio = 0, exped = 0, tipo = 0;
};

// "Ingreso" 1, "Egreso" 2, "Traslado" 3; empty for any other kind.
std::string tipoTexto(int64_t tipo);
const std::vector<std::string>& tiposSerie();

// What the editor holds when "Guardar" is pressed.
struct SerieInput {
    std::optional<std::string> office;  // nullopt: no office chosen
    std::string serie, folioInicial, folioFinal;
    int tipoIndex = 0;  // position in tiposSerie()
};

struct SerieSave {
    bool close = false;              // the editor closes (and the list reloads)
    std::optional<int64_t> cantidad; // shown in "Cantidad" once computed
};

inline constexpr const char* kMsgSinOficina = "No ha configurado ninguna matriz/sucursal!";
inline constexpr const char* kMsgRangoInvertido =
    "No se pueden agregar los folios porque,¡El folio inicial es mayor o igual al folio final!";
inline constexpr const char* kMsgSerieExiste = "La serie ya existe, ¿Desea modificar los datos?";
inline constexpr const char* kMsgRangoMenor =
    "No se puede modificar los datos porque,¡El folio inicial que coloco es menor o igual al "
    "Folio final! ";
inline constexpr const char* kMsgSerieAjena =
    "No se pueden agregar los folios porque,¡La serie que intenta agregar le pertenece a otra "
    "sucursal! ";
inline constexpr const char* kMsgEliminarSerie = "¿Desea eliminar esta serie?";

class SeriesSettings {
public:
    SeriesSettings(TData& data, Prompter& prompter);

    // Every series row of the company in table order.
    std::vector<SerieRow> rows();
    // The `sucalias` of every office (head office and branch), in table order.
    std::vector<std::string> offices();
    // The entry the editor's office list starts on: "MATRIZ" when listed,
    // else the first; -1 for an empty list.
    static int startingOffice(const std::vector<std::string>& offices);

    // The editor's "Guardar".
    SerieSave save(const SerieInput& in);
    // Asks, then deletes the first row of the office and series (both
    // compared without letter case). True when a row was deleted.
    bool remove(const std::string& sucname, const std::string& serie);

    const std::string& caption() const { return caption_; }

private:
    void warn(const std::string& text);

    TData& data_;
    Prompter& prompter_;
    std::string caption_;
};

// A folio typed in the editor as a signed 32-bit whole number; nullopt for
// an empty text, more than ten digits or a value above 2147483647.
std::optional<int32_t> parseFolio(const std::string& text);

}  // namespace travesa::shell
