// The attribute list of an element: declarations and attributes with their
// qualified names, each group in document order.
#include <gtest/gtest.h>

#include "core/XmlDocument.h"

using travesa::XmlDocument;

TEST(XmlDocument, AttributesInDocumentOrderWithTheirDeclarations) {
    XmlDocument doc;
    doc.loadText("<a:r xmlns:a=\"urn:a\" z=\"1\" xmlns=\"urn:d\" a:y=\"&amp;2\" x=\"\" xmlns:b=\"urn:b\">"
                 "<b:c b:k=\"v\"/><e/></a:r>");
    using List = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(doc.root().attributes(),
              (List{{"xmlns:a", "urn:a"}, {"xmlns", "urn:d"}, {"xmlns:b", "urn:b"}, {"z", "1"}, {"a:y", "&2"}, {"x", ""}}));
    const auto children = doc.root().children();
    EXPECT_EQ(children.at(0).attributes(), (List{{"b:k", "v"}}));
    EXPECT_TRUE(children.at(1).attributes().empty());
    EXPECT_TRUE(travesa::XmlElement().attributes().empty());
}
