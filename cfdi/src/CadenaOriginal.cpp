#include "cfdi/CadenaOriginal.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "CadenaBuilder.h"
#include "core/FileIO.h"
#include "core/FileStamp.h"
#include "core/Encoding.h"
#include "core/ProgramFolder.h"
#include "core/StringCopyWarnings.h"
#include "core/XmlDocument.h"

namespace fs = std::filesystem;

namespace travesa {

namespace {

// Stylesheets are parsed like documents (XmlDocument): no network, no entity
// substitution (no XML_PARSE_NOENT), no DTD loading (no XML_PARSE_DTDLOAD);
// errors are collected, not printed.
constexpr int kStylesheetOptions =
    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;

// libxslt reports stylesheet errors through one process-wide function; each
// thread collects into its own buffer while it compiles.
thread_local std::string* tl_errors = nullptr;

void collectError(void* ctx, const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    auto* target = ctx ? static_cast<std::string*>(ctx) : tl_errors;
    if (!target) {
        std::fputs(buf, stderr);
        return;
    }
    if (target->size() < 2048) target->append(buf);
}

struct ErrorScope {
    explicit ErrorScope(std::string* target) : prev(tl_errors) { tl_errors = target; }
    ~ErrorScope() { tl_errors = prev; }
    std::string* prev;
};

std::string firstLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (auto nl = text.find('\n'); nl != std::string::npos) text.resize(nl);
    return text;
}

std::string describe(const xmlError* e) {
    if (!e || !e->message) return "error desconocido";
    std::string msg = firstLine(e->message);
    if (e->line > 0) msg += " (línea " + std::to_string(e->line) + ")";
    return msg;
}

// Documents that a stylesheet pulls in (xsl:include, xsl:import, document())
// come only from local files, parsed the safe way.
xmlDocPtr safeLoader(const xmlChar* uri, xmlDictPtr dict, int options, void*, xsltLoadType) {
    if (!uri) return nullptr;
    std::string_view u(reinterpret_cast<const char*>(uri));
    auto colon = u.find(':');
    auto slash = u.find('/');
    if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash) &&
        u.substr(0, colon) != "file")
        return nullptr;
    xmlParserCtxtPtr pctxt = xmlNewParserCtxt();
    if (!pctxt) return nullptr;
    if (dict) {
        if (pctxt->dict) xmlDictFree(pctxt->dict);
        pctxt->dict = dict;
        xmlDictReference(dict);
    }
    int safe = (options & ~(XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR |
                            XML_PARSE_DTDVALID | XML_PARSE_XINCLUDE)) |
               XML_PARSE_NONET;
    xmlDocPtr doc = xmlCtxtReadFile(pctxt, reinterpret_cast<const char*>(uri), nullptr, safe);
    xmlFreeParserCtxt(pctxt);
    return doc;
}

xsltSecurityPrefsPtr newPrefs(bool allowFileRead) {
    xsltSecurityPrefsPtr p = xsltNewSecurityPrefs();
    xsltSetSecurityPrefs(p, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
    xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
    xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
    xsltSetSecurityPrefs(p, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
    if (!allowFileRead) xsltSetSecurityPrefs(p, XSLT_SECPREF_READ_FILE, xsltSecurityForbid);
    return p;
}

// The cadena transform reads nothing beyond the document it is given. Both
// sets of walls live as long as the process and are handed back at its end.
xsltSecurityPrefsPtr cadenaPrefs;
xsltSecurityPrefsPtr defaultPrefs;

struct PrefsRelease {
    ~PrefsRelease() {
        if (defaultPrefs) {
            xsltSetDefaultSecurityPrefs(nullptr);
            xsltFreeSecurityPrefs(defaultPrefs);
        }
        if (cadenaPrefs) xsltFreeSecurityPrefs(cadenaPrefs);
        defaultPrefs = cadenaPrefs = nullptr;
    }
} prefsRelease;

void initOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xsltInit();
        xsltSetGenericErrorFunc(nullptr, collectError);
        xsltSetLoaderFunc(safeLoader);
        // Whatever else in the process runs a stylesheet gets the same walls
        // for the network and for writing.
        defaultPrefs = newPrefs(true);
        xsltSetDefaultSecurityPrefs(defaultPrefs);
        cadenaPrefs = newPrefs(false);
    });
}

struct Compiled {
    xsltStylesheetPtr style = nullptr;
    // The file is the shipped stylesheet: the builder writes its cadena.
    bool shipped = false;
    ~Compiled() {
        if (style) xsltFreeStylesheet(style);
    }
};

