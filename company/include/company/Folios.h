#pragma once
// The folio counter of a series: the one place every issuing road takes the
// next folio from. `ctr_folios` logs the folios already taken (and, for a
// new or changed range, the folio before its first); the series row keeps
// the folio the series stands at.
#include <cstdint>
#include <string_view>

#include "core/Database.h"

namespace travesa {

class TData;

// The next folio of the series `serie` of the office `office`: the highest
// folio logged for the series in <key>ctr_folios plus one; when none is
// logged, the `folio` of the office's <key>dbseries row of the series; when
// there is neither, 0. Series and office are compared as stored (the
// settings store series letters upper-cased). A missing table counts as
// empty. The result may exceed the 32-bit folio range when the log already
// holds its top; the caller refuses such a folio. Throws CompanyKeyError for
// a bad key and DbError on a database failure.
int64_t nextFolio(Database& db, std::string_view key, std::string_view office,
                  std::string_view serie);
// The same for the open company of the data module.
int64_t nextFolio(TData& data, std::string_view office, std::string_view serie);

}  // namespace travesa
