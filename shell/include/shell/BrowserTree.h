#pragma once
// What the issued-invoice browser shows for one month: the issuer RFC, the
// offices, and under each office the documents of the month's register.
#include <string>
#include <vector>

#include "company/Data.h"

namespace travesa::shell {

struct BrowserOffice {
    std::string name;
    std::vector<std::string> documents;  // "serie->folio", by series, then folio (as a number)
};

struct BrowserTree {
    std::string root;  // the issuer RFC
    std::vector<BrowserOffice> offices;
};

// Whether the month has a register (the table <key>cfd<M><YYYY> exists).
bool registerExists(TData& data, int month, int year);

// The tree of a month; a month without a register lists the offices alone.
BrowserTree buildBrowserTree(TData& data, int month, int year);

}  // namespace travesa::shell
