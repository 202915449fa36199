#include "render/CFDViewer.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>

#include "cfdi/QrText.h"
#include "core/ProgramFolder.h"
#include "QrSymbol.h"
#include "render/RenderError.h"
#include "render/TextMeasure.h"
#include "render/Utils.h"

namespace vistrel {

namespace fs = std::filesystem;

namespace {

std::mutex varsMutex;
std::string& varsExePath() {
    static std::string path;
    return path;
}

// The texts some keys print around their value.
std::string fixedText(std::string_view key, const std::string& value) {
    if (value.empty()) return value;
    if (key == "Comprobante|FolioFiscalOrig") return "Folio fiscal original: " + value + ",";
    if (key == "Comprobante|SerieFolioFiscalOrig") return "Serie original: " + value + ",";
    if (key == "Comprobante|FechaFolioFiscalOrig") return "Fecha original: " + value + ",";
    if (key == "Comprobante|MontoFolioFiscalOrig") return "Monto original: " + formatImporte(value);
    if (key == "Comprobante|NumCtaPago") return "Número de Cuenta de Pago: " + value;
    return value;
}

bool isPesos(const std::string& moneda) { return moneda == "MXN" || moneda == "MN"; }

bool hasKodrix(const TElementos& section) {
    return std::any_of(section.listaImagen.begin(), section.listaImagen.end(),
                       [](const TImagen& i) { return i.id == "Kodrix"; });
}

}  // namespace

void TVars::setExePath(std::string path) {
    std::lock_guard lock(varsMutex);
    varsExePath() = std::move(path);
}

std::string TVars::getExePath() {
    std::lock_guard lock(varsMutex);
    return varsExePath();
}

TExcepcionComprobante::TExcepcionComprobante() {
    static const TStringList<TExcepcionElement> table = [] {
        TStringList<TExcepcionElement> lista;
        const std::pair<const char*, const char*> entries[] = {
            {"Comprobante|Emisor|RegimenFiscal|Emisor|RegimenFiscal|Regimen", "Comprobante|Emisor|RegimenFiscal|Regimen"},
            {"Comprobante|Detallista|OrdenDeCompra|OrdenDeCompra",
             "Comprobante|Complemento|Detallista|orderIdentification|referenceIdentification"},
            {"Comprobante|Receptor|Domicilio|Receptor|nombre", "Comprobante|Receptor|nombre"},
            {"Comprobante|Complemento|Donatarias|leyenda|Complemento|Donatarias|leyenda",
             "Comprobante|Complemento|Donatarias|leyenda"},
            {"Comprobante|monedatotal", "Comprobante|total"},
        };
        for (const auto& [key, value] : entries) lista.Add(key, TExcepcionElement{value});
        return lista;
    }();
    lista = &table;
}

const std::string& TExcepcionComprobante::getValor(std::string_view elemento) const {
    static const std::string none;
    const TExcepcionElement* e = lista->Find(elemento);
    return e ? e->valorFormato : none;
}

travesa::Bitmap kodrixBitmap(const std::string& uuid, const std::string& rfcEmisor, const std::string& rfcReceptor,
                             const std::string& total) {
    std::string text;
    try {
        text = travesa::buildQrText(rfcEmisor, rfcReceptor, total, uuid);
    } catch (const travesa::BarcodeError& e) {
        throw RenderError(std::string("No se pudo generar el código de barras bidimensional: ") + e.what());
    }
    travesa::Bitmap bitmap;
    if (travesa::makeQrBitmap(text.c_str(), 119, 119, bitmap) != QRCODELIB_OK)
        throw RenderError("No se pudo generar el código de barras bidimensional");
    return bitmap;
}

std::shared_ptr<const Picture> TCFDViewer::createKodrix() {
    return bitmapPicture(kodrixBitmap(FReader.uuid, FReader.rfcEmisor, FReader.rfcReceptor, FReader.totalComprobante));
}

std::string TCFDViewer::stripPrefijos(std::string key) { return memoFieldKey(std::move(key)); }

std::string TCFDViewer::PDF() {
    if (xmlPath.empty() || pdfPath.empty()) return "1";
    buildPdf();
    return "0";
}

std::string TCFDViewer::getValorField(const TField& field, const std::string& key) {
    std::string v = FReader.getElemento(field.campo);
    if (field.campo == "Comprobante|NumCtaPago" && !v.empty()) v = "No. de Cuenta: " + v;
    std::string value = !v.empty() ? v : FReader.getElemento(FAlias.getValor(field.campo));
    if (field.campo == "Comprobante|monedatotal") value = FReader.moneda + " " + formatImporte(value);
    if (field.campo == "Comprobante|TipoCambio")
        value = isPesos(FReader.moneda) ? "" : "1 " + FReader.moneda + "  = " + FReader.tipoCambio + " MXN";
    if (value.empty()) value = FReader.getElemento(FAlias.getValor("Comprobante|" + key));
    return value;
}

std::string TCFDViewer::topLevelField(const TField& field, bool lastPage) {
    const std::string key = "Comprobante|" + removeNoCase(field.campo, "Comprobante|");
    const bool found = FReader.listaElementos().Find(key) != nullptr;
    std::string value = FReader.getElemento(key);
    const bool rate = lastPage && key == "Comprobante|TipoCambio";
    if (rate) value = isPesos(FReader.moneda) ? "" : "1 " + FReader.moneda + "  = " + FReader.tipoCambio + " MXN";
    if (rate ? !found : value.empty()) value = getValorField(field, "");
    value = fixedText(key, value);
    if (key == "Comprobante|tipoDeComprobante") {
        if (value == "ingreso") value = "Factura";
        else if (value == "egreso") value = "Nota de Crédito";
        else if (value == "traslado") value = "Carta Porte";
        if (!FReader.tituloComprobante().empty()) value = FReader.tituloComprobante();
    }
    return value;
}

std::string TCFDViewer::memoText(const TMemo& memo, bool lastPage) {
    std::string text;
    for (const TField& field : memo.fields) {
        if (field.campo.empty()) continue;
        const std::string& key = field.clave;
        std::string value = fixedText(field.campo, FReader.getElemento("Comprobante|" + key));
        if (value.empty()) value = FReader.getElemento(FAlias.getValor("Comprobante|" + key));
        if (value.empty() && !lastPage) value = getValorField(field, key);
        if (key == "Total|CantidadConLetra" && !FReader.cantidadLetraComprobante().empty())
            value = FReader.cantidadLetraComprobante();
        if (!lastPage) {
            if (!value.empty()) text += " " + value;
        } else if (!value.empty()) {
            text += " " + field.labelField + " " + value;
        } else if (!field.labelField.empty()) {
            if (field.labelField != "/ Efectos Fiscales al Pago" ||
                FReader.regimen.find("ACTIVIDAD EMPRESARIAL Y PROFESIONAL") != std::string::npos)
                text += " " + field.labelField;
        }
    }
    return text;
}

// The bar code is drawn from memory; any other image from its file.
void TCFDViewer::printImage(TImagen imagen, bool allPages) {
    if (imagen.id == "Kodrix") {
        FPdf->ImprimeKodrix(imagen);
        return;
    }
    imagen.id = resolveImage(imagen.id, allPages);
    FPdf->ImprimeImagen(imagen);
}

std::string TCFDViewer::resolveImage(const std::string& id, bool allPages) const {
    if (allPages && id == "logo.png") {
        if (rfcEmpresa.empty()) return {};
        return (FExe / "Logo" / rfcEmpresa / "logo.png").string();
    }
    std::string relative = id;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const fs::path p(relative);
    if (relative.empty() || p.is_absolute()) return {};
    for (const fs::path& part : p)
        if (part == "..") return {};
    return (FExe / p).string();
}

template <class Slot, class Print>
void TCFDViewer::printSlots(const std::vector<Slot>& slots, std::string Slot::*id, const TListaInformacion& list,
                            Print print) {
    for (const Slot& slot : slots)
        if (const TInformacionAdicional* info = list.Find(slot.*id)) print(slot, *info);
}

void TCFDViewer::printAddendaSlots(const TElementos& s) {
    TPDF& pdf = *FPdf;
    printSlots(s.listaCampoAdicional, &TCampoAdicional::idCampoAdicional, FReader.listaInformacionAdicional(),
               [&](auto& slot, auto& info) { pdf.ImprimeCampoAdicional(slot, info); });
    printSlots(s.listaLeyenda, &TLeyenda::idLeyenda, FReader.listaLeyendas(),
               [&](auto& slot, auto& info) { pdf.ImprimeLeyenda(slot, info); });
    printSlots(s.listaEtiqueta, &TEtiqueta::idEtiqueta, FReader.listaEtiquetas(),
               [&](auto& slot, auto& info) { pdf.ImprimeEtiqueta(slot, info); });
    printSlots(s.listaFirma, &TFirma::idFirma, FReader.listaFirmas(),
               [&](auto& slot, auto& info) { pdf.ImprimeFirma(slot, info); });
}

void TCFDViewer::printAllPages(int pagina, int paginas) {
    TPDF& pdf = *FPdf;
    const TElementos& head = FFormato.sHead();
    pdf.CargaFondo(FBackground);
    const TField* pageField = nullptr;
    for (const TField& field : head.listaField) {
        if (field.campo == "Comprobante|Paginas") pageField = &field;
        pdf.ImprimeField(field, topLevelField(field, false));
    }
    if (pageField) pdf.ImprimePagina(*pageField, pagina, paginas);
    for (const TMemo& memo : head.listaMemo) pdf.ImprimeMemo(memo, memoText(memo, false));
    for (const TImagen& imagen : head.listaImagen) printImage(imagen, true);
    printAddendaSlots(head);
}

void TCFDViewer::printLastPage() {
    TPDF& pdf = *FPdf;
    const TElementos& foot = FFormato.sFooter();
    for (const TField& field : foot.listaField) pdf.ImprimeField(field, topLevelField(field, true));
    const TMemo* amounts = nullptr;
    const TMemo* titles = nullptr;
    for (const TMemo& memo : foot.listaMemo) {
        if (memo.campo == "DesgloseCantidad") amounts = &memo;
        if (memo.campo == "Desglose") titles = &memo;
        pdf.ImprimeMemo(memo, memoText(memo, true));
    }
    pdf.ImprimeDesglose(FReader.listaDesglose, titles, amounts);
    for (const TImagen& imagen : foot.listaImagen) printImage(imagen, false);
    printAddendaSlots(foot);
}

void TCFDViewer::buildPdf() {
    if (!nombrePersonalizacion.empty() && !travesa::isPlainSegment(nombrePersonalizacion))
        throw RenderError("Nombre de personalización no válido: " + nombrePersonalizacion);
    if (!rfcEmpresa.empty() && !travesa::isPlainSegment(rfcEmpresa))
        throw RenderError("RFC de la empresa no válido: " + rfcEmpresa);
    std::string exe = exePath;
    std::replace(exe.begin(), exe.end(), '\\', '/');
    FExe = exe.empty() ? travesa::programFolder() : fs::path(exe);

    std::error_code ec;
    fs::path custom;
    if (!nombrePersonalizacion.empty()) {
        const fs::path folder = FExe / "Personalizaciones" / nombrePersonalizacion;
        if (fs::is_regular_file(folder / (nombrePersonalizacion + ".xml"), ec))
            custom = folder / (nombrePersonalizacion + ".xml");
        // Whatever stands there is read as the background: a pipe or a
        // device in its place is refused with its name, not passed over.
        if (fs::exists(folder / (nombrePersonalizacion + ".png"), ec))
            FBackground = folder / (nombrePersonalizacion + ".png");
    }
    FFormato.readXmlFormatoImpresion(custom);

    if (!fs::is_regular_file(xmlPath, ec)) throw RenderError("No existe el archivo XML: " + xmlPath);
    FReader.procesaComprobante(xmlPath);
    if (FReader.listaConceptos.empty()) throw RenderError("El CFDI no tiene conceptos");

    TextMeasure measure;
    TColumnasConceptos columnas = FFormato.getLineasConceptos(FReader.listaConceptos, measure);
    for (const char* key : {"unidad", "cantidad", "descripcion", "valorUnitario", "importe"})
        if (!columnas.columnas.Find(key))
            throw RenderError(std::string("La plantilla no tiene la columna ") + key + " en body");

    const int lineCount = static_cast<int>(columnas.columnas.Object(0).size());
    const int n = FFormato.numeroLineas();
    const int paginas = lineCount / n + (lineCount % n ? 1 : 0);

    // The bar code is made once, before the first page, so an image of it in
    // either section shows this invoice.
    std::shared_ptr<const Picture> kodrix;
    if (hasKodrix(FFormato.sHead()) || hasKodrix(FFormato.sFooter())) kodrix = createKodrix();

    TPDF pdf(pdfPath, measure);
    pdf.setKodrix(std::move(kodrix));
    FPdf = &pdf;
    int pagina = 0;
    for (int i = 0; i < lineCount; ++i) {
        const int r = i % n;
        if (r == 0) {
            ++pagina;
            pdf.CrearPagina();
            printAllPages(pagina, paginas);
        }
        pdf.ImprimeLineaConcepto(columnas, r);
    }
    printLastPage();
    pdf.PrintPDF(recorder);
    FPdf = nullptr;
}

}  // namespace vistrel
