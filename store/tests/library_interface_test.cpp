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

// Declared with C linkage and checked below against the C++ view of the same records.
// kestromLayoutSeenFromC gives a size or offset for indexes 0 to 6. kestromCountFromC gives a
// count for a folder.
extern "C" size_t kestromLayoutSeenFromC(int which);
extern "C" int kestromCountFromC(const char* appPath);

namespace kestrom::test {
namespace {

using kestrom::Owned;

// Runs a shell command and returns everything it wrote to stdout, or an empty string if popen
// fails. pclose runs when the unique_ptr leaves scope.
std::string run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0) out.append(buf.data(), n);
    return out;
}

// Lists the dynamic symbols that the built library defines and requires the set to equal these 25
// names exactly, so any extra or missing export fails.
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
    // 2>&1 folds nm's own error text into the output, which is printed when the sets differ.
    const std::string out = run(std::string("nm -D --defined-only '") + KESTROM_LIBRARY_FILE + "' 2>&1");
    std::set<std::string> exported;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string address, type, name;
        // Each nm line is an address, a type letter and a name. A line that does not split into
        // three words adds nothing.
        if (words >> address >> type >> name) exported.insert(name);
    }
    EXPECT_EQ(exported, expected) << out;
    // And each of them is a function.
    for (const auto& name : expected) EXPECT_NE(out.find(" T " + name + "\n"), std::string::npos) << name;
}

// Index 0 must equal both sizeof(TComprobante) and 27 pointers. Indexes 1 to 5 are checked against
// pointer counts. Index 6 is checked against the offset of items in TComprobanteParcialidadList.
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

// What an export did for one folder: gave the empty record or list (saves:
// stored nothing and said so), failed (NULL or KESTROM_FAILED), or else.
enum class Result { Empty, Failed, Other };

// One export under test: its name, used in traces, and a closure that calls it on a given folder
// and classifies the result.
struct Call {
    const char* name;
    std::function<Result(const char* appPath)> run;
};

// Wraps the result in Owned before any return. A NULL result is Failed. A record whose fields are
// all empty is Empty. Any non-empty field makes it Other.
template <class R>
Result record(R* r, const std::vector<FieldSpec<R>>& fields) {
    Owned<R> owned(r);
    if (!r) return Result::Failed;
    for (const auto& [name, value] : fieldsOf(*r, fields))
        if (!value.empty()) return Result::Other;
    return Result::Empty;
}

template <class L>
Result list(L* l) {
    Owned<L> owned(l);
    if (!l) return Result::Failed;
    return l->count == 0 ? Result::Empty : Result::Other;
}

Result status(int32_t s) {
    // KESTROM_SKIPPED counts as Empty and KESTROM_FAILED as Failed. Anything else, KESTROM_OK
    // included, is Other.
    return s == KESTROM_SKIPPED ? Result::Empty : s == KESTROM_FAILED ? Result::Failed : Result::Other;
}

// Builds one Call per read and save export, each with fixed dummy arguments so that only the
// folder varies. The records and texts are static because the capture-less closures refer to them
// after this function returns.
std::vector<Call> everyReadAndSave() {
    static Input<TComprobantePadre> p = padre("1");
    static Input<TComprobanteParcialidad> q = parcialidad("1");
    static const std::vector<std::string> clienteTexts(12, "x");
    return {
        {"getComprobanteByUUID",
         [](const char* a) { return record(getComprobanteByUUID("s", "r", a, "u"), comprobanteFields()); }},
        {"getComprobantes", [](const char* a) { return list(getComprobantes("s", "r", a)); }},
        {"getComprobantePadreByUUID",
         [](const char* a) { return record(getComprobantePadreByUUID("r", a, "u"), padreFields()); }},
        {"getComprobantesPadre", [](const char* a) { return list(getComprobantesPadre("r", a)); }},
        {"getComprobantesPadreByLike", [](const char* a) { return list(getComprobantesPadreByLike("r", a, "")); }},
        {"getComprobantePadreBySerieFolio",
         [](const char* a) { return record(getComprobantePadreBySerieFolio("r", a, "A", "1"), padreFields()); }},
        {"getComprobanteParcialidadByUUID",
         [](const char* a) { return record(getComprobanteParcialidadByUUID("r", a, "u"), parcialidadFields()); }},
        {"getComprobantesParcialidad", [](const char* a) { return list(getComprobantesParcialidad("r", a)); }},
        {"getComprobantesParcialidadByPadre",
         [](const char* a) { return list(getComprobantesParcialidadByPadre("r", a, "u")); }},
        {"getComprobanteParcialidadBySerieFolioPadre",
         [](const char* a) { return list(getComprobanteParcialidadBySerieFolioPadre("r", a, "A", "1")); }},
        {"saveComprobantePadre", [](const char* a) { return status(saveComprobantePadre("r", a, p.ptr())); }},
        {"saveComprobanteParcialidad",
         [](const char* a) { return status(saveComprobanteParcialidad("r", a, q.ptr())); }},
        {"saveComprobante",
         [](const char* a) {
             // saveComprobante takes its folder from AppPath, so the folder under test goes there.
             // NULL becomes the empty string, which the no-folder cases expect to fail with the
             // same reason as NULL.
             Input<TComprobante> c(comprobanteFields(), "1");
             c.set("AppPath", a ? a : "");
             return status(saveComprobante(c.ptr()));
         }},
        {"saveCliente",
         [](const char* a) {
             std::vector<const char*> v;
             for (const auto& t : clienteTexts) v.push_back(t.c_str());
             return status(saveCliente(v.data(), 11, "s", "r", a));
         }},
    };
}

