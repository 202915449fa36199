// The shipped layout files end to end: real outside tools read the PDFs.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "RenderFixture.h"
#include "support/FullCfdi.h"
#include "core/Encoding.h"
#include "core/FileIO.h"
#include "rendering/Kodrix.h"
#include "rendering/PrintPDF.h"
#include "core/StringCopyWarnings.h"

namespace fs = std::filesystem;

namespace travesa::test {
namespace {

std::string run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
    return out;
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

class ShippedLayoutTest : public RenderTest {
protected:
    // Renders with the shipped files, the bar code made from the invoice.
    pdftest::DrawnPages renderShipped(const Invoice& inv) {
        const fs::path xml = writeInvoice(inv);
        fs::create_directories(folder / "certikey");
        kodrix = folder / "certikey" / ("CFD" + inv.rfcEmisor + ".bmp");
        std::string uuid;
        createKodrixDeXml(xml, kodrix, uuid);
        return renderPdf(inv);
    }

    void expectCleanAndReadable(const pdftest::DrawnPages& d, const std::vector<std::string>& words) {
        const std::string check = run("qpdf --check " + quoted(lastPdf) + " 2>&1");
        EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
        const std::string text = run("pdftotext -layout " + quoted(lastPdf) + " - 2>/dev/null");
        for (const std::string& w : words) EXPECT_NE(text.find(w), std::string::npos) << w << "\n" << text;
        for (const auto& t : d.texts) {
            EXPECT_GE(t.x, 0) << t.text;
            EXPECT_GE(t.y, 0) << t.text;
            EXPECT_LE(t.y, 792) << t.text;
            const double width = double(t.size) * [&] {
                long long units = 0;
                for (char c : Utf8ToWin1252(t.text)) units += TPrintPDF::charWidth(uint8_t(c));
                return units;
            }() / 1000.0;
            EXPECT_LE(t.x + width, 612.5) << "page " << t.page << ": " << t.text;
        }
    }

