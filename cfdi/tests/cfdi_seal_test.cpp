// The writer's complete invoice sealed with the sealing engine: the seal
// verifies with openssl over the cadena, the sealed file is still well-formed,
// and the reader gives back the same cadena, the seal and the values.
#include <gtest/gtest.h>

#include <string>

#include "CfdiGolden.h"
#include "cfdi/CFDReader.h"
#include "core/Encoding.h"
#include "cfdi/Signer.h"
#include "support/ScriptedPrompter.h"
#include "support/SealFiles.h"
#include "support/TempProgramFolder.h"

using namespace travesa;

namespace {

struct Sealed {
    std::string sello, cadena;
    std::filesystem::path file;
};

Sealed seal(const test::TempProgramFolder& folder, const test::SealFiles& files, const std::string& xml,
            const std::string& name) {
    test::ScriptedPrompter prompter;
    TSigner signer(&prompter);
    signer.setArchivoCer(files.cer.string());
    signer.setArchivoKey(files.key.string());
    signer.setPassword(files.password);
    Sealed s{{}, {}, folder / name};
    signer.setArchivoSalida(s.file.string());
    signer.setXml(xml);
    EXPECT_TRUE(signer.sign());
    EXPECT_TRUE(prompter.shown.empty());
    s.sello = signer.getSello();
    s.cadena = signer.getCadenaOriginal();
    return s;
}

}  // namespace

TEST(CfdiSeal, GoldenInvoiceSealsVerifiesAndReadsBack) {
    test::TempProgramFolder folder;
    test::SealFiles files = test::makeSealFiles(folder.path());
    test::GoldenInvoice g = test::makeGoldenInvoice();
    g.comprobante.setNoCertificado(files.number);
    Sealed s = seal(folder, files, g.write(), "sellado.xml");
    ASSERT_FALSE(s.sello.empty());

    EXPECT_TRUE(test::opensslVerifiesSello(files.cer, s.cadena, s.sello));
    EXPECT_TRUE(test::xmllintAccepts(s.file));

    TCFDReader r(s.file);
    EXPECT_EQ(r.CadenaOriginal, s.cadena);
    EXPECT_EQ(r.ValueByPath("sello"), s.sello);
    EXPECT_EQ(r.ValueByPath("certificado"), FileToBase64(files.cer));
    EXPECT_EQ(r.ValueByPath("noCertificado"), files.number);

    // Every block of the document reaches the cadena, with escapes undone and
    // blanks collapsed as the standard wants.
    EXPECT_TRUE(s.cadena.starts_with("||3.2|2026-12-17T09:30:00|ingreso|Pago en una sola exhibición|")) << s.cadena;
    EXPECT_TRUE(s.cadena.ends_with("||")) << s.cadena;
    for (const std::string piece :
         {"|AAA010101AAA|Comercializadora Pérez & Hijos <Norte>|Calle fiscal & Ñandú|",
          "|Calle sucursal & Ñandú|", "|Régimen General de Ley Personas Morales|",
          "|BBB020202BB2|Cliente \"Único\" S.A. de C.V.|Calle cliente & Ñandú|",
          "|Bomba de agua 1/2\" marca \"Ñu\"|", "|10 47 3807 6001234|2026-10-01|Manzanillo|",
          "|CP-123-456|", "|ISR|50.00|IVA|60.00|110.00|IVA|16.00|232.00|IEPS|0.00|0.00|232.00|",
          "|Cinco al millar & obra|0.50|7.25|", "|Impuesto sobre hospedaje|3.00|5.50|",
          "Impuesto retenido de conformidad con la Ley del Impuesto al Valor Agregado"})
        EXPECT_NE(s.cadena.find(piece), std::string::npos) << piece << "\n" << s.cadena;
}

TEST(CfdiSeal, ReaderCadenaEqualsTheSealsForTextOutsideTheCodePage) {
    test::TempProgramFolder folder;
    test::SealFiles files = test::makeSealFiles(folder.path());
    test::GoldenInvoice g = test::makeGoldenInvoice();
    g.comprobante.setNoCertificado(files.number);
    g.comprobante.getConceptos()[0].setDescripcion("Estrella ★ y euro €");
    Sealed s = seal(folder, files, g.write(), "estrella.xml");
    ASSERT_FALSE(s.sello.empty());
    EXPECT_TRUE(test::opensslVerifiesSello(files.cer, s.cadena, s.sello));

    TCFDReader r(s.file);
    EXPECT_EQ(r.CadenaOriginal, s.cadena);
    // The cadena holds what windows-1252 can: the star becomes "?", the euro stays.
    EXPECT_NE(r.CadenaOriginal.find("|Estrella ? y euro €|"), std::string::npos) << r.CadenaOriginal;
}
