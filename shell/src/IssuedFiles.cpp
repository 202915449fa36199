#include "shell/IssuedFiles.h"

#include <exception>
#include <system_error>

#include "core/FileIO.h"
#include "core/ProgramFolder.h"
#include "rendering/PdfPath.h"

namespace fs = std::filesystem;

namespace travesa::shell {

namespace {

// Every name from the data that becomes part of a path must be one plain
// segment; an empty series is allowed (it adds nothing to a name).
bool safeNames(const IssuedDoc& doc) {
    if (!isPlainSegment(doc.rfc) || !isPlainSegment(doc.key) || !isPlainSegment(doc.folio)) return false;
    if (!doc.serie.empty() && !isPlainSegment(doc.serie)) return false;
    return doc.uuid.empty() || isValidUuid(doc.uuid);
}

// The issuer's folders under xmlexped or pdfexped: the RFC's, and the key's
// when it differs (one issuing road stores under the key).
std::vector<fs::path> issuerFolders(const IssuedDoc& doc, const char* base) {
    std::vector<fs::path> out{programFolder() / base / doc.rfc};
    if (doc.key != doc.rfc) out.push_back(programFolder() / base / doc.key);
    return out;
}

std::string current(const IssuedDoc& d, const char* ext) { return d.serie + d.folio + "-" + d.uuid + ext; }
std::string earlier(const IssuedDoc& d, const char* ext) { return d.uuid + "-" + d.serie + d.folio + ext; }
fs::path oldest(const IssuedDoc& d, const char* base, const char* ext) {
    return programFolder() / base / ("CFD" + d.key + d.serie + d.folio + ext);
}

bool isFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

}  // namespace

SerieFolio parseSerieFolio(std::string_view text) {
    SerieFolio sf;
    const size_t arrow = text.find("->");
    if (arrow != std::string_view::npos) sf.serie = std::string(text.substr(0, arrow));
    const size_t gt = text.find('>');
    sf.folio = std::string(gt == std::string_view::npos ? text : text.substr(gt + 1));
    return sf;
}

std::string registeredUuid(TData& data, const SerieFolio& sf) {
    Statement q = data.KORVIDB().prepare("SELECT uuid FROM " + data.table("CFD_Reports").quoted() +
                                         " WHERE coalesce(serie, '') = ? AND CAST(folio AS TEXT) = ? LIMIT 1");
    q.bind(1, sf.serie).bind(2, sf.folio);
    return q.step() ? q.text(0) : std::string();
}

IssuedDoc issuedDoc(TData& data, std::string_view serieFolio) {
    const SerieFolio sf = parseSerieFolio(serieFolio);
    return {data.emisor.rfc, data.claveEmpresa, sf.serie, sf.folio, registeredUuid(data, sf)};
}

std::vector<fs::path> pdfCandidates(const IssuedDoc& doc) {
    if (!safeNames(doc)) return {};
    if (doc.uuid.empty()) return {oldest(doc, "pdfexped", ".pdf")};
    std::vector<fs::path> out;
    for (const fs::path& folder : issuerFolders(doc, "pdfexped")) {
        out.push_back(folder / current(doc, ".pdf"));
        out.push_back(folder / earlier(doc, ".pdf"));
    }
    return out;
}

std::optional<fs::path> existingPdf(const IssuedDoc& doc) {
    for (const fs::path& p : pdfCandidates(doc))
        if (isFile(p)) return p;
    return std::nullopt;
}

std::optional<fs::path> xmlForCopy(const IssuedDoc& doc) {
    if (!safeNames(doc)) return std::nullopt;
    if (doc.uuid.empty()) return oldest(doc, "xmlexped", ".xml");
    const std::vector<fs::path> folders = issuerFolders(doc, "xmlexped");
    for (const fs::path& folder : folders) {
        if (isFile(folder / earlier(doc, ".xml"))) return folder / earlier(doc, ".xml");
        if (isFile(folder / current(doc, ".xml"))) return folder / current(doc, ".xml");
    }
    return folders.front() / current(doc, ".xml");
}

int copyIssuedFiles(const IssuedDoc& doc, const fs::path& folder) {
    const std::optional<fs::path> xml = xmlForCopy(doc);
    if (!xml) return 0;
    int copied = 0;
    auto copy = [&](const fs::path& from) {
        try {
            if (copyRegularFileExclusive(from, folder / from.filename())) ++copied;
        } catch (const std::exception&) {
            // a missing source or a file already there: skipped
        }
    };
    copy(*xml);
    try {
        copy(pdfPathForXml(*xml));
    } catch (const std::exception&) {
    }
    return copied;
}

}  // namespace travesa::shell