std::shared_ptr<const Compiled> compile(const fs::path& path) {
    std::string errors;
    ErrorScope scope(&errors);
    xmlResetLastError();
    // Read once: the bytes both identify the shipped stylesheet and are parsed.
    ReadProblem why = ReadProblem::None;
    std::optional<std::string> bytes = readRegularFile(path, kXmlSizeLimit, &why, Links::Follow);
    if (!bytes)
        throw SignerError("La hoja de estilo " + path.string() +
                          " no se pudo leer: " + describeReadProblem(path, why, kXmlSizeLimit));
    xmlDocPtr doc = xmlReadMemory(bytes->data(), static_cast<int>(bytes->size()), path.c_str(), nullptr,
                                  kStylesheetOptions);
    if (!doc)
        throw SignerError("La hoja de estilo " + path.string() +
                          " no se pudo leer: " + describe(xmlGetLastError()));
    auto compiled = std::make_shared<Compiled>();
    compiled->style = xsltParseStylesheetDoc(doc);
    if (!compiled->style) {
        xmlFreeDoc(doc);
        throw SignerError("La hoja de estilo " + path.string() + " no es válida: " + firstLine(errors));
    }
    if (compiled->style->errors != 0)
        throw SignerError("La hoja de estilo " + path.string() + " no es válida: " + firstLine(errors));
    compiled->shipped = detail::isShippedCadenaSheet(*bytes);
    return compiled;
}

struct CacheEntry {
    detail::FileStamp stamp;
    std::shared_ptr<const Compiled> sheet;
};

std::mutex g_cacheMutex;
std::map<std::string, CacheEntry> g_cache;

std::shared_ptr<const Compiled> stylesheetFor(const fs::path& path) {
    initOnce();
    auto stamp = detail::stampOf(path);
    if (!stamp) throw SignerError("No se encontró la hoja de estilo " + path.string());
    std::lock_guard lock(g_cacheMutex);
    auto& entry = g_cache[path.string()];
    if (!entry.sheet || !(entry.stamp == *stamp)) {
        entry.sheet = nullptr;
        entry.sheet = compile(path);
        entry.stamp = *stamp;
    }
    return entry.sheet;
}

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

std::string transform(const Compiled& sheet, xmlDoc* doc) {
    xsltTransformContextPtr tctxt = xsltNewTransformContext(sheet.style, doc);
    if (!tctxt) throw SignerError("Sin memoria para la cadena original");
    std::string errors;
    xsltSetCtxtSecurityPrefs(cadenaPrefs, tctxt);
    xsltSetTransformErrorFunc(tctxt, &errors, collectError);
    DocPtr result(xsltApplyStylesheetUser(sheet.style, doc, nullptr, nullptr, nullptr, tctxt));
    bool failed = !result || tctxt->state != XSLT_STATE_OK;
    xsltFreeTransformContext(tctxt);
    if (failed)
        throw SignerError("No se pudo obtener la cadena original: " +
                          (errors.empty() ? std::string("error en la transformación") : firstLine(errors)));
    xmlChar* out = nullptr;
    int len = 0;
    if (xsltSaveResultToString(&out, &len, result.get(), sheet.style) != 0)
        throw SignerError("No se pudo obtener la cadena original");
    std::string text = out ? std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(len)) : std::string();
    xmlFree(out);
    return text;
}

}  // namespace

namespace {

// `shown`: the cadena is for showing an invoice already sealed (the page
// prints it), where the builder may stand in for the shipped stylesheet;
// the text a seal signs or checks always comes from running the stylesheet.
std::string cadenaOf(const Compiled& sheet, const XmlDocument& doc, bool shown) {
    TRAVESA_STRING_COPY_WARNINGS_OFF
    std::string framed =
        "|" + (shown && sheet.shipped ? detail::cadenaFields(doc.raw()) : transform(sheet, doc.raw())) + "||";
    TRAVESA_STRING_COPY_WARNINGS_ON
    // What the seal signs: the text windows-1252 can carry, as UTF-8. ASCII,
    // the usual cadena, goes through unchanged.
    for (char c : framed)
        if (static_cast<unsigned char>(c) >= 0x80) return Win1252ToUtf8(Utf8ToWin1252(framed, '?'));
    return framed;
}

}  // namespace

std::string cadenaOriginal(std::string_view xmlUtf8, const fs::path& stylesheet) {
    auto sheet = stylesheetFor(stylesheet);
    XmlDocument doc;
    try {
        doc.loadText(xmlUtf8, "del comprobante");
    } catch (const XmlError& e) {
        throw SignerError(e.what());
    }
    return cadenaOf(*sheet, doc, false);
}

std::string cadenaOriginal(const XmlDocument& parsed) {
    return cadenaOf(*stylesheetFor(installedDataPath("ostring.xsl")), parsed, true);
}

std::string cadenaOriginal(std::string_view xmlUtf8) {
    return cadenaOriginal(xmlUtf8, installedDataPath("ostring.xsl"));
}

void clearStylesheetCache() {
    std::lock_guard lock(g_cacheMutex);
    g_cache.clear();
}

}  // namespace travesa
