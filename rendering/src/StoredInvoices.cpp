#include "rendering/StoredInvoices.h"

#include <algorithm>
#include <unordered_map>

#include "company/CompanySchema.h"
#include "core/Database.h"
#include "core/FileIO.h"
#include "core/ProgramFolder.h"
#include "rendering/CFDViewer.h"
#include "rendering/Kodrix.h"

namespace fs = std::filesystem;

namespace travesa {

namespace {

std::string registroMes(const std::string& key, int month, int year) {
    return key + "cfd" + std::to_string(month) + std::to_string(year);
}

void checkCompany(const ViewerCompany& c) {
    if (!isValidCompanyKey(c.key) || !isPlainSegment(c.rfc)) throw StoredInvoiceError(kItemNoValido);
}

}  // namespace

bool existeRegistroMes(Database& db, const std::string& key, int month, int year) {
    return db.tableExists(registroMes(key, month, year));
}

std::vector<std::string> listaCfdMes(Database& db, const std::string& key, int month, int year) {
    std::vector<std::string> items;
    if (!isValidCompanyKey(key)) return items;
    const std::string table = registroMes(key, month, year);
    if (!db.tableExists(table)) return items;
    const std::string branches = key + "dbsucursales";
    if (!db.tableExists(branches)) return items;
    // One pass over the register; rows are grouped by branch and ordered by
    // serie and folio here, so a month costs in proportion to its invoices.
    std::unordered_map<std::string, size_t> branchIndex;
    std::vector<std::string> names;
    {
        Statement st = db.prepare("SELECT sucname FROM " + quoteIdentifier(branches) + " ORDER BY rowid");
        while (st.step()) {
            names.push_back(st.text(0));
            branchIndex.emplace(names.back(), names.size() - 1);  // the first row of a name counts
        }
    }
    struct Row {
        size_t branch;
        std::string serie;
        int64_t folio;
        std::string folioText;
    };
    std::vector<Row> rows;
    Statement st = db.prepare("SELECT sucname, serie, folio FROM " + quoteIdentifier(table));
    while (st.step()) {
        const auto b = branchIndex.find(st.text(0));
        if (b == branchIndex.end()) continue;
        rows.push_back({b->second, st.text(1), st.integer(2), st.text(2)});
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.branch != b.branch) return a.branch < b.branch;
        if (a.serie != b.serie) return a.serie < b.serie;
        return a.folio < b.folio;
    });
    items.reserve(rows.size());
    for (const Row& r : rows) items.push_back(r.serie + "->" + r.folioText);
    return items;
}

ItemCfd parseItemCfd(const std::string& item) {
    const auto arrow = item.find("->");
    const auto gt = item.find('>');
    if (arrow == std::string::npos || gt == std::string::npos) throw StoredInvoiceError(kItemNoValido);
    ItemCfd out{item.substr(0, arrow), item.substr(gt + 1)};
    const bool serieOk = out.serie.empty() || isPlainSegment(out.serie);
    bool folioOk = !out.folio.empty();
    for (char c : out.folio)
        if (c < '0' || c > '9') folioOk = false;
    if (!serieOk || !folioOk) throw StoredInvoiceError(kItemNoValido);
    return out;
}

fs::path archivoDeItem(const ViewerCompany& company, const std::string& item) {
    checkCompany(company);
    const ItemCfd cfd = parseItemCfd(item);
    std::string uuid;
    const std::string reports = company.key + "CFD_Reports";
    if (company.db && company.db->tableExists(reports)) {
        Statement st = company.db->prepare("SELECT uuid FROM " + quoteIdentifier(reports) +
                                           " WHERE serie = ? AND folio = ? ORDER BY rowid LIMIT 1");
        st.bind(1, cfd.serie).bind(2, cfd.folio);
        if (st.step()) uuid = st.text(0);
    }
    const fs::path xmlexped = programPath("xmlexped");
    if (uuid.empty()) return xmlexped / ("CFD" + company.key + cfd.serie + cfd.folio + ".xml");
    if (!isValidUuid(uuid)) throw StoredInvoiceError(kItemNoValido);
    const fs::path uuidFirst = xmlexped / company.rfc / (uuid + "-" + cfd.serie + cfd.folio + ".xml");
    if (fs::exists(uuidFirst)) return uuidFirst;
    return xmlexped / company.rfc / (cfd.serie + cfd.folio + "-" + uuid + ".xml");
}

void renderizaCfd(const ViewerCompany& company, const fs::path& xml, XmlDocument& doc, const CadenaTimbreFn& cadena,
                  std::string& cadenaTimbre, const std::optional<FormatoPdf>& formato) {
    checkCompany(company);
    // An oversize or odd file is refused before anything reads it whole.
    ReadProblem why = ReadProblem::None;
    const std::optional<std::string> read = readRegularFile(xml, kXmlSizeLimit, &why, Links::Follow);
    if (!read) throw StoredInvoiceError(describeReadProblem(xml, why, kXmlSizeLimit));
    const std::string& text = *read;
    cadenaTimbre = cadena(text);
    const fs::path bitmap = programPath("certikey") / ("CFD" + company.rfc + ".bmp");
    fs::create_directories(bitmap.parent_path());
    std::string uuid;
    createKodrixDeXml(xml, bitmap, uuid);
    TCFDViewer viewer(xml, doc);
    const fs::path logo = programPath("db") / (company.key + "dimage.bmp");
    if (fs::exists(logo)) viewer.setRutaLogo(logo);
    if (fs::exists(bitmap)) viewer.setRutaKodrix(bitmap);
    if (formato)
        viewer.createPdfConFormato(formato->pdf, formato->templatesFile, formato->formatFile);
    else
        viewer.createPdf();
}

}  // namespace travesa
