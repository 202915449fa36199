#pragma once
// The printing copy of a stamped CFDI 3.2 that the SQL Server road hands to
// the PDF library: the stamped invoice plus the suite's `addenda:Addenda` as
// the root's last child. Concepts, currency, discount, IEPS, local taxes and
// each addenda section are chosen per test. Values are UTF-8 and escaped
// when written; an empty value leaves its attribute out.
#include <string>
#include <vector>

namespace travesa::test {

struct PrintCopyCfdi {
    struct Concepto {
        std::string cantidad = "1", unidad = "PZA", noIdentificacion, descripcion = "Servicio",
                    valorUnitario = "1000.00", importe = "1000.00";
        std::string pedimento, fechaPedimento, aduana;  // InformacionAduanera when pedimento is set
        std::string cuentaPredial;                      // CuentaPredial when set
    };
    struct Tax {
        std::string impuesto, tasa, importe;
    };
    struct LocalTax {
        std::string nombre, tasa, importe;
    };
    struct AddendaItem {
        std::string id, valor, titulo, cargo, area;
    };

    std::string serie = "A", folio = "17";
    std::string rfcEmisor = "AAA010101AAA", nombreEmisor = "Comercial Ñandú SA de CV";
    std::string regimen = "General de Ley Personas Morales";
    std::string rfcReceptor = "BBB020202BB1", nombreReceptor = "Distribuidora del Norte SA de CV";
    std::string tipoDeComprobante = "ingreso";
    std::string subTotal = "1000.00", descuento, motivoDescuento, total = "1160.00";
    std::string moneda, tipoCambio;  // left out when empty
    std::string condicionesDePago;
    std::string uuid = "6F8B2C1A-3D4E-4F50-8A9B-0C1D2E3F4A5B";
    bool stamped = true;
    std::string extraRootAttributes;  // written as they stand, e.g. " NumCtaPago=\"1234\""
    std::string extraComplemento;     // elements written as they stand inside cfdi:Complemento

    std::vector<Concepto> conceptos{Concepto{}};
    std::vector<Tax> traslados{{"IVA", "16.00", "160.00"}};
    std::vector<Tax> retenciones;
    std::vector<LocalTax> trasladosLocales, retencionesLocales;

    // The addenda is written when `addenda` is set.
    bool addenda = true;
    std::string tituloComprobante, cantidadLetra;
    std::vector<AddendaItem> camposAdicionales, leyendas, etiquetas, firmas, desglose, imagenes;

    // n concepts "Concepto <i>" of 1 x 10.00, with subTotal and total to match (IVA 16%).
    static PrintCopyCfdi withConcepts(int n);

    std::string toXml() const;
};

}  // namespace travesa::test