// The creates are kept apart because in an existing empty folder they would make files, which the
// empty-folder test forbids.
std::vector<Call> everyCreate() {
    return {
        {"createDataBaseClientes", [](const char* a) { return status(createDataBaseClientes("s", "r", a)); }},
        {"createTableComprobante", [](const char* a) { return status(createTableComprobante("s", "r", a)); }},
        {"createTableComprobantePadre", [](const char* a) { return status(createTableComprobantePadre("r", a)); }},
        {"createTableComprobanteParcialidad",
         [](const char* a) { return status(createTableComprobanteParcialidad("r", a)); }},
    };
}

// A folder without the store's files gives empty records, empty lists and
// skipped saves, never a failure, and no file appears.
TEST(KestromLibrary, AFolderWithoutTheStoreGivesEmptyResultsAndCreatesNothing) {
    travesa::test::TempDir dir;
    const std::string empty = dir.path().string();
    // Each call is tried both in an existing empty folder and in one that does not exist.
    const std::string missing = (dir.path() / "missing").string();
    for (const char* appPath : {empty.c_str(), missing.c_str()}) {
        for (const auto& call : everyReadAndSave()) {
            SCOPED_TRACE(std::string(call.name) + " in " + appPath);
            EXPECT_EQ(call.run(appPath), Result::Empty);
            // An empty result is not an error, so the last error must read as empty after each
            // call.
            EXPECT_STREQ(kestromLastError(), "");
        }
    }
    EXPECT_EQ(kestromCountFromC(missing.c_str()), 0);
    // No call, this count included, may have left a file or created the missing folder.
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

// No folder (NULL or empty), or one no system call can take: every export,
// create, save or read, fails alike with the same reason, and the reason of
// a path that is too long says so rather than repeating the path.
TEST(KestromLibrary, NoUsableFolderFailsEveryCallAlike) {
    travesa::test::TempDir dir;
    // The 5000-byte name is over both limits, yet it must report the path length, so that check
    // comes first. The 300-byte name passes the path limit but is over 255 bytes for one folder
    // name.
    const std::string tooLong = (dir.path() / std::string(5000, 'a')).string();
    const std::string longName = (dir.path() / std::string(300, 'b')).string();
    struct Case {
        const char* what;
        const char* appPath;
        std::string reason;
    } cases[] = {
        {"NULL", nullptr, "AppPath: no folder given"},
        {"empty", "", "AppPath: no folder given"},
        {"path too long", tooLong.c_str(), "AppPath: the path is too long"},
        {"folder name too long", longName.c_str(), "AppPath: a folder name is longer than 255 bytes"},
    };
    // Creates are added here because, with no usable folder, they too must fail rather than make
    // anything.
    std::vector<Call> calls = everyReadAndSave();
    for (const Call& c : everyCreate()) calls.push_back(c);
    for (const auto& c : cases) {
        for (const auto& call : calls) {
            SCOPED_TRACE(std::string(call.name) + " with " + c.what);
            EXPECT_EQ(call.run(c.appPath), Result::Failed);
            const std::string error = kestromLastError();
            // rfind(reason, 0) == 0 means the error starts with the reason. The 200-byte cap keeps
            // a long path from being echoed into the message.
            EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error.substr(0, 200);
            EXPECT_LT(error.size(), 200u);
        }
    }
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

// Each release function must accept NULL; the test passes simply by returning.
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
