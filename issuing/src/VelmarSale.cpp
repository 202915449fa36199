#include "issuing/VelmarSale.h"

#include "company/Data.h"
#include "core/Encoding.h"
#include "core/ProgramFolder.h"
#include "core/Regex.h"
#include "issuing/ErpSettings.h"

namespace travesa {

namespace {

enum Campo { Id, Valor, Titulo, Cargo, Area };

void setCampo(TInformacionAdicional& item, int campo, std::string value) {
    switch (campo) {
        case Id: item.setId(std::move(value)); break;
        case Valor: item.setValor(std::move(value)); break;
        case Titulo: item.setTitulo(std::move(value)); break;
        case Cargo: item.setCargo(std::move(value)); break;
        case Area: item.setArea(std::move(value)); break;
    }
}

// The values left after the last row: with several rows the last one wins.
struct LastRow {
    const OdbcResult& r;
    std::string operator()(const char* column) const {
        return r.rows.empty() ? std::string() : r.value(r.rows.size() - 1, column);
    }
};

}  // namespace

const std::vector<std::string>& etiquetasDomicilio() {
    static const std::vector<std::string> rows = {"Calle",        "No. Ext.",  "No. Int.",  "Colonia",
                                                  "Código Postal", "Referencia", "Localidad", "Municipio",
                                                  "Estado",        "País"};
    return rows;
}

std::vector<std::string> valoresDomicilio(const TDomicilio& d) {
    return {d.getCalle(),      d.getNoExterior(), d.getNoInterior(), d.getColonia(), d.getCodigoPostal(),
            d.getReferencia(), d.getLocalidad(),  d.getMunicipio(),  d.getEstado(),  d.getPais()};
}

std::string conexionErpFallaText(const std::string& reason) {
    return std::string(kMsgConexionErpFalla) + ": " + reason;
}

VelmarSale::VelmarSale(TData& data, Prompter& prompter) : data_(data), prompter_(prompter) {}

void VelmarSale::warn(const char* text) { prompter_.message("", text, MsgIcon::Warning); }

void VelmarSale::readSettings() {
    queries.clear();
    conexion.clear();
    if (!std::filesystem::exists(odbcIniPath(data_.claveEmpresa))) return;
    conexion = readConexionODBC(data_.claveEmpresa);
    queries = readErpQueries(data_.claveEmpresa);
}

// ---- offices and series ----

std::string VelmarSale::oficinaText() const {
    return oficina >= 0 && oficina < static_cast<int>(oficinas.size()) ? oficinas[oficina] : std::string();
}

std::string VelmarSale::serieText() const {
    if (serie < 0 || serie >= static_cast<int>(series.size())) return {};
    const std::string& item = series[serie];
    return item.substr(0, item.find('-'));
}

void VelmarSale::loadSeriesTimbres() {
    timbresDisponibles.clear();
    oficinas.clear();
    series.clear();
    oficina = serie = -1;
    auto st = data_.KORVIDB().prepare("SELECT sucalias FROM " + data_.Sucursales.quoted() + " ORDER BY rowid");
    while (st.step()) oficinas.push_back(st.text(0));
    for (size_t i = 0; i < oficinas.size() && oficina < 0; ++i)
        if (iequals(trim(oficinas[i]), "MATRIZ")) oficina = static_cast<int>(i);
    if (oficina < 0 && !oficinas.empty()) oficina = 0;
    showTimbresDisponibles();
}

void VelmarSale::showTimbresDisponibles() {
    tipoSerie.clear();
    timbresDisponibles.clear();
    series.clear();
    serie = -1;
    auto st = data_.KORVIDB().prepare("SELECT serie, folio, tipo FROM " + data_.Series.quoted() +
                                      " WHERE sucname = ? ORDER BY tipo");
    st.bind(1, oficinaText());
    while (st.step()) series.push_back(st.text(0) + "->" + std::to_string(st.integer(1)));
    if (!series.empty()) serie = 0;
    selectSerie(serie);
}

void VelmarSale::selectOficina(int index) {
    oficina = index;
    showTimbresDisponibles();
    clear();
}

void VelmarSale::selectSerie(int index) {
    serie = index;
    tipoSerie.clear();
    const std::string s = serieText();
    getTipoSerie(s);
    timbresDisponibles.clear();
    if (!service) return;
    std::string reply;
    try {
        reply = askStampBalance(*service, readStampingAccount(), data_.claveEmpresa, s, data_.emisor.rfc);
    } catch (const std::exception&) {
        reply.clear();
    }
    if (reply.rfind("101", 0) == 0) {
        const std::string payload = reply.size() > 6 ? reply.substr(6) : std::string();
        const size_t blank = payload.find(' ');
        timbresDisponibles = blank == std::string::npos ? std::string() : payload.substr(0, blank);
    } else {
        timbresDisponibles = kMsgSerieNoEncontrada;
    }
}

void VelmarSale::getTipoSerie(const std::string& serieName) {
    tipoSerie.clear();
    auto st = data_.KORVIDB().prepare("SELECT tipo FROM " + data_.Series.quoted() +
                                      " WHERE sucname = ? AND serie = ? ORDER BY tipo");
    st.bind(1, oficinaText()).bind(2, serieName);
    while (st.step()) {
        const std::string t = st.text(0);
        tipoSerie = t == "1" ? "ingreso" : t == "2" ? "egreso" : t == "3" ? "traslado" : t;
    }
}

// ---- the sale ----

void VelmarSale::clear() {
    comprobante = TComprobante();
    receptor = TReceptor();
    domicilioReceptor = TDomicilio();
    adicional.clear();
    emailReceptor.clear();
    parcialidadVisible = false;
    loaded_ = complete_ = false;
}

OdbcResult VelmarSale::runQuery(const std::string& name, const char* placeholder, const std::string& value) {
    auto it = queries.find(name);
    const std::string sql = it == queries.end() ? std::string() : it->second;
    if (trim(sql).empty()) throw OdbcError("Consulta vacía: " + name);
    std::string key(placeholder);
    key = key.substr(1, key.size() - 2);
    // The article placeholder is taken in any letter case; the others only as
    // written, so "$idventa$" stays unbound and the query fails.
    static const std::regex token(R"(\$([A-Za-z0-9_]+)\$)");
    for (std::sregex_iterator m(sql.begin(), sql.end(), token), end; m != end; ++m) {
        const std::string found = (*m)[1];
        if (iequals(found, key) && found != key && key != "IDARTICULO")
            throw OdbcError("Parámetro no reconocido: $" + found + "$");
    }
    if (!erpOpen_) throw OdbcError("Sin conexión con el ERP");
    OdbcResult r = erp_.query(sql, {{key, value}});
    for (auto& row : r.rows)
        for (auto& v : row)
            if (v) *v = erpText(std::move(*v));
    return r;
}

bool VelmarSale::loadSale(const std::string& idVenta) {
    clear();
    if (idVenta.empty()) return false;
    loaded_ = true;
    // One connection serves the whole load. Without it no query can run:
    // one message says why, not one per query.
    erpOpen_ = false;
    if (trim(conexion).empty()) {
        prompter_.message("", kMsgSinConexionErp, MsgIcon::Warning);
        return false;
    }
    try {
        openErpConnection(erp_, conexion);
        erpOpen_ = true;
    } catch (const std::exception& e) {
        prompter_.message("", conexionErpFallaText(e.what()), MsgIcon::Warning);
        return false;
    }
    bool mismatch = false;
    const std::string clave = loadVenta(idVenta, mismatch);
    if (mismatch) {
        warn(kMsgTipoNoCoincide);
        erp_.close();
        erpOpen_ = false;
        complete_ = false;
        return false;
    }
    loadEmisor();
    const bool cliente = loadCliente(clave);
    const bool conceptos = loadConceptos(idVenta);
    const bool impuestos = loadImpuestos(idVenta);
    loadDomicilioCliente(clave);
    loadAdicionalCampo(idVenta);
    loadAdicionalLeyenda(idVenta);
    loadAdicionalEtiqueta(idVenta);
    loadAdicionalFirma(idVenta);
    loadAdicionalImagen(idVenta);
    loadAdicionalDesglose(idVenta);
    loadAdicionalExtra(idVenta);
    erp_.close();
    erpOpen_ = false;
    complete_ = ventaRow_ && cliente && conceptos && impuestos;
    return complete_;
}

std::string VelmarSale::loadVenta(const std::string& idVenta, bool& mismatch) {
    mismatch = false;
    ventaRow_ = false;
    OdbcResult r;
    try {
        r = runQuery("Query_Venta", "$IDVENTA$", idVenta);
    } catch (const std::exception&) {
        warn(kMsgVentaFalla);
        return {};
    }
    LastRow v{r};
    if (v("tipoDeComprobante") != tipoSerie) {
        mismatch = true;
        return {};
    }
    ventaRow_ = !r.rows.empty();
    TComprobante& c = comprobante;
    c.setVersion("3.2");
    c.setFormaDePago(v("formaDePago"));
    c.setCondicionesDePago(v("condicionesDePago"));
    c.setSubTotal(v("subTotal"));
    c.setDescuento(v("descuento"));
    c.setMotivoDescuento(v("motivoDescuento"));
    c.setTipoCambio(v("tipoCambio"));
    c.setMoneda(v("moneda"));
    c.setTotal(v("total"));
    c.setTipoDeComprobante(v("tipoDeComprobante"));
    c.setMetodoDePago(v("metodoDePago"));
    c.setNumCtaPago(v("numeroCuentaPago"));
    c.setTotalImpuestosRetenidos(v("TotalImpuestosRetenidos"));
    c.setTotalImpuestosTrasladados(v("TotalImpuestosTrasladados"));
    c.setTotalRetencionesLocales(v("TotalRetencionesLocales"));
    c.setTotalTrasladosLocales(v("TotalTrasladosLocales"));
    const std::string padre = v("id_parcialidadPadre");
    if (!padre.empty()) loadParcialidad(padre);
    return v("id_Rfc");
}

bool VelmarSale::loadParcialidad(const std::string& clave) {
    try {
        OdbcResult r = runQuery("Query_Parcialidad", "$IDCOMPROBANTEPARCIALIDAD$", clave);
        LastRow v{r};
        comprobante.setFolioFiscalOrig(v("FolioFiscalOriginal"));
        comprobante.setSerieFolioFiscalOrig(v("SerieFolioFiscalOriginal"));
        comprobante.setFechaFolioFiscalOrig(v("FechaFolioFiscalOriginal"));
        comprobante.setMontoFolioFiscalOrig(v("MontoFolioFiscalOriginal"));
        parcialidadVisible = !comprobante.getFolioFiscalOrig().empty() &&
                             !comprobante.getFechaFolioFiscalOrig().empty() &&
                             !comprobante.getMontoFolioFiscalOrig().empty();
        return true;
    } catch (const std::exception&) {
        warn(kMsgDireccionFalla);
        return false;
    }
}

void VelmarSale::loadEmisor() {
    TDomicilio expedido;
    const std::string office = trim(oficinaText());
    {
        auto st = data_.KORVIDB().prepare("SELECT local, muni, edo, pais FROM " + data_.Sucursales.quoted() +
                                          " WHERE sucname = ?");
        st.bind(1, office);
        while (st.step()) {
            expedido.setLocalidad(st.text(0));
            expedido.setMunicipio(st.text(1));
            expedido.setEstado(st.text(2));
            expedido.setPais(st.text(3));
        }
    }
    {
        auto st = data_.KORVIDB().prepare("SELECT direccion, noe, noi, colonia, cp FROM " +
                                          data_.DirSuc.quoted() + " WHERE sucname = ?");
        st.bind(1, oficinaText());
        while (st.step()) {
            expedido.setCalle(st.text(0));
            expedido.setNoExterior(st.text(1));
            expedido.setNoInterior(st.text(2));
            expedido.setColonia(st.text(3));
            expedido.setCodigoPostal(st.text(4));
        }
    }
    const DatosEmisor& e = data_.emisor;
    TDomicilio fiscal;
    fiscal.setCalle(e.calle);
    fiscal.setNoExterior(e.noExterior);
    fiscal.setNoInterior(e.noInterior);
    fiscal.setColonia(e.colonia);
    fiscal.setCodigoPostal(e.codigoPostal);
    fiscal.setLocalidad(e.localidad);
    fiscal.setMunicipio(e.municipio);
    fiscal.setEstado(e.estado);
    fiscal.setPais(e.pais);
    TEmisor emisor;
    emisor.setRfc(e.rfc);
    emisor.setNombre(e.nombre);
    emisor.setDomicilioFiscal(fiscal);
    emisor.setExpedidoEn(expedido);
    TRegimenFiscal regimen;
    regimen.setRegimen(data_.regimenFiscal);
    emisor.setRegimenFiscal(regimen);
    comprobante.setEmisor(emisor);
}

bool VelmarSale::loadCliente(const std::string& clave) {
    try {
        OdbcResult r = runQuery("Query_Cliente", "$IDCLIENTE$", clave);
        LastRow v{r};
        receptor.setRfc(v("Id_Rfc"));
        receptor.setNombre(v("nombre"));
        return !r.rows.empty();
    } catch (const std::exception&) {
        warn(kMsgClienteFalla);
        return false;
    }
}

bool VelmarSale::loadDomicilioCliente(const std::string& clave) {
    emailReceptor.clear();
    if (erpOpen_) {
        try {
            // The one query the program writes itself; the RFC is bound.
            OdbcResult r = erp_.execute("SELECT EMail FROM Cliente WHERE Id_Rfc = ?", {clave});
            if (!r.rows.empty()) emailReceptor = erpText(r.value(r.rows.size() - 1, "EMail"));
        } catch (const std::exception&) {
            emailReceptor.clear();
        }
    }
    try {
        OdbcResult r = runQuery("Query_DFiscal", "$IDCLIENTE$", clave);
        LastRow v{r};
        TDomicilio d;
        d.setCalle(v("calle"));
        d.setNoExterior(v("noExterior"));
        d.setNoInterior(v("noInterior"));
        d.setColonia(v("colonia"));
        d.setLocalidad(v("localidad"));
        d.setReferencia(v("referencia"));
        d.setMunicipio(v("municipio"));
        d.setEstado(v("estado"));
        d.setPais(v("pais"));
        d.setCodigoPostal(v("codigoPostal"));
        domicilioReceptor = d;
        return true;
    } catch (const std::exception&) {
        warn(kMsgDireccionFalla);
        return false;
    }
}

bool VelmarSale::loadConceptos(const std::string& idVenta) {
    std::vector<TConcepto> conceptos;
    try {
        OdbcResult r = runQuery("Query_GlobalDetalle", "$IDVENTA$", idVenta);
        for (size_t i = 0; i < r.rows.size(); ++i) {
            TConcepto c;
            c.setCantidad(r.value(i, "cantidad"));
            c.setUnidad(r.value(i, "unidad"));
            c.setNoIdentificacion(r.value(i, "noIdentificacion"));
            c.setDescripcion(r.value(i, "descripcion"));
            c.setValorUnitario(r.value(i, "valorUnitario"));
            c.setImporte(r.value(i, "importe"));
            c.setIdArticulo(r.value(i, "id_articulo"));
            conceptos.push_back(std::move(c));
        }
        for (TConcepto& c : conceptos) {
            OdbcResult a = runQuery("Query_GlobalAduana", "$IDARTICULO$", c.getIdArticulo());
            LastRow av{a};
            c.setAduanaNumero(av("numero"));
            c.setAduanaFecha(av("fecha"));
            c.setAduanaNombre(av("aduana"));
            OdbcResult p = runQuery("Query_GlobalPredial", "$IDARTICULO$", c.getIdArticulo());
            c.setPredialNumero(LastRow{p}("numero"));
        }
    } catch (const std::exception&) {
        comprobante.setConceptos(std::move(conceptos));
        warn(kMsgDireccionFalla);
        return false;
    }
    const bool any = !conceptos.empty();
    comprobante.setConceptos(std::move(conceptos));
    return any;
}

bool VelmarSale::loadImpuestos(const std::string& idVenta) {
    TImpuestos imp;
    imp.setTotalImpuestosRetenidos(comprobante.getTotalImpuestosRetenidos());
    imp.setTotalImpuestosTrasladados(comprobante.getTotalImpuestosTrasladados());
    TImpLocal local;
    local.setTotaldeRetenciones(comprobante.getTotalRetencionesLocales());
    local.setTotaldeTraslados(comprobante.getTotalTrasladosLocales());
    bool ok = true;
    try {
        OdbcResult r = runQuery("Query_GlobalImpuestos", "$IDVENTA$", idVenta);
        for (size_t i = 0; i < r.rows.size(); ++i) {
            const std::string tipo = r.value(i, "tipo"), impuesto = r.value(i, "impuesto"),
                              tasa = r.value(i, "tasa"), importe = r.value(i, "importe");
            if (tipo == "1" && (impuesto == "IVA" || impuesto == "IEPS")) {
                TTraslado t;
                t.setImpuesto(impuesto);
                t.setTasa(tasa);
                t.setImporte(importe);
                imp.getTraslados().push_back(t);
            } else if (tipo == "1") {
                TTrasladosLocales t;
                t.setImpLocTrasladado(impuesto);
                t.setTasadeTraslado(tasa);
                t.setImporte(importe);
                local.getTrasladosLocales().push_back(t);
            } else if (tipo == "0" && (impuesto == "IVA" || impuesto == "ISR")) {
                TRetencion t;
                t.setImpuesto(impuesto);
                t.setImporte(importe);
                imp.getRetenciones().push_back(t);
            } else if (tipo == "0") {
                TRetencionesLocales t;
                t.setImpLocRetenido(impuesto);
                t.setTasadeRetencion(tasa);
                t.setImporte(importe);
                local.getRetencionesLocales().push_back(t);
            }
        }
    } catch (const std::exception&) {
        warn(kMsgDireccionFalla);
        ok = false;
    }
    comprobante.setImpuestos(imp);
    TComplemento complemento;
    complemento.setImpLocal(local);
    comprobante.setComplemento(complemento);
    return ok;
}

std::vector<std::string> VelmarSale::taxLines() const {
    std::vector<std::string> lines;
    if (receptor.getRfc() == kPublicoGeneral) return lines;
    const TImpuestos& imp = comprobante.getImpuestos();
    for (const auto& t : imp.getTraslados())
        lines.push_back(t.getImpuesto() + " (" + t.getTasa() + ") = " + t.getImporte());
    for (const auto& t : imp.getRetenciones()) lines.push_back(t.getImpuesto() + " Retenido = " + t.getImporte());
    const TImpLocal& local = comprobante.getComplemento().getImpLocal();
    for (const auto& t : local.getTrasladosLocales())
        lines.push_back(t.getImpLocTrasladado() + " " + t.getTasadeTraslado() + " = " + t.getImporte());
    for (const auto& t : local.getRetencionesLocales())
        lines.push_back(t.getImpLocRetenido() + " " + t.getTasadeRetencion() + " = " + t.getImporte());
    return lines;
}

bool VelmarSale::loadList(const char* query, const std::string& idVenta,
                          std::vector<TInformacionAdicional>& list,
                          const std::vector<std::pair<const char*, int>>& columns, bool runWhenEmpty,
                          bool silent) {
    list.clear();
    auto it = queries.find(query);
    if (!runWhenEmpty && (it == queries.end() || trim(it->second).empty())) return true;
    try {
        OdbcResult r = runQuery(query, "$IDVENTA$", idVenta);
        for (size_t i = 0; i < r.rows.size(); ++i) {
            TInformacionAdicional item;
            for (const auto& [column, campo] : columns) setCampo(item, campo, r.value(i, column));
            list.push_back(std::move(item));
        }
        return true;
    } catch (const std::exception&) {
        if (!silent) warn(kMsgAdicionalFalla);
        return false;
    }
}

bool VelmarSale::loadAdicionalCampo(const std::string& id) {
    return loadList("Query_Adicional", id, adicional.campos,
                    {{"Id_CampoAdicional", Id}, {"Titulo", Titulo}, {"Valor", Valor}}, true, false);
}
bool VelmarSale::loadAdicionalLeyenda(const std::string& id) {
    return loadList("Query_Adicional_Leyenda", id, adicional.leyendas, {{"Id_Leyenda", Id}, {"Valor", Valor}},
                    true, false);
}
bool VelmarSale::loadAdicionalEtiqueta(const std::string& id) {
    return loadList("Query_Adicional_Etiqueta", id, adicional.etiquetas, {{"Id_Etiqueta", Id}, {"Valor", Valor}},
                    true, true);
}
bool VelmarSale::loadAdicionalFirma(const std::string& id) {
    return loadList("Query_Adicional_Firma", id, adicional.firmas,
                    {{"Id_Firma", Id}, {"titulo", Titulo}, {"nombre", Valor}, {"cargo", Cargo}, {"area", Area}},
                    true, false);
}
bool VelmarSale::loadAdicionalImagen(const std::string& id) {
    return loadList("Query_Adicional_Imagen", id, adicional.imagenes, {{"Id_imagen", Id}, {"path", Valor}}, false,
                    false);
}
bool VelmarSale::loadAdicionalDesglose(const std::string& id) {
    return loadList("Query_Adicional_Desglose", id, adicional.desglose,
                    {{"Orden", Id}, {"Valor", Valor}, {"Titulo", Titulo}}, false, false);
}
bool VelmarSale::loadAdicionalExtra(const std::string& id) {
    adicional.cantidadLetra.clear();
    adicional.tituloComprobante.clear();
    auto it = queries.find("Query_Adicional_Extra");
    if (it == queries.end() || trim(it->second).empty()) return true;
    try {
        OdbcResult r = runQuery("Query_Adicional_Extra", "$IDVENTA$", id);
        LastRow v{r};
        adicional.cantidadLetra = v("cantidadLetra");
        adicional.tituloComprobante = v("tituloComprobante");
        return true;
    } catch (const std::exception&) {
        warn(kMsgAdicionalFalla);
        return false;
    }
}

}  // namespace travesa
