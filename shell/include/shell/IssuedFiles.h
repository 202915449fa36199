#pragma once
// The files of an issued document under the program folder, shared by the
// issued-invoice browser and the monthly register: which PDF to open, which
// XML to copy, and copying both into a folder without replacing anything.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "company/Data.h"

namespace travesa::shell {

struct SerieFolio {
    std::string serie, folio;
};
// "A->10": the series is the text before "->", the folio the text after the
// first ">". A text without "->" gives an empty series and the text after
// the first ">" (all of it when there is none).
SerieFolio parseSerieFolio(std::string_view text);

// What names an issued document's files.
struct IssuedDoc {
    std::string rfc;   // the issuer RFC (TData.emisor.rfc)
    std::string key;   // the company key
    std::string serie, folio;
    std::string uuid;  // empty when none is registered
};

// The UUID registered for a series and folio in the company's report table:
// the first row's, "" without one (a NULL series matches an empty one).
std::string registeredUuid(TData& data, const SerieFolio& sf);

// The document of a "serie->folio" text of the open company.
IssuedDoc issuedDoc(TData& data, std::string_view serieFolio);

// The PDF files that may hold the document, in the order they are tried:
// with a UUID the current naming "<serie><folio>-<uuid>.pdf", then the
// earlier "<uuid>-<serie><folio>.pdf", under pdfexped/<RFC>/ and, when the
// key differs from the RFC, under pdfexped/<key>/; without a UUID only
// pdfexped/CFD<key><serie><folio>.pdf. Empty when a name from the data is not
// one plain segment or the UUID is not 8-4-4-4-12 hex.
std::vector<std::filesystem::path> pdfCandidates(const IssuedDoc& doc);
// The first candidate that exists.
std::optional<std::filesystem::path> existingPdf(const IssuedDoc& doc);

// The XML to copy: with a UUID the earlier naming when that file exists, else
// the current naming when it exists (RFC folder first, then the key folder),
// else the current naming under the RFC folder; without a UUID the oldest
// naming. nullopt when the names are not safe (as for the PDF).
std::optional<std::filesystem::path> xmlForCopy(const IssuedDoc& doc);

// Copies the XML and its PDF (pdfPathForXml) into `folder` under their own
// names; a file already there is kept and a missing source is skipped.
// Returns how many files were copied; never throws.
int copyIssuedFiles(const IssuedDoc& doc, const std::filesystem::path& folder);

// The message of "ver PDF" when no file is found.
inline constexpr const char* kNoPdfText = "El CFD que intena ver no tiene un archivo en formato PDF";
inline constexpr const char* kNoPdfCaption = "Explorador CFD";

}  // namespace travesa::shell
