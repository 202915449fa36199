// The invoice renderer's layout reader (invoiceFormat.xml or a company's own
// format file): any file reads or throws XmlError or LayoutError, and every
// element of a layout read can be applied as the drawing does.
#include "FuzzSupport.h"
#include "core/XmlDocument.h"
#include "rendering/Layout.h"

namespace {

void apply(const std::vector<travesa::LayoutNode>& nodes, travesa::LayoutRegisters::Role role) {
    travesa::LayoutRegisters registers;
    for (const auto& node : nodes) {
        registers.begin(role);
        registers.apply(node);
        apply(node.children, travesa::LayoutRegisters::Role::Column);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    travesa::Layout layout;
    try {
        layout = travesa::readLayout(fuzz::inputFile(data, size, "invoiceFormat.xml"));
    } catch (const travesa::XmlError&) {
        return 0;
    } catch (const travesa::LayoutError&) {
        return 0;
    }
    for (auto s : {travesa::Section::Header, travesa::Section::Body, travesa::Section::BodyArren,
                   travesa::Section::Footer})
        apply(layout.section(s), travesa::LayoutRegisters::Role::Item);
    return 0;
}
