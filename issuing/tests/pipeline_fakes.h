#pragma once
// Stand-ins for the pipeline's outside services in tests: a stamping service
// that stamps whatever it gets (or answers an error), a renderer and a ticket
// printer that record their calls.
#include <functional>
#include <string>
#include <vector>

#include "core/FileIO.h"
#include "core/IniFile.h"
#include "issuing/Pipeline.h"
#include "issuing/Stamping.h"
#include "issuing/VelmarSale.h"

namespace travesa::test {

inline const std::string kStampUuid = "6F2A3C4D-1B2E-4F3A-9B8C-7D6E5F4A3B2C";

// Stamps whatever it gets by adding a complete stamp; or answers an error.
class ScriptedStamper : public StampingService {
public:
    int calls = 0;
    std::string error;             // non-empty: the reply
    std::string uuid = kStampUuid;
    std::function<void()> during;  // runs inside the call (a second click)
    std::string lastSent;          // the text of the last stamping call

    std::string obtieneTimbre(const std::string&, const std::string&, const std::string&,
                              const std::string&) override {
        return "101 - 10 / 10";
    }
    std::string consumeTimbres(const std::string&, const std::string&, const std::string&, const std::string&,
                               const std::string& cfdi) override {
        ++calls;
        lastSent = cfdi;
        if (during) during();
        if (!error.empty()) return error;
        const std::string tfd =
            "<cfdi:Complemento><tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
            "version=\"1.0\" UUID=\"" + uuid + "\" FechaTimbrado=\"2014-03-15T10:31:00\" selloCFD=\"" +
            documentSello(cfdi) + "\" noCertificadoSAT=\"20001000000300022323\" selloSAT=\"c2F0\"/>"
            "</cfdi:Complemento>";
        const size_t close = cfdi.rfind("</cfdi:Comprobante>");
        return "101 - " + cfdi.substr(0, close) + tfd + "</cfdi:Comprobante>";
    }
    std::string pruebaCFDIs(const std::string& u, const std::string& p, const std::string& r, const std::string& s,
                            const std::string& c) override {
        return consumeTimbres(u, p, r, s, c);
    }
};

// Records what it renders and writes a small PDF, or fails: stopping the
// output with `error`, or (goOn) as a renderer that told the person itself.
class ScriptedRenderer : public PdfRenderer {
public:
    std::string error;
    bool goOn = false;
    std::vector<std::string> calls;
    PdfResult render(const PdfJob& job, Prompter&) override {
        calls.push_back(job.source.string());
        if (goOn) return PdfResult::toldGoOn();
        if (!error.empty()) return PdfResult::stop(error);
        writeFileAtomic(job.pdf, "%PDF-1.4\n");
        return PdfResult::written();
    }
};

// Stand-ins that always fail, as an installation without them would.
class UnavailablePdfRenderer : public PdfRenderer {
public:
    PdfResult render(const PdfJob&, Prompter&) override {
        return PdfResult::stop("la generación del PDF no está disponible.");
    }
};
class UnavailableTicketPrinter : public TicketPrinter {
public:
    std::string print(const std::filesystem::path&, int, const std::string&) override {
        return "la impresión de tickets no está disponible.";
    }
};

class RecordingPrinter : public TicketPrinter {
public:
    std::vector<DatosTicket> datos;
    std::vector<std::filesystem::path> printed;
    void setDatosFactura(const DatosTicket& d) override { datos.push_back(d); }
    std::string print(const std::filesystem::path& file, int, const std::string&) override {
        printed.push_back(file);
        return {};
    }
};

// A sale of the SQL Server road loaded as its form loads it, on a series.
inline bool loadVelmarSale(VelmarSale& sale, const std::string& serie, const std::string& id) {
    sale.readSettings();
    sale.loadSeriesTimbres();
    for (size_t i = 0; i < sale.series.size(); ++i)
        if (sale.series[i].rfind(serie + "->", 0) == 0) sale.selectSerie(static_cast<int>(i));
    return sale.loadSale(id);
}

// The local stamping service keeps its records in a folder of the program
// folder, starting with `saldo` stamps; NAVOLT_HOME names it until the test
// unsets it.
inline std::filesystem::path localNavolt(const std::filesystem::path& prog, int saldo) {
    const std::filesystem::path navolt = prog / "navolt";
    std::filesystem::create_directories(navolt);
    IniFile(navolt / "navolt.ini").writeInteger("Saldos", "Inicial", saldo);
    setenv("NAVOLT_HOME", navolt.c_str(), 1);
    return navolt;
}

}  // namespace travesa::test
