/*
 * Wraps a libxml2 tree in XmlDocument, which owns and frees it. XmlElement is a handle on one
 * element node that never frees it, so a handle is valid only while its document still holds that
 * tree. readXmlFile reads a size-limited regular file. loadText parses without network access or
 * printed errors and refuses malformed text, DTDs and documents without a root. Only after those
 * checks does it replace the current tree. Every XmlElement query accepts a null handle and
 * returns an empty result. Child lookups accept a qualified or local name and compare namespace
 * URIs ignoring ASCII case.
 */
#include "core/XmlDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <optional>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>

#include "core/FileIO.h"

namespace travesa {

namespace {

// A null libxml string reads as empty, so a missing prefix or href looks the same as an empty one.
std::string_view view(const xmlChar* s) {
    return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

// Folds only ASCII A-Z; other bytes, including non-ASCII, must match exactly.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

bool isElement(const xmlNode* n) { return n && n->type == XML_ELEMENT_NODE; }

// An element without a namespace gives an empty prefix and URI.
std::string_view prefixOf(const xmlNode* n) { return n->ns ? view(n->ns->prefix) : std::string_view(); }
std::string_view uriOf(const xmlNode* n) { return n->ns ? view(n->ns->href) : std::string_view(); }

// True when `name` is the element's qualified name or its local name.
bool nameMatches(const xmlNode* n, std::string_view name) {
    std::string_view local = view(n->name);
    if (local == name) return true;
    std::string_view prefix = prefixOf(n);
    // For an element written cfdi:Emisor, both "Emisor" and "cfdi:Emisor" match, but "tfd:Emisor"
    // does not.
    return !prefix.empty() && name.size() == prefix.size() + 1 + local.size() &&
           name.substr(0, prefix.size()) == prefix && name[prefix.size()] == ':' &&
           name.substr(prefix.size() + 1) == local;
}

// Takes a string allocated by libxml2, copies it and frees the original.
std::string takeString(xmlChar* s) {
    if (!s) return {};
    std::string out(reinterpret_cast<const char*>(s));
    xmlFree(s);
    return out;
}

// An attribute's value. Most hold one text node, whose content is copied
// once; anything else (entity references) is joined by libxml2.
std::string attrValue(const xmlNode* owner, const xmlAttr* a) {
    const xmlNode* t = a->children;
    if (!t) return {};
    if (t->type == XML_TEXT_NODE && !t->next) return std::string(view(t->content));
    // Several child nodes are joined by libxml2, with entity references substituted.
    return takeString(xmlNodeListGetString(owner->doc, a->children, 1));
}

struct CtxtFree {
    void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};

}  // namespace

// --- XmlElement ---

std::string XmlElement::name() const {
    // Gives "prefix:local" when the element has a prefix, and only the local name otherwise.
    if (!node_) return {};
    std::string p(prefixOf(node_));
    return p.empty() ? std::string(view(node_->name)) : p + ':' + std::string(view(node_->name));
}

std::string XmlElement::localName() const { return node_ ? std::string(view(node_->name)) : std::string(); }
std::string XmlElement::prefix() const { return node_ ? std::string(prefixOf(node_)) : std::string(); }
std::string XmlElement::namespaceUri() const { return node_ ? std::string(uriOf(node_)) : std::string(); }

std::optional<std::string> XmlElement::attribute(std::string_view qualifiedName) const {
    if (!node_) return std::nullopt;
    // Namespace declarations answer to "xmlns" and "xmlns:prefix".
    if (qualifiedName == "xmlns" || qualifiedName.starts_with("xmlns:")) {
        // "xmlns" finds only the declaration with a null prefix, the default namespace. "xmlns:a"
        // finds the declaration of prefix a.
        std::string_view wanted = qualifiedName == "xmlns" ? std::string_view() : qualifiedName.substr(6);
        for (xmlNs* ns = node_->nsDef; ns; ns = ns->next)
            if (view(ns->prefix) == wanted && (ns->prefix != nullptr) == !wanted.empty())
                return std::string(view(ns->href));
        return std::nullopt;
    }
    // Attributes match on prefix text, not on URI. An unprefixed name matches only an attribute
    // without a namespace prefix.
    std::size_t colon = qualifiedName.find(':');
    std::string_view prefix = colon == std::string_view::npos ? std::string_view() : qualifiedName.substr(0, colon);
    std::string_view local = colon == std::string_view::npos ? qualifiedName : qualifiedName.substr(colon + 1);
    for (xmlAttr* a = node_->properties; a; a = a->next) {
        std::string_view aPrefix = a->ns ? view(a->ns->prefix) : std::string_view();
        if (view(a->name) == local && aPrefix == prefix) return attrValue(node_, a);
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> XmlElement::attributes() const {
    std::vector<std::pair<std::string, std::string>> out;
    if (!node_) return out;
    // Entries are counted first so the vector allocates once.
    std::size_t count = 0;
    for (xmlNs* ns = node_->nsDef; ns; ns = ns->next) ++count;
    for (xmlAttr* a = node_->properties; a; a = a->next) ++count;
    out.reserve(count);
    // Namespace declarations come first, in libxml2's order, then ordinary attributes, each under
    // its qualified name.
    for (xmlNs* ns = node_->nsDef; ns; ns = ns->next)
        out.emplace_back(ns->prefix ? "xmlns:" + std::string(view(ns->prefix)) : std::string("xmlns"),
                         std::string(view(ns->href)));
    for (xmlAttr* a = node_->properties; a; a = a->next) {
        std::string_view prefix = a->ns ? view(a->ns->prefix) : std::string_view();
        std::string_view local = view(a->name);
        std::string name;
        name.reserve(prefix.size() + 1 + local.size());
        if (!prefix.empty()) name.append(prefix).append(1, ':');
        name.append(local);
        out.emplace_back(std::move(name), attrValue(node_, a));
    }
    return out;
}

std::vector<XmlElement> XmlElement::children() const {
    std::vector<XmlElement> out;
    if (!node_) return out;
    for (xmlNode* c = node_->children; c; c = c->next)
        if (isElement(c)) out.emplace_back(c);
    return out;
}

std::size_t XmlElement::childCount() const {
    std::size_t n = 0;
    if (node_)
        for (xmlNode* c = node_->children; c; c = c->next) n += isElement(c) ? 1 : 0;
    return n;
}

bool XmlElement::hasChildElements() const {
    if (node_)
        for (xmlNode* c = node_->children; c; c = c->next)
            if (isElement(c)) return true;
    return false;
}

XmlElement XmlElement::child(std::string_view name) const {
    if (!node_) return {};
    std::string_view parentUri = uriOf(node_);
    for (xmlNode* c = node_->children; c; c = c->next) {
        // The name first: it rules out most children for less than the URI.
        if (!isElement(c) || !nameMatches(c, name)) continue;
        // A child counts as in the parent's namespace when the parent has none, when both share
        // the namespace pointer, or when the URIs are equal ignoring case. Element order decides
        // when several children match.
        bool sameNs = parentUri.empty() || c->ns == node_->ns || (c->ns && equalsNoCase(uriOf(c), parentUri));
        if (sameNs) return XmlElement(c);
    }
    return {};
}

XmlElement XmlElement::childNs(std::string_view name, std::string_view namespaceUri) const {
    if (!node_) return {};
    for (xmlNode* c = node_->children; c; c = c->next) {
        if (!isElement(c) || !nameMatches(c, name)) continue;
        // An empty namespaceUri accepts a child in any namespace, or in none.
        bool nsOk = namespaceUri.empty() || (c->ns && equalsNoCase(uriOf(c), namespaceUri));
        if (nsOk) return XmlElement(c);
    }
    return {};
}

std::string XmlElement::text() const {
    if (!node_ || !node_->children) return {};
    // One text node, the usual case, is copied once.
    if (node_->children->type == XML_TEXT_NODE && !node_->children->next)
        return std::string(view(node_->children->content));
    // With mixed or nested content, xmlNodeGetContent joins the text of all descendants.
    return takeString(xmlNodeGetContent(node_));
}

XmlElement XmlElement::firstChildElement() const {
    xmlNode* c = node_ ? node_->children : nullptr;
    while (c && !isElement(c)) c = c->next;
    return XmlElement(c);
}

XmlElement XmlElement::nextSiblingElement() const {
    xmlNode* c = node_ ? node_->next : nullptr;
    while (c && !isElement(c)) c = c->next;
    return XmlElement(c);
}

// --- XmlDocument ---

XmlDocument::~XmlDocument() { clear(); }

// The source is left empty, so its destructor frees nothing.
XmlDocument::XmlDocument(XmlDocument&& other) noexcept : doc_(std::exchange(other.doc_, nullptr)) {}

XmlDocument& XmlDocument::operator=(XmlDocument&& other) noexcept {
    if (this != &other) {
        // The tree held now is freed before the other one is taken; a self-move is skipped so the
        // tree is not freed first.
        clear();
        doc_ = std::exchange(other.doc_, nullptr);
    }
    return *this;
}

void XmlDocument::clear() {
    if (doc_) xmlFreeDoc(doc_);
    doc_ = nullptr;
}

XmlElement XmlDocument::root() const { return doc_ ? XmlElement(xmlDocGetRootElement(doc_)) : XmlElement(); }

void XmlDocument::loadFile(const std::filesystem::path& path) {
    // File problems and parse problems both reach the caller as XmlError.
    loadText(readXmlFile(path), path.string());
}

std::string readXmlFile(const std::filesystem::path& path) {
    // A regular file of a sane size only (a link may name one, as a file the
    // person picks often is): never waits on a pipe or reads a device, and
    // an oversize document is refused before it is read.
    ReadProblem why = ReadProblem::None;
    // Links::Follow lets a symbolic link name the file, while the regular-file check still applies
    // to what it points at.
    std::optional<std::string> text = readRegularFile(path, kXmlSizeLimit, &why, Links::Follow);
    if (!text) {
        // Missing and unreadable files get one short message. Other problems, such as an oversize
        // file, get describeReadProblem's text.
        if (why == ReadProblem::Missing || why == ReadProblem::Unreadable)
            throw XmlError("No se puede leer el archivo " + path.string());
        throw XmlError(describeReadProblem(path, why, kXmlSizeLimit));
    }
    return std::move(*text);
}

void XmlDocument::loadText(std::string_view text, std::string_view name) {
    // xmlCtxtReadMemory takes an int length.
    if (text.size() > static_cast<std::size_t>(INT_MAX))
        throw XmlError("El archivo " + std::string(name) + " es demasiado grande");
    std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(xmlNewParserCtxt());
    if (!ctxt) throw XmlError("Sin memoria para leer " + std::string(name));
    // No network, no entity substitution, no DTD loading, nothing printed.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    // The name is passed as the document URL, so libxml2 ties its errors to it.
    std::string url(name);
    xmlDoc* doc = xmlCtxtReadMemory(ctxt.get(), text.data(), static_cast<int>(text.size()),
                                    url.c_str(), nullptr, options);
    // A null document and a document flagged not well formed both fail, and any returned tree is
    // freed before throwing.
    if (!doc || !ctxt->wellFormed) {
        if (doc) xmlFreeDoc(doc);
        std::string message = "El archivo " + std::string(name) + " no es un XML bien formado";
        if (const xmlError* err = xmlCtxtGetLastError(ctxt.get()); err && err->message) {
            std::string detail = err->message;
            while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) detail.pop_back();
            message += " (línea " + std::to_string(err->line) + "): " + detail;
        }
        throw XmlError(message);
    }
    if (doc->intSubset || doc->extSubset) {
        xmlFreeDoc(doc);
        throw XmlError("El archivo " + std::string(name) + " declara un DTD, que no se admite");
    }
    if (!xmlDocGetRootElement(doc)) {
        xmlFreeDoc(doc);
        throw XmlError("El archivo " + std::string(name) + " no tiene elemento raíz");
    }
    // The old tree is freed only after the new one passes every check, so a failed load keeps the
    // previous document.
    clear();
    doc_ = doc;
}

}  // namespace travesa
