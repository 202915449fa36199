#pragma once
// The cadena original's fields as the shipped stylesheet "ostring.xsl" writes
// them, walked straight over the parsed document. Running the stylesheet
// costs several times more than the rest of an invoice's page, so while the
// program folder holds that very file (same SHA-256 as the build's
// data/ostring.xsl) this builder takes its place when a parsed invoice is
// shown; what a seal signs or checks always runs the stylesheet, and any
// other stylesheet runs as a stylesheet. The two must give the same text for every document: the
// cadena tests compare them on a table of documents.
#include <string>
#include <string_view>

struct _xmlDoc;

namespace travesa::detail {

// "|f1|f2|...|fn", the stylesheet's output before the framing.
std::string cadenaFields(const _xmlDoc* doc);

// True when `bytes` are the shipped stylesheet's.
bool isShippedCadenaSheet(std::string_view bytes);

}  // namespace travesa::detail
