// The suite's addenda: golden texts for its edge cases, every escape, and
// that it parses inside a stamped document.
#include <gtest/gtest.h>

#include "core/XmlDocument.h"
#include "issuing/Addenda.h"

using namespace travesa;

namespace {

TInformacionAdicional item(std::string id, std::string valor, std::string titulo = {}, std::string cargo = {},
                           std::string area = {}) {
    TInformacionAdicional i;
    i.setId(std::move(id));
    i.setValor(std::move(valor));
    i.setTitulo(std::move(titulo));
    i.setCargo(std::move(cargo));
    i.setArea(std::move(area));
    return i;
}

const std::string kStart = std::string("<cfdi:Addenda xmlns:addenda=\"") + kAddendaNamespace +
                           "\" xsi:schemaLocation=\"" + kAddendaNamespace + " " + kAddendaNamespace + ".xsd\">";

}  // namespace

TEST(Addenda, GoldenTexts) {
    InformacionAdicional info;
    info.tituloComprobante = "Factura";
    info.cantidadLetra = "CIEN PESOS";
    EXPECT_EQ(buildAddenda(info), "");  // only the extra texts: no addenda

    info = {};
    info.leyendas.push_back(item("1", "Gracias"));
    EXPECT_EQ(buildAddenda(info), kStart + "<addenda:Addenda ><addenda:Leyendas><addenda:Leyenda valor=\"Gracias\" "
                                           "id=\"1\" /></addenda:Leyendas></addenda:Addenda></cfdi:Addenda>");

    info = {};
    info.desglose.push_back(item("2", "100.00", "Flete"));
    info.tituloComprobante = "Nota";
    EXPECT_EQ(buildAddenda(info),
              kStart + "<addenda:Addenda tituloComprobante=\"Nota\" ><addenda:Desglose><addenda:ElementoDesglose "
                       "titulo=\"Flete\" cantidad=\"100.00\" orden=\"2\" /></addenda:Desglose></addenda:Addenda>"
                       "</cfdi:Addenda>");

    // Groups in their fixed order whatever was loaded first; every escape.
    info = {};
    info.imagenes.push_back(item("9", "a.png"));
    info.firmas.push_back(item("1", "Peña & Sáenz", "Autorizó", "Gerente", "Ventas"));
    info.etiquetas.push_back(item("3", "it's"));
    info.campos.push_back(item("1", "<\"x\">", "Pedido"));
    info.cantidadLetra = "UNO & DOS";
    EXPECT_EQ(buildAddenda(info),
              kStart +
                  "<addenda:Addenda cantidadLetra=\"UNO &amp; DOS\" >"
                  "<addenda:CamposAdicionales><addenda:CampoAdicional titulo=\"Pedido\" "
                  "valor=\"&lt;&quot;x&quot;&gt;\" id=\"1\" /></addenda:CamposAdicionales>"
                  "<addenda:Etiquetas><addenda:Etiqueta valor=\"it&apos;s\" id=\"3\" /></addenda:Etiquetas>"
                  "<addenda:Firmas><addenda:Firma nombre=\"Peña &amp; Sáenz\" id=\"1\" titulo=\"Autorizó\" "
                  "cargo=\"Gerente\" area=\"Ventas\" /></addenda:Firmas>"
                  "<addenda:Imagenes><addenda:Imagen path=\"a.png\" id=\"9\" /></addenda:Imagenes>"
                  "</addenda:Addenda></cfdi:Addenda>");
}

TEST(Addenda, DropsWhatXmlCannotHoldAndParsesInsideAStampedDocument) {
    InformacionAdicional info;
    info.campos.push_back(item("1", std::string("a\x01" "b\x1F" "c\tok"), "T\x0B"));
    info.leyendas.push_back(item("2", "Ñandú &amp; <b>"));
    const std::string addenda = buildAddenda(info);
    EXPECT_NE(addenda.find("valor=\"abc\tok\""), std::string::npos);
    EXPECT_NE(addenda.find("titulo=\"T\""), std::string::npos);

    const std::string doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" version=\"3.2\"><cfdi:Complemento>"
        "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" UUID=\"x\"/>"
        "</cfdi:Complemento>" +
        addenda + "</cfdi:Comprobante>";
    XmlDocument parsed;
    EXPECT_NO_THROW(parsed.loadText(doc));
}
