// The data module's own services: memory status and warning, file versions,
// and the update-check job with its end handler on the owner's thread.
#include <fstream>
#include <thread>

#include "core/Constants.h"
#include "company/UpdateCheck.h"
#include "core/Version.h"
#include "data_fixture.h"

namespace fs = std::filesystem;
using namespace travesa;
using namespace travesa::test;

// Only positive figures below 200 warn: 199 and 1 do, while 200, 256, 0 and -1 do not.
TEST(DataMemory, WarningThreshold) {
    struct Case {
        int64_t mb;
        bool warn;
    };
    for (auto c : {Case{199, true}, Case{1, true}, Case{200, false}, Case{256, false},
                   Case{0, false}, Case{-1, false}})
        EXPECT_EQ(TData::memoriaInsuficiente(c.mb), c.warn) << c.mb;
}

// cargaMemoria is a load such as "37%": stoi reads its leading number, which must lie in 0..100.
// No warning is expected only when total memory is at least 200. Until openEmpresa, KORVIDB
// throws.
TEST_F(DataTest, CreationReadsMemoryAndWarnsNothingOnThisMachine) {
    TData data(prompter, clock);
    EXPECT_GT(data.memoriaTotal, 0);
    EXPECT_GE(data.memoriaLibre, 0);
    EXPECT_LE(data.memoriaLibre, data.memoriaTotal);
    ASSERT_GE(data.cargaMemoria.size(), 2u);
    EXPECT_EQ(data.cargaMemoria.back(), '%');
    int load = std::stoi(data.cargaMemoria);
    EXPECT_GE(load, 0);
    EXPECT_LE(load, 100);
    if (data.memoriaTotal >= 200) EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(data.usuario, "Default");
    EXPECT_FALSE(data.sesionActiva);
    for (bool f : data.permisos) EXPECT_FALSE(f);
    EXPECT_THROW(data.KORVIDB(), std::logic_error);
}

TEST(DataVersion, FourNumbersFromTheBuild) {
    const std::string v = TData::getVersion();
    int dots = 0;
    for (char c : v) dots += c == '.';
    EXPECT_EQ(dots, 3) << v;
    EXPECT_EQ(v.rfind(std::to_string(TRAVESA_VERSION_MAJOR) + ".", 0), 0u) << v;
    // This test program carries the suite's version mark; other files have none.
    EXPECT_EQ(TData::getFileVersion("/proc/self/exe"), v);
    test::TempDir dir;
    // A text file that holds a version-like line is not a marked file, and a missing file is not
    // an error; both give an empty string.
    std::ofstream(dir / "plain.txt") << "TravesaFileVersion=9.9.9.9";
    EXPECT_EQ(TData::getFileVersion(dir / "plain.txt"), "");
    EXPECT_EQ(TData::getFileVersion(dir / "missing"), "");
}

TEST(UpdateRequest, FourFieldsInOrder) {
    MultipartBody body = buildUpdateRequestBody("2.2.0.14", "abc");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"100001", "QXV"}, {"200002", "abc"}, {"400001", "Update"}, {"400002", "2.2.0.14"}};
    EXPECT_EQ(body.fields(), expected);
    const std::string text = body.serialize();
    EXPECT_NE(text.find("name=\"400002\"\r\n\r\n2.2.0.14\r\n"), std::string::npos);
    // The body ends with "--", the boundary, "--" and CRLF, which is the boundary length plus six
    // characters, hence the offset.
    EXPECT_EQ(text.substr(text.size() - body.boundary().size() - 6),
              "--" + body.boundary() + "--\r\n");
    EXPECT_EQ(body.contentType(), "multipart/form-data; boundary=" + body.boundary());
    const std::string id = installationId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id, installationId());
}

// join waits for the worker, but its end handler is only queued: mensajes still holds the entry
// and the wakeup fired once. drain on this owner thread runs the handler, which empties mensajes.
TEST_F(DataTest, UpdateJobEndsOnTheOwnersThread) {
    TData data(prompter, clock);
    int wakeups = 0;
    data.ownerQueue.setWakeup([&] { ++wakeups; });
    data.mensajes.push_back("pendiente");
    ASSERT_TRUE(data.ThreadUpdater1.execute());
    data.ThreadUpdater1.join();
    // The worker has ended; its end handler waits for the owner.
    EXPECT_EQ(data.mensajes.size(), 1u);
    EXPECT_EQ(wakeups, 1);
    EXPECT_EQ(data.ownerQueue.drain(), 1);
    EXPECT_TRUE(data.mensajes.empty());
    EXPECT_EQ(data.ThreadUpdater1.runs(), 1);
    EXPECT_TRUE(prompter.shown.empty());
}

// The body blocks on cv, so a second execute during the run returns false. The body's exception
// still leaves the end handler queued for the owner.
TEST(BackgroundJobs, ExclusiveRunsAndFailingBodies) {
    OwnerQueue owner;
    BackgroundJob job(owner);
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::thread::id bodyThread, endThread;
    job.onExecute = [&] {
        bodyThread = std::this_thread::get_id();
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return release; });
        throw std::runtime_error("falla");
    };
    job.onFinishAll = [&] { endThread = std::this_thread::get_id(); };
    ASSERT_TRUE(job.execute());
    EXPECT_FALSE(job.execute());  // one run at a time
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    // waitAndDrain runs the queued handler on this thread, so endThread is the test thread and
    // bodyThread is not.
    EXPECT_EQ(owner.waitAndDrain(std::chrono::seconds(30)), 1);
    EXPECT_NE(bodyThread, std::this_thread::get_id());
    EXPECT_EQ(endThread, std::this_thread::get_id());
    job.join();
    // release is still true, so this second body throws at once, and its handler waits for the
    // drain below.
    EXPECT_TRUE(job.execute());  // free again after the run ended
    job.join();
    EXPECT_EQ(owner.drain(), 1);
    EXPECT_EQ(job.runs(), 2);
}

// Without a settings file the portal address has a default and the support address is empty. Once
// the file has a [Direcciones] section, both addresses come from it.
TEST_F(DataTest, WebAddressesAreSettings) {
    EXPECT_EQ(URLPortalCFDI(), "https://portalcfdi.facturaelectronica.sat.gob.mx/");
    EXPECT_EQ(URLSoporte(), "");
    std::ofstream(prog / kProgramSettingsFile)
        << "[Direcciones]\r\nPortalCFDI=https://portal.example/\r\nSoporte=https://ayuda.example/\r\n";
    EXPECT_EQ(URLPortalCFDI(), "https://portal.example/");
    EXPECT_EQ(URLSoporte(), "https://ayuda.example/");
}
