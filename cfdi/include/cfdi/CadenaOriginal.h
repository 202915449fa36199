#pragma once
// The cadena original of a CFDI 3.2 document: the stylesheet "ostring.xsl" of
// the program folder applied to the document, framed as "|" + output + "||".
// The one transform path of the suite: sealing, the CFDI reader and the
// stamping stand-in all come through here.
//
// Documents and stylesheets are parsed without network access, entity
// substitution or DTD loading; the transform may not read files or the
// network, nor write anything. The compiled stylesheet is kept process-wide
// (thread-safe) and compiled again when its file changes. While the file is
// the one the installation ships, a compiled-in builder that gives the same
// text writes the cadena in its place, several times faster.
#include <filesystem>
#include <string>
#include <string_view>

#include "cfdi/SealCrypto.h"  // SignerError
#include "core/XmlDocument.h"

namespace travesa {

// The cadena of `xmlUtf8` with installedDataPath("ostring.xsl"), narrowed to what
// windows-1252 can hold (other characters become "?") and given back as
// UTF-8, exactly as the seal signs it. Throws SignerError when the stylesheet
// is missing or broken or the document is not well-formed.
std::string cadenaOriginal(std::string_view xmlUtf8);

// The same of a document already parsed (as XmlDocument parses it), which
// the transform reads and leaves as it was.
std::string cadenaOriginal(const XmlDocument& parsed);

// The same with another stylesheet file.
std::string cadenaOriginal(std::string_view xmlUtf8, const std::filesystem::path& stylesheet);

// Drops the kept compiled stylesheets (tests, or after replacing the file by
// one with the same time stamp).
void clearStylesheetCache();

}  // namespace travesa
