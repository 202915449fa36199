#pragma once
// A parsed XML document and light handles on its elements, over libxml2.
// Parsing never touches the network, substitutes no entities and refuses a
// document that declares a DTD; only element children are ever visited, so
// white space between elements does not count anywhere.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace travesa {

class XmlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A non-owning handle on one element of an XmlDocument; valid while the
// document stays loaded. A default handle stands for "no element".
class XmlElement {
public:
    XmlElement() = default;
    explicit XmlElement(_xmlNode* node) : node_(node) {}

    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const XmlElement&) const = default;

    // Qualified name ("cfdi:Emisor"), local name ("Emisor"), prefix ("cfdi").
    std::string name() const;
    std::string localName() const;
    std::string prefix() const;
    // The element's namespace URI; empty when it has none.
    std::string namespaceUri() const;

    // The attribute written with exactly this qualified name. "xmlns" and
    // "xmlns:p" give the namespace declarations made on this element.
    std::optional<std::string> attribute(std::string_view qualifiedName) const;
    // The same, empty when absent.
    std::string attr(std::string_view qualifiedName) const { return attribute(qualifiedName).value_or(""); }

    // Every attribute as (qualified name, value), the namespace declarations
    // made on this element ("xmlns", "xmlns:p") among them. The parser keeps
    // declarations apart from other attributes, so they come first, each group
    // in document order.
    std::vector<std::pair<std::string, std::string>> attributes() const;

    // Element children in document order.
    std::vector<XmlElement> children() const;
    std::size_t childCount() const;
    // The first element child and the next element sibling, for walking
    // without building a list; null handles at the end.
    XmlElement firstChildElement() const;
    XmlElement nextSiblingElement() const;
    bool hasChildElements() const;

    // The first child in the same namespace as this element (namespace URIs
    // compared without letter case; any namespace when this element has none)
    // whose qualified or local name equals `name`.
    XmlElement child(std::string_view name) const;
    // The first child whose namespace URI equals `namespaceUri` without
    // letter case (any namespace when it is empty) and whose qualified or
    // local name equals `name`.
    XmlElement childNs(std::string_view name, std::string_view namespaceUri) const;

    // The text the element holds (its character data, entities resolved).
    std::string text() const;

    _xmlNode* raw() const { return node_; }

private:
    _xmlNode* node_ = nullptr;
};

// The bytes of an XML file: a regular file (a link may name one) of at most
// kXmlSizeLimit bytes. Throws XmlError saying why otherwise.
std::string readXmlFile(const std::filesystem::path& path);

class XmlDocument {
public:
    XmlDocument() = default;
    ~XmlDocument();
    XmlDocument(XmlDocument&& other) noexcept;
    XmlDocument& operator=(XmlDocument&& other) noexcept;
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Replaces the loaded document. Throws XmlError with a readable message
    // when the file cannot be read or is not well-formed; the earlier
    // document then stays loaded.
    void loadFile(const std::filesystem::path& path);
    void loadText(std::string_view text, std::string_view name = "documento");
    void clear();

    bool active() const { return doc_ != nullptr; }
    // The root element; a null handle when nothing is loaded.
    XmlElement root() const;

    _xmlDoc* raw() const { return doc_; }

private:
    _xmlDoc* doc_ = nullptr;
};

}  // namespace travesa
