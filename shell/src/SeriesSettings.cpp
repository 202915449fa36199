#include "shell/SeriesSettings.h"

#include <limits>

#include "company/Sucursales.h"
#include "company/Data.h"
#include "company/Users.h"
#include "core/Constants.h"
#include "core/Encoding.h"
#include "core/StringCopyWarnings.h"

namespace travesa::shell {

namespace {

bool sameText(std::string_view a, std::string_view b) { return upperLatin(a) == upperLatin(b); }

std::string conversionError(const std::string& text) {
    return "'" + text + "' no es un número entero válido";
}

// Digits only, empty counting as 0: what "Cantidad" is computed from.
int64_t looseFolio(const std::string& text) {
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        if (v > std::numeric_limits<int64_t>::max() / 10 - 1) return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

std::string tipoTexto(int64_t tipo) {
    if (tipo >= 1 && tipo <= 3) return tiposSerie()[tipo - 1];
    return {};
}

const std::vector<std::string>& tiposSerie() {
    static const std::vector<std::string> t = {"Ingreso", "Egreso", "Traslado"};
    return t;
}

std::optional<int32_t> parseFolio(const std::string& text) {
    if (text.empty() || text.size() > 10) return std::nullopt;
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(v);
}

TRAVESA_STRING_COPY_WARNINGS_OFF
SeriesSettings::SeriesSettings(TData& data, Prompter& prompter)
    : data_(data), prompter_(prompter),
      caption_(std::string(TituloSistema) + " Mis Series y Folios") {}
TRAVESA_STRING_COPY_WARNINGS_ON

void SeriesSettings::warn(const std::string& text) {
    prompter_.message(caption_, text, MsgIcon::Warning);
}

std::vector<SerieRow> SeriesSettings::rows() {
    Statement st = data_.KORVIDB().prepare(
        "SELECT sucname, serie, fini, fdin, cant, folio, exped, tipo FROM " +
        data_.Series.quoted() + " ORDER BY rowid");
    std::vector<SerieRow> out;
    while (st.step())
        out.push_back({st.text(0), st.text(1), st.integer(2), st.integer(3), st.integer(4),
                       st.integer(5), st.integer(6), st.integer(7)});
    return out;
}

std::vector<std::string> SeriesSettings::offices() { return sucursalAliases(data_); }

int SeriesSettings::startingOffice(const std::vector<std::string>& offices) {
    return sucursalInicial(offices);
}

SerieSave SeriesSettings::save(const SerieInput& in) {
    SerieSave out;
    if (!in.office) {
        warn(kMsgSinOficina);
        return out;
    }
    const std::string office = trim(*in.office);
    const std::string serie = upperLatin(trim(in.serie));
    const std::string iniText = trim(in.folioInicial), finText = trim(in.folioFinal);
    const int64_t tipo = in.tipoIndex + 1;
    out.cantidad = looseFolio(finText) - looseFolio(iniText) + 1;

    // A folio outside the 32-bit range, or empty, stops the save here.
    for (const std::string* t : {&iniText, &finText})
        if (!parseFolio(*t)) {
            prompter_.message(caption_, conversionError(*t), MsgIcon::Error);
            return out;
        }
    const int64_t ini = *parseFolio(iniText), fin = *parseFolio(finText);
    if (fin < ini) {
        warn(kMsgRangoInvertido);
        return out;
    }

    Database& db = data_.KORVIDB();
    const TableDef& seriesDef = *data_.Series.def;
    const Row logRow = {{"serie", serie}, {"folio", ini - 1}};
    try {
        struct Known {
            int64_t rowid;
            std::string sucname;
            int64_t fdin;
        };
        std::optional<Known> known;
        {
            Statement st = db.prepare("SELECT rowid, sucname, serie, fdin FROM " +
                                      data_.Series.quoted() + " ORDER BY rowid");
            while (st.step())
                if (sameText(st.text(2), serie)) {
                    known = Known{st.integer(0), st.text(1), st.integer(3)};
                    break;
                }
        }
        Row row = {{"sucname", office}, {"serie", serie},        {"fini", ini},
                   {"fdin", fin},       {"cant", fin - ini + 1}, {"tipo", tipo}};
        if (!known) {
            row.push_back({"folio", ini});
            row.push_back({"exped", int64_t{0}});
            checkRow(seriesDef, row);
            Transaction tx(db, Transaction::Immediate);
            insertRow(db, seriesDef, data_.Series.name, row);
            insertRow(db, *data_.ctrFolios.def, data_.ctrFolios.name, logRow);
            tx.commit();
        } else if (sameText(trim(known->sucname), office)) {
            if (prompter_.ask(caption_, kMsgSerieExiste) == MsgResult::Yes) {
                if (ini > known->fdin) {
                    row.push_back({"folio", ini});
                    Transaction tx(db, Transaction::Immediate);
                    updateRow(db, seriesDef, data_.Series.name, known->rowid, row);
                    insertRow(db, *data_.ctrFolios.def, data_.ctrFolios.name, logRow);
                    tx.commit();
                } else {
                    warn(kMsgRangoMenor);
                }
            }
        } else {
            warn(kMsgSerieAjena);
        }
    } catch (const std::exception& e) {
        // A value the table refuses, or the database itself: nothing stored.
        prompter_.message(caption_, e.what(), MsgIcon::Error);
        return out;
    }
    out.close = true;
    return out;
}

bool SeriesSettings::remove(const std::string& sucname, const std::string& serie) {
    if (prompter_.ask(caption_, kMsgEliminarSerie) != MsgResult::Yes) return false;
    Database& db = data_.KORVIDB();
    Statement st = db.prepare("SELECT rowid, sucname, serie FROM " + data_.Series.quoted() +
                              " ORDER BY rowid");
    while (st.step())
        if (sameText(st.text(1), sucname) && sameText(st.text(2), serie)) {
            const int64_t rowid = st.integer(0);
            st.reset();
            db.exec("DELETE FROM " + data_.Series.quoted() + " WHERE rowid = ?", {rowid});
            return true;
        }
    return false;
}

}  // namespace travesa::shell