    // The bar code read from the page that carries it.
    std::string qrOfPage(int page = 1) {
        const fs::path png = folder / "pagina";
        const std::string p = std::to_string(page);
        run("pdftoppm -r 200 -f " + p + " -l " + p + " -png " + quoted(lastPdf) + " " + quoted(png));
        for (const auto& e : fs::directory_iterator(folder.path()))
            if (e.path().filename().string().rfind("pagina", 0) == 0)
                return run("zbarimg -q --raw -Sbinary " + quoted(e.path()) + " 2>/dev/null");
        return {};
    }
};

TEST_F(ShippedLayoutTest, OnePageInvoice) {
    Invoice inv;
    inv.conceptos[0].descripcion = "Tornillo de acero inoxidable";
    auto d = renderShipped(inv);
    EXPECT_EQ(d.pageCount, 1) << dump(d);
    expectCleanAndReadable(d, {"AAA010101AAA", "BBB020202BBB", inv.uuid, "Tornillo de acero inoxidable", "1,160.00",
                               "MIL CIENTO SESENTA", "PESOS 00/100 MXN"});
    const std::string qr = qrOfPage();
    EXPECT_NE(qr.find("id=" + inv.uuid), std::string::npos) << qr;
    EXPECT_NE(qr.find("re=AAA010101AAA&rr=BBB020202BBB"), std::string::npos) << qr;
}

TEST_F(ShippedLayoutTest, EightyConceptInvoice) {
    Invoice inv;
    inv.conceptos.clear();
    for (int i = 1; i <= 80; ++i) {
        Invoice::Concepto c;
        c.descripcion = "Concepto numero " + std::to_string(i) +
                        (i % 7 == 0 ? " con una descripcion larga que ocupa mas de un renglon de la tabla de conceptos"
                                      " de la factura"
                                    : "");
        TRAVESA_STRING_COPY_WARNINGS_OFF
        c.cantidad = "2", c.valorUnitario = "5.00", c.importe = "10.00";
        TRAVESA_STRING_COPY_WARNINGS_ON
        if (i % 10 == 0) c.aduana = "Nuevo Laredo", c.numero = "10 47 3807 0001234", c.fecha = "2026-01-15";
        inv.conceptos.push_back(c);
    }
    inv.subTotal = "800.00", inv.total = "928.00";
    inv.traslados = {{"IVA", "16.00", "128.00"}};
    auto d = renderShipped(inv);
    EXPECT_GE(d.pageCount, 4);
    expectCleanAndReadable(d, {"Concepto numero 1", "Concepto numero 80", "Aduana:Nuevo Laredo", inv.uuid,
                               "NOVECIENTOS VEINTIOCHO", "928.00", "Cadena Original"});
    // The totals come once, on the last page of concepts; the cadena page closes.
    auto total = d.find("$ 928.00");
    ASSERT_EQ(total.size(), 1u);
    EXPECT_EQ(total[0].page, d.pageCount - 1);
    EXPECT_EQ(d.containing("Página " + std::to_string(d.pageCount - 1) + " de ", d.pageCount - 1).size(), 1u);
    // Every concept row lies inside the table's frame.
    for (const auto& t : d.texts)
        if (t.text.rfind("Concepto numero", 0) == 0) {
            EXPECT_GE(t.y, 200);
            EXPECT_LE(t.y, 566) << t.text;
        }
    EXPECT_NE(qrOfPage(d.pageCount - 1).find("928.000000&id=" + inv.uuid), std::string::npos);
}

TEST_F(ShippedLayoutTest, LeaseInvoice) {
    Invoice inv;
    inv.conceptos[0].descripcion = "Arrendamiento del local 4, Av. Constitución 100, mes de diciembre";
    inv.conceptos[0].cuentaPredial = "123456789";
    inv.subTotal = "10000.00", inv.total = "9493.33";
    inv.conceptos[0].valorUnitario = inv.conceptos[0].importe = "10000.00";
    inv.traslados = {{"IVA", "16.00", "1600.00"}};
    inv.retenciones = {{"ISR", "", "1000.00"}, {"IVA", "", "1066.67"}};
    inv.totalRetenidos = "2066.67";
    descripcionAdicional().conDescripcion = true;
    descripcionAdicional().texto = "Deposito en garantia recibido\nSegunda linea";
    auto d = renderShipped(inv);
    EXPECT_EQ(d.pageCount, 2);
    expectCleanAndReadable(d, {"ARRENDAMIENTO", "No. de Cuenta Predial del inmueble", "123456789", "ISR Retenido",
                               "IVA Retenido", "9,493.33", "NUEVE MIL CUATROCIENTOS NOVENTA Y TRES", inv.uuid,
                               "Descripción adicional - Folio: A17"});
    EXPECT_TRUE(d.find("FACTURA").empty());
    EXPECT_EQ(d.find("DEPOSITO EN GARANTIA RECIBIDO").size() + d.find("Deposito en garantia recibido", 2).size(), 1u);
    const std::string qr = qrOfPage();
    EXPECT_NE(qr.find("9493.330000&id=" + inv.uuid), std::string::npos) << qr;
}

TEST_F(ShippedLayoutTest, InvoiceWithEveryField) {
    // Customs data, a property account, discount, transferred, withheld and
    // local taxes, an addenda of another kind, to the generic receiver.
    const fs::path xml = folder / "xmlexped" / "AAA010101AAA" / "A123-xml.xml";
    fs::create_directories(xml.parent_path());
    writeFileAtomic(xml, fullCfdiXml());
    TCFDViewer viewer(xml, document);
    viewer.createPdf();
    lastPdf = folder / "pdfexped" / "AAA010101AAA" / "A123-xml.pdf";
    auto d = read(lastPdf);
    EXPECT_EQ(d.pageCount, 1);
    expectCleanAndReadable(d, {"Tornillo", "Aduana:Nuevo Laredo", "Descuento:", "50.00", "1,632.50",
                               "MIL SEISCIENTOS TREINTA Y DOS"});
    // The generic receiver: no tax rows.
    EXPECT_TRUE(d.containing("Retenido").empty());
}

// Every bar code file has the same size, and the next invoice's may be
// written in place within one clock tick: the page must show the bar code
// the file holds now, never the one drawn for the invoice before.
TEST_F(ShippedLayoutTest, NextInvoiceShowsItsOwnBarCodeFromTheSameFile) {
    Invoice first;
    renderShipped(first);
    ASSERT_NE(qrOfPage().find("id=" + first.uuid), std::string::npos);

    Invoice next;
    next.rfcReceptor = "CCC030303CC3";
    next.uuid = "0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9";
    const fs::path xml = writeInvoice(next);
    const fs::path made = folder / "next.bmp";
    std::string uuid;
    createKodrixDeXml(xml, made, uuid);
    const std::string bytes = readFile(made);
    ASSERT_EQ(bytes.size(), fs::file_size(kodrix));
    const auto stamp = fs::last_write_time(kodrix);
    {
        std::ofstream same(kodrix, std::ios::binary | std::ios::in | std::ios::out);
        same.write(bytes.data(), std::streamsize(bytes.size()));
    }
    fs::last_write_time(kodrix, stamp);
    for (const auto& e : fs::directory_iterator(folder.path()))
        if (e.path().filename().string().rfind("pagina", 0) == 0) fs::remove(e.path());

    renderPdf(next);
    const std::string qr = qrOfPage();
    EXPECT_NE(qr.find("rr=CCC030303CC3"), std::string::npos) << qr;
    EXPECT_NE(qr.find("id=" + next.uuid), std::string::npos) << qr;
}

}  // namespace
}  // namespace travesa::test
