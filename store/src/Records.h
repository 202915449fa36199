#pragma once
// Records and lists handed to callers: plain C structs of malloc'ed texts,
// filled from and written to table columns through one mapping per record.
#include "Database.h"
#include "kestrom.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrom {

template <class R>
struct Field {
    const char* column;  // nullptr: the field has no column
    char* R::*member;
};

// The fields of each record in declaration order, with their columns.
template <class R>
std::span<const Field<R>> fieldsOf();
template <>
std::span<const Field<TComprobante>> fieldsOf<TComprobante>();
template <>
std::span<const Field<TComprobantePadre>> fieldsOf<TComprobantePadre>();
template <>
std::span<const Field<TComprobanteParcialidad>> fieldsOf<TComprobanteParcialidad>();

inline char* copyText(std::string_view s) {
    auto* p = static_cast<char*>(std::malloc(s.size() + 1));
    if (!p) throw std::bad_alloc();
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
    p[s.size()] = '\0';
    return p;
}

template <class R>
void releaseRecord(R* r) {
    if (!r) return;
    for (const auto& f : fieldsOf<R>()) std::free(r->*f.member);
    std::free(r);
}

template <class R>
struct RecordRelease {
    void operator()(R* r) const { releaseRecord(r); }
};
template <class R>
using RecordPtr = std::unique_ptr<R, RecordRelease<R>>;

// A record whose every field is an empty text.
template <class R>
RecordPtr<R> newRecord() {
    RecordPtr<R> r(static_cast<R*>(std::calloc(1, sizeof(R))));
    if (!r) throw std::bad_alloc();
    for (const auto& f : fieldsOf<R>()) r.get()->*f.member = copyText("");
    return r;
}

// Fills the mapped fields of `r` from the current row, columns by name.
template <class R>
void fillFromRow(R* r, Statement& row) {
    for (const auto& f : fieldsOf<R>()) {
        if (!f.column) continue;
        char* value = copyText(row.textOf(f.column));
        std::free(r->*f.member);
        r->*f.member = value;
    }
}

// Binds every mapped field of `r` to the parameter named after its column;
// a NULL field is stored as an empty text.
template <class R>
void bindFields(Statement& s, const R* r) {
    for (const auto& f : fieldsOf<R>()) {
        if (!f.column) continue;
        s.bindName((std::string(":") + f.column).c_str(), arg(r->*f.member));
    }
}

template <class R>
std::string selectSql(const char* table) {
    std::string cols;
    for (const auto& f : fieldsOf<R>()) {
        if (!f.column) continue;
        if (!cols.empty()) cols += ", ";
        cols += f.column;
    }
    return "SELECT " + cols + " FROM " + table;
}

template <class R>
std::string insertSql(const char* table) {
    std::string cols, params;
    for (const auto& f : fieldsOf<R>()) {
        if (!f.column) continue;
        if (!cols.empty()) {
            cols += ", ";
            params += ", ";
        }
        cols += f.column;
        params += std::string(":") + f.column;
    }
    return std::string("INSERT INTO ") + table + " (" + cols + ") VALUES (" + params + ")";
}

// A list under construction; release() hands it over as the C list type.
template <class R, class L>
class ListBuilder {
public:
    void add(RecordPtr<R> r) {
        items_.push_back(std::move(r));
    }
    void addRows(Statement& s) {
        while (s.step()) {
            auto r = newRecord<R>();
            fillFromRow(r.get(), s);
            add(std::move(r));
        }
    }
    L* release() {
        auto* list = static_cast<L*>(std::calloc(1, sizeof(L)));
        if (!list) throw std::bad_alloc();
        if (!items_.empty()) {
            list->items = static_cast<R**>(std::calloc(items_.size(), sizeof(R*)));
            if (!list->items) {
                std::free(list);
                throw std::bad_alloc();
            }
        }
        for (auto& r : items_) list->items[list->count++] = r.release();
        items_.clear();
        return list;
    }

private:
    std::vector<RecordPtr<R>> items_;
};

template <class R, class L>
void releaseList(L* list) {
    if (!list) return;
    for (int32_t i = 0; i < list->count; ++i) releaseRecord<R>(list->items[i]);
    std::free(list->items);
    std::free(list);
}

}  // namespace kestrom
