#include "issuing/Parcialidades.h"

#include <cctype>

#include "company/Data.h"
#include "core/Encoding.h"
#include "core/Format.h"

namespace travesa {

namespace {

// The number in characters [pos, pos+len) when they are all digits.
std::optional<int> digitsAt(std::string_view s, size_t pos, size_t len) {
    int v = 0;
    for (size_t i = pos; i < pos + len; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

bool withinIfNumber(std::string_view s, size_t pos, size_t len, int lo, int hi) {
    std::optional<int> v = digitsAt(s, pos, len);
    return !v || (*v >= lo && *v <= hi);
}

}  // namespace

bool fechaParcialidadValida(std::string_view f) {
    if (f.size() != 19) return false;
    return withinIfNumber(f, 0, 4, 2012, 2030) && f[4] == '-' && withinIfNumber(f, 5, 2, 1, 12) &&
           f[7] == '-' && withinIfNumber(f, 8, 2, 1, 31) && f[10] == 'T' &&
           withinIfNumber(f, 11, 2, 0, 23) && f[13] == ':' && withinIfNumber(f, 14, 2, 0, 59) &&
           f[16] == ':' && withinIfNumber(f, 17, 2, 0, 59);
}

bool numeroPositivo(std::string_view text) {
    std::string t = trim(text);
    if (t == "0") return false;
    std::optional<double> v = parseDecimal(t);
    return v && *v > 0;
}

std::string montoSinFormato(std::string_view text) {
    return replaceAll(replaceAll(trim(text), "$", ""), ",", "");
}

FormaPago formaPagoEfectiva(FormaPago elegida, const DatosParcialidades& d) {
    switch (elegida) {
    case FormaPago::Parcialidades:
        return numeroPositivo(d.totalParcialidades) ? elegida : FormaPago::UnaSolaExhibicion;
    case FormaPago::PagoParcialidad:
        return numeroPositivo(d.parcialidad) && numeroPositivo(d.de) &&
                       numeroPositivo(montoSinFormato(d.montoOriginal))
                   ? elegida
                   : FormaPago::UnaSolaExhibicion;
    case FormaPago::UnaSolaExhibicion:
        break;
    }
    return FormaPago::UnaSolaExhibicion;
}

PagoCfdi pagoCfdi(FormaPago elegida, const DatosParcialidades& d) {
    PagoCfdi p;
    switch (formaPagoEfectiva(elegida, d)) {
    case FormaPago::UnaSolaExhibicion:
        p.formaDePago = "PAGO EN UNA SOLA EXHIBICION";
        break;
    case FormaPago::Parcialidades:
        p.formaDePago = "PARCIALIDADES " + trim(d.totalParcialidades);
        break;
    case FormaPago::PagoParcialidad:
        p.formaDePago = "PARCIALIDAD " + trim(d.parcialidad) + " DE " + trim(d.de);
        p.folioFiscalOrig = trim(d.folioFiscalOrig);
        p.montoFolioFiscalOrig = montoSinFormato(d.montoOriginal);
        p.fechaFolioFiscalOrig = trim(d.fechaOriginal);
        break;
    }
    return p;
}

std::optional<std::string> fechaOriginalParaDialogo(std::string_view fecOrig) {
    std::string t = trim(fecOrig);
    if (t.size() >= 19 && (t[10] == ' ' || t[10] == 'T')) {
        t[10] = 'T';
        // A fraction of a second the ERP may add is no part of the CFDI date.
        if (t.size() > 19 && t[19] == '.') t.resize(19);
    }
    std::optional<DateTime> dt = parseIsoDateTime(t);
    if (!dt) return std::nullopt;
    return formatIsoDateTime(*dt);
}

std::vector<std::string> padresConParcialidades(const std::string& claveEmpresa,
                                                const std::filesystem::path& carpetaEmpresa) {
    try {
        return instalmentParentUuids(claveEmpresa, carpetaEmpresa);
    } catch (const StoreLibraryError&) {
        return {};  // no list: the dialog is filled by hand, as without a store
    }
}

std::optional<PropuestaParcialidad> propuestaParcialidad(const std::string& claveEmpresa,
                                                         const std::filesystem::path& carpetaEmpresa,
                                                         const std::string& uuid) {
    InstalmentParent padre;
    try {
        padre = instalmentParent(claveEmpresa, carpetaEmpresa, uuid);
    } catch (const StoreLibraryError&) {
        return std::nullopt;
    }
    if (padre.uuid.empty()) return std::nullopt;
    PropuestaParcialidad p{padre.uuid, padre.nParcialidad, padre.total, padre.fecha, "1"};
    try {
        p.parcialidad = std::to_string(storedInstalments(claveEmpresa, carpetaEmpresa, padre.uuid) + 1);
    } catch (const StoreLibraryError&) {
        // Instalments that cannot be read count as none: this is the first.
    }
    return p;
}

}  // namespace travesa
