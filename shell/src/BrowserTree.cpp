/*
 * Builds the document browser for one month. The root is the issuer's RFC, and there is one node
 * per office in table order. When that month's CFD register table exists, each office also lists
 * its documents as "serie->folio", sorted by series and then folio.
 */
#include "shell/BrowserTree.h"

#include <optional>

namespace travesa::shell {

bool registerExists(TData& data, int month, int year) {
    return data.KORVIDB().tableExists(data.monthTable("CFD", month, year).name);
}

BrowserTree buildBrowserTree(TData& data, int month, int year) {
    BrowserTree tree;
    tree.root = data.emisor.rfc;
    Database& db = data.KORVIDB();
    const bool withRegister = registerExists(data, month, year);
    // This statement is prepared only when the register exists, then reset and rebound for each
    // office; without the table, every office has no documents.
    std::optional<Statement> docs;
    if (withRegister)
        docs.emplace(db.prepare("SELECT serie, folio FROM " + data.monthTable("CFD", month, year).quoted() +
                                " WHERE sucname = ? ORDER BY serie, folio"));
    Statement offices = db.prepare("SELECT sucname FROM " + data.table("Sucursales").quoted() + " ORDER BY rowid");
    while (offices.step()) {
        BrowserOffice office{offices.text(0), {}};
        if (docs) {
            docs->reset();
            docs->bind(1, office.name);
            while (docs->step()) office.documents.push_back(docs->text(0) + "->" + docs->text(1));
        }
        tree.offices.push_back(std::move(office));
    }
    return tree;
}

}  // namespace travesa::shell
