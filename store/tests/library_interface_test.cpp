// The library as other programs see it: its exact export list, its record
// layout, and what every export does for a folder that holds no store.
#include "StoreFixture.h"

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>

extern "C" size_t kestromLayoutSeenFromC(int which);
extern "C" int kestromCountFromC(const char* appPath);

namespace kestrom::test {
namespace {

using kestrom::Owned;

std::string run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0) out.append(buf.data(), n);
    return out;
}

TEST(KestromLibrary, ExportsExactlyItsInterface) {
    const std::set<std::string> expected = {
        "createDataBaseClientes", "saveCliente",
        "createTableComprobante", "saveComprobante",
        "getComprobanteByUUID", "getComprobantes",
        "createTableComprobantePadre", "saveComprobantePadre",
        "getComprobantePadreByUUID", "getComprobantesPadre",
        "getComprobantesPadreByLike", "getComprobantePadreBySerieFolio",
        "createTableComprobanteParcialidad", "saveComprobanteParcialidad",
        "getComprobanteParcialidadByUUID", "getComprobantesParcialidad",
        "getComprobantesParcialidadByPadre", "getComprobanteParcialidadBySerieFolioPadre",
        "kestromLastError",
        "freeComprobante", "freeComprobanteList",
        "freeComprobantePadre", "freeComprobantePadreList",
        "freeComprobanteParcialidad", "freeComprobanteParcialidadList",
    };
    const std::string out = run(std::string("nm -D --defined-only '") + KESTROM_LIBRARY_FILE + "' 2>&1");
    std::set<std::string> exported;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string address, type, name;
        if (words >> address >> type >> name) exported.insert(name);
    }
    EXPECT_EQ(exported, expected) << out;
    // And each of them is a function.
    for (const auto& name : expected) EXPECT_NE(out.find(" T " + name + "\n"), std::string::npos) << name;
}

TEST(KestromLibrary, RecordLayoutIsTheSameFromC) {
    EXPECT_EQ(kestromLayoutSeenFromC(0), sizeof(TComprobante));
    EXPECT_EQ(kestromLayoutSeenFromC(0), 27 * sizeof(char*));
    EXPECT_EQ(kestromLayoutSeenFromC(1), 26 * sizeof(char*));
    EXPECT_EQ(kestromLayoutSeenFromC(2), 6 * sizeof(char*));
    EXPECT_EQ(kestromLayoutSeenFromC(3), 5 * sizeof(char*));
    EXPECT_EQ(kestromLayoutSeenFromC(4), 8 * sizeof(char*));
    EXPECT_EQ(kestromLayoutSeenFromC(5), 7 * sizeof(char*));
    EXPECT_EQ(kestromLayoutSeenFromC(6), offsetof(TComprobanteParcialidadList, items));
    // The field order of the header is the interface's order.
    for (size_t i = 0; i < comprobanteFields().size(); ++i) {
        TComprobante c{};
        EXPECT_EQ(reinterpret_cast<char*>(&(c.*(comprobanteFields()[i].member))) - reinterpret_cast<char*>(&c),
                  static_cast<std::ptrdiff_t>(i * sizeof(char*)))
            << comprobanteFields()[i].name;
    }
}

// Every read, save and list export for one folder; `empty` says whether the
// result is the empty record or list (saves: nothing stored).
struct Call {
    const char* name;
    std::function<bool(const char* appPath)> empty;
};

template <class R>
bool allEmpty(R* r, const std::vector<FieldSpec<R>>& fields) {
    Owned<R> owned(r);
    if (!r) return false;
    for (const auto& [name, value] : fieldsOf(*r, fields))
        if (!value.empty()) return false;
    return true;
}

template <class L>
bool noItems(L* l) {
    Owned<L> owned(l);
    return l && l->count == 0;
}

std::vector<Call> everyReadAndSave() {
    static Input<TComprobantePadre> p = padre("1");
    static Input<TComprobanteParcialidad> q = parcialidad("1");
    static const std::vector<std::string> clienteTexts(12, "x");
    return {
        {"getComprobanteByUUID",
         [](const char* a) { return allEmpty(getComprobanteByUUID("s", "r", a, "u"), comprobanteFields()); }},
        {"getComprobantes", [](const char* a) { return noItems(getComprobantes("s", "r", a)); }},
        {"getComprobantePadreByUUID",
         [](const char* a) { return allEmpty(getComprobantePadreByUUID("r", a, "u"), padreFields()); }},
        {"getComprobantesPadre", [](const char* a) { return noItems(getComprobantesPadre("r", a)); }},
        {"getComprobantesPadreByLike", [](const char* a) { return noItems(getComprobantesPadreByLike("r", a, "")); }},
        {"getComprobantePadreBySerieFolio",
         [](const char* a) { return allEmpty(getComprobantePadreBySerieFolio("r", a, "A", "1"), padreFields()); }},
        {"getComprobanteParcialidadByUUID",
         [](const char* a) { return allEmpty(getComprobanteParcialidadByUUID("r", a, "u"), parcialidadFields()); }},
        {"getComprobantesParcialidad", [](const char* a) { return noItems(getComprobantesParcialidad("r", a)); }},
        {"getComprobantesParcialidadByPadre",
         [](const char* a) { return noItems(getComprobantesParcialidadByPadre("r", a, "u")); }},
        {"getComprobanteParcialidadBySerieFolioPadre",
         [](const char* a) { return noItems(getComprobanteParcialidadBySerieFolioPadre("r", a, "A", "1")); }},
        {"saveComprobantePadre", [](const char* a) { return saveComprobantePadre("r", a, p.ptr()) == KESTROM_SKIPPED; }},
        {"saveComprobanteParcialidad",
         [](const char* a) { return saveComprobanteParcialidad("r", a, q.ptr()) == KESTROM_SKIPPED; }},
        {"saveComprobante",
         [](const char* a) {
             Input<TComprobante> c(comprobanteFields(), "1");
             c.set("AppPath", a ? a : "");
             return saveComprobante(c.ptr()) == KESTROM_SKIPPED;
         }},
        {"saveCliente",
         [](const char* a) {
             std::vector<const char*> v;
             for (const auto& t : clienteTexts) v.push_back(t.c_str());
             return saveCliente(v.data(), 11, "s", "r", a) == KESTROM_SKIPPED;
         }},
    };
}

// A folder without the store's files gives empty records, empty lists and
// skipped saves, never a failure, and no file appears.
TEST(KestromLibrary, AFolderWithoutTheStoreGivesEmptyResultsAndCreatesNothing) {
    travesa::test::TempDir dir;
    const std::string empty = dir.path().string();
    const std::string missing = (dir.path() / "missing").string();
    for (const char* appPath : {empty.c_str(), missing.c_str(), "", static_cast<const char*>(nullptr)}) {
        for (const auto& call : everyReadAndSave()) {
            SCOPED_TRACE(std::string(call.name) + " in " + (appPath ? appPath : "<NULL>"));
            EXPECT_TRUE(call.empty(appPath));
            EXPECT_STREQ(kestromLastError(), "");
        }
    }
    EXPECT_EQ(kestromCountFromC(missing.c_str()), 0);
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

TEST(KestromLibrary, ReleasingNothingIsHarmless) {
    freeComprobante(nullptr);
    freeComprobanteList(nullptr);
    freeComprobantePadre(nullptr);
    freeComprobantePadreList(nullptr);
    freeComprobanteParcialidad(nullptr);
    freeComprobanteParcialidadList(nullptr);
}

}  // namespace
}  // namespace kestrom::test
