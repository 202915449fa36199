<?xml version="1.0" encoding="UTF-8"?>
<!--
  Cadena original of a CFDI 3.2 invoice.

  The output is every field of the cadena, each one preceded by "|", and
  nothing after the last field; the sealing engine frames it as
  "|" + output + "||", which gives the standard's "||f1|f2|...|fn||".

  Field rules of the published standard:
    - a required field always gives "|" + normalize-space(value);
    - an optional field gives the same whenever its attribute is present,
      so an empty attribute gives a bare "|", and a missing one nothing.

  Order of the fields:
    Comprobante: version, fecha, tipoDeComprobante, formaDePago,
      condicionesDePago?, subTotal, descuento?, TipoCambio?, Moneda?, total,
      metodoDePago, LugarExpedicion, NumCtaPago?, FolioFiscalOrig?,
      SerieFolioFiscalOrig?, FechaFolioFiscalOrig?, MontoFolioFiscalOrig?
      (serie, folio, sello, noCertificado and certificado are not part of it)
    Emisor: rfc, nombre?;
      DomicilioFiscal: calle, noExterior?, noInterior?, colonia?,
        localidad?, referencia?, municipio, estado, pais, codigoPostal;
      ExpedidoEn (as any address, below); each RegimenFiscal: Regimen
    Receptor: rfc, nombre?; Domicilio (as any address, below)
    address (ExpedidoEn, Domicilio): calle?, noExterior?, noInterior?,
      colonia?, localidad?, referencia?, municipio?, estado?, pais,
      codigoPostal?
    each Concepto: cantidad, unidad, noIdentificacion?, descripcion,
      valorUnitario, importe; every InformacionAduanera below it (also
      inside its Parte elements): numero, fecha, aduana?; CuentaPredial:
      numero; then the known complements of ComplementoConcepto
    Impuestos: each Retencion: impuesto, importe; totalImpuestosRetenidos?;
      each Traslado: impuesto, tasa, importe; totalImpuestosTrasladados?
    Complemento, each child in document order:
      implocal:ImpuestosLocales 1.0: version, TotaldeRetenciones,
        TotaldeTraslados; each RetencionesLocales: ImpLocRetenido,
        TasadeRetencion, Importe; each TrasladosLocales: ImpLocTrasladado,
        TasadeTraslado, Importe
      leyendasFisc:LeyendasFiscales 1.0: version; each Leyenda:
        disposicionFiscal?, norma?, textoLeyenda
      tfd:TimbreFiscalDigital and any other complement: nothing
    Addenda: nothing

  The stylesheet is self-contained: it includes nothing and reads nothing.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:cfdi="http://www.sat.gob.mx/cfd/3"
    xmlns:implocal="http://www.sat.gob.mx/implocal"
    xmlns:leyendasFisc="http://www.sat.gob.mx/leyendasFiscales"
    xmlns:tfd="http://www.sat.gob.mx/TimbreFiscalDigital"
    exclude-result-prefixes="cfdi implocal leyendasFisc tfd">

  <xsl:output method="text" version="1.0" encoding="UTF-8" indent="no"/>

  <!-- "|" + the value with its blanks collapsed; always written. -->
  <xsl:template name="Requerido">
    <xsl:param name="valor"/>
    <xsl:text>|</xsl:text>
    <xsl:value-of select="normalize-space(string($valor))"/>
  </xsl:template>

  <!-- Written only when the attribute is there, even when it is empty. -->
  <xsl:template name="Opcional">
    <xsl:param name="valor"/>
    <xsl:if test="$valor">
      <xsl:text>|</xsl:text>
      <xsl:value-of select="normalize-space(string($valor))"/>
    </xsl:if>
  </xsl:template>

  <xsl:template match="/">
    <xsl:apply-templates select="cfdi:Comprobante" mode="cadena"/>
  </xsl:template>

  <xsl:template match="cfdi:Comprobante" mode="cadena">
    <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@version"/></xsl:call-template>
    <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@fecha"/></xsl:call-template>
    <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@tipoDeComprobante"/></xsl:call-template>
    <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@formaDePago"/></xsl:call-template>
    <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@condicionesDePago"/></xsl:call-template>
    <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@subTotal"/></xsl:call-template>
    <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@descuento"/></xsl:call-template>
    <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@TipoCambio"/></xsl:call-template>
    <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@Moneda"/></xsl:call-template>
    <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@total"/></xsl:call-template>
    <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@metodoDePago"/></xsl:call-template>
    <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@LugarExpedicion"/></xsl:call-template>
    <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@NumCtaPago"/></xsl:call-template>
    <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@FolioFiscalOrig"/></xsl:call-template>
    <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@SerieFolioFiscalOrig"/></xsl:call-template>
    <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@FechaFolioFiscalOrig"/></xsl:call-template>
    <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@MontoFolioFiscalOrig"/></xsl:call-template>
    <xsl:apply-templates select="cfdi:Emisor" mode="cadena"/>
    <xsl:apply-templates select="cfdi:Receptor" mode="cadena"/>
    <xsl:apply-templates select="cfdi:Conceptos/cfdi:Concepto" mode="cadena"/>
    <xsl:apply-templates select="cfdi:Impuestos" mode="cadena"/>
    <xsl:apply-templates select="cfdi:Complemento/*" mode="complemento"/>
  </xsl:template>

  <xsl:template match="cfdi:Emisor" mode="cadena">
    <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@rfc"/></xsl:call-template>
    <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@nombre"/></xsl:call-template>
    <xsl:apply-templates select="cfdi:DomicilioFiscal" mode="cadena"/>
    <xsl:apply-templates select="cfdi:ExpedidoEn" mode="domicilio"/>
    <xsl:for-each select="cfdi:RegimenFiscal">
      <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@Regimen"/></xsl:call-template>
    </xsl:for-each>
  </xsl:template>

  <xsl:template match="cfdi:DomicilioFiscal" mode="cadena">
    <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@calle"/></xsl:call-template>
    <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@noExterior"/></xsl:call-template>
    <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@noInterior"/></xsl:call-template>
    <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@colonia"/></xsl:call-template>
    <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@localidad"/></xsl:call-template>
    <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@referencia"/></xsl:call-template>
    <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@municipio"/></xsl:call-template>
    <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@estado"/></xsl:call-template>
    <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@pais"/></xsl:call-template>
    <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@codigoPostal"/></xsl:call-template>
  </xsl:template>

  <!-- ExpedidoEn and the receiver's Domicilio: only the country is required. -->
  <xsl:template match="*" mode="domicilio">
    <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@calle"/></xsl:call-template>
    <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@noExterior"/></xsl:call-template>
    <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@noInterior"/></xsl:call-template>
    <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@colonia"/></xsl:call-template>
    <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@localidad"/></xsl:call-template>
    <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@referencia"/></xsl:call-template>
    <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@municipio"/></xsl:call-template>
    <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@estado"/></xsl:call-template>
    <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@pais"/></xsl:call-template>
    <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@codigoPostal"/></xsl:call-template>
  </xsl:template>

  <xsl:template match="cfdi:Receptor" mode="cadena">
    <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@rfc"/></xsl:call-template>
    <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@nombre"/></xsl:call-template>
    <xsl:apply-templates select="cfdi:Domicilio" mode="domicilio"/>
  </xsl:template>

  <xsl:template match="cfdi:Concepto" mode="cadena">
    <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@cantidad"/></xsl:call-template>
    <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@unidad"/></xsl:call-template>
    <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@noIdentificacion"/></xsl:call-template>
    <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@descripcion"/></xsl:call-template>
    <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@valorUnitario"/></xsl:call-template>
    <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@importe"/></xsl:call-template>
    <!-- Customs data count wherever they sit below the concept (also in a Parte). -->
    <xsl:for-each select=".//cfdi:InformacionAduanera">
      <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@numero"/></xsl:call-template>
      <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@fecha"/></xsl:call-template>
      <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@aduana"/></xsl:call-template>
    </xsl:for-each>
    <xsl:for-each select="cfdi:CuentaPredial">
      <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@numero"/></xsl:call-template>
    </xsl:for-each>
    <xsl:apply-templates select="cfdi:ComplementoConcepto/*" mode="complemento"/>
  </xsl:template>

  <xsl:template match="cfdi:Impuestos" mode="cadena">
    <xsl:for-each select="cfdi:Retenciones/cfdi:Retencion">
      <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@impuesto"/></xsl:call-template>
      <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@importe"/></xsl:call-template>
    </xsl:for-each>
    <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@totalImpuestosRetenidos"/></xsl:call-template>
    <xsl:for-each select="cfdi:Traslados/cfdi:Traslado">
      <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@impuesto"/></xsl:call-template>
      <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@tasa"/></xsl:call-template>
      <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@importe"/></xsl:call-template>
    </xsl:for-each>
    <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@totalImpuestosTrasladados"/></xsl:call-template>
  </xsl:template>

  <!-- Local taxes 1.0. -->
  <xsl:template match="implocal:ImpuestosLocales" mode="complemento">
    <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@version"/></xsl:call-template>
    <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@TotaldeRetenciones"/></xsl:call-template>
    <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@TotaldeTraslados"/></xsl:call-template>
    <xsl:for-each select="implocal:RetencionesLocales">
      <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@ImpLocRetenido"/></xsl:call-template>
      <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@TasadeRetencion"/></xsl:call-template>
      <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@Importe"/></xsl:call-template>
    </xsl:for-each>
    <xsl:for-each select="implocal:TrasladosLocales">
      <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@ImpLocTrasladado"/></xsl:call-template>
      <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@TasadeTraslado"/></xsl:call-template>
      <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@Importe"/></xsl:call-template>
    </xsl:for-each>
  </xsl:template>

  <!-- Fiscal legends 1.0. -->
  <xsl:template match="leyendasFisc:LeyendasFiscales" mode="complemento">
    <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@version"/></xsl:call-template>
    <xsl:for-each select="leyendasFisc:Leyenda">
      <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@disposicionFiscal"/></xsl:call-template>
      <xsl:call-template name="Opcional"><xsl:with-param name="valor" select="@norma"/></xsl:call-template>
      <xsl:call-template name="Requerido"><xsl:with-param name="valor" select="@textoLeyenda"/></xsl:call-template>
    </xsl:for-each>
  </xsl:template>

  <!-- The stamp has a cadena of its own; it adds nothing here. -->
  <xsl:template match="tfd:TimbreFiscalDigital" mode="complemento"/>

  <!-- Complements this suite does not write add nothing either. -->
  <xsl:template match="*" mode="complemento" priority="-1"/>

</xsl:stylesheet>
