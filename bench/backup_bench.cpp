// Respalvo's archives against their floors, on 10,000 XML files of 4 KiB and
// 200 PDFs of 200 KiB (one archive each, as xmlexped and pdfexped).
//   backup:  compressFolder               <= 1.3 x  reading and deflating the same bytes
//   restore: check + inflate + write      <= 2   x  inflating and writing the files once
//   restore over an existing folder       <= 1.2 x  tar -xzf of the same files over it
// The restores over an existing folder run as Respalvo runs them (one flush
// of the disk at the end, none when nothing changed), over the same files (a backup put back where it
// was taken) and over other files of the same names (an older generation);
// tar -xzf gets the same folders, with and without a flush at its end. Each
// of these runs starts on a flushed disk (see settle()).
// Peak memory stays flat: the peak_rss_MiB counter is the process's peak
// resident size after the run, and does not grow with the folder.
// BACKUP_BENCH_DIR=<folder> puts the data there (default: a temporary folder).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <random>
#include <vector>

#include "backup/Archive.h"
#include "core/FileIO.h"
#include "support/TempProgramFolder.h"

namespace fs = std::filesystem;
using namespace travesa;

namespace {

struct Data {
    test::TempDir tmp;
    fs::path root;
    std::vector<fs::path> xml, pdf;

    // `generation` 0 is the measured data; 1 the same names with other content.
    explicit Data(int generation = 0) {
        const char* dir = std::getenv("BACKUP_BENCH_DIR");
        root = dir && *dir ? fs::path(dir) / ("gen" + std::to_string(generation)) : tmp.path();
        std::mt19937 rng(26 + generation);
        // XML: a repeated invoice text with varying numbers, about 4 KiB.
        for (int i = 0; i < 10000; ++i) {
            std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cfdi:Comprobante folio=\"" +
                            std::to_string(i) + "\">";
            while (x.size() < 4096 - 64)
                x += "<cfdi:Concepto cantidad=\"" + std::to_string(rng() % 1000) + "\" importe=\"" +
                     std::to_string(rng()) + ".00\"/>";
            x.resize(4096, ' ');
            fs::path p = root / "xmlexped" / ("RFC" + std::to_string(i % 10)) / ("A-" + std::to_string(i) + ".xml");
            fs::create_directories(p.parent_path());
            writeFileAtomic(p, x);
            xml.push_back(p);
        }
        // PDF: compressed streams, so mostly incompressible bytes.
        for (int i = 0; i < 200; ++i) {
            std::string b(200 * 1024, '\0');
            for (size_t k = 0; k < b.size(); ++k) b[k] = static_cast<char>(k % 7 == 0 ? ' ' : rng());
            fs::path p = root / "pdfexped" / ("RFC" + std::to_string(i % 10)) / ("A-" + std::to_string(i) + ".pdf");
            fs::create_directories(p.parent_path());
            writeFileAtomic(p, b);
            pdf.push_back(p);
        }
    }
};

Data& data() {
    static Data d(0);
    return d;
}

// The peak resident size is reset before a measured run ("5" into
// clear_refs) and read from VmHWM after it.
void resetPeak() {
    int fd = ::open("/proc/self/clear_refs", O_WRONLY);
    if (fd >= 0) {
        if (::write(fd, "5", 1) < 0) {}
        ::close(fd);
    }
}

void peakCounter(benchmark::State& state) {
    std::string status = readFile("/proc/self/status");
    size_t at = status.find("VmHWM:");
    if (at != std::string::npos)
        state.counters["peak_rss_MiB"] = std::strtod(status.c_str() + at + 6, nullptr) / 1024.0;
}

// The floor of a backup: every file read and deflated with the same settings,
// output thrown away.
void BM_BackupFloor(benchmark::State& state) {
    Data& d = data();
    std::vector<unsigned char> in(256 * 1024), out(256 * 1024);
    for (auto _ : state) {
        for (const auto* list : {&d.xml, &d.pdf}) {
            for (const fs::path& p : *list) {
                z_stream z{};
                deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
                int fd = ::open(p.c_str(), O_RDONLY);
                ssize_t n;
                while ((n = ::read(fd, in.data(), in.size())) > 0) {
                    z.next_in = in.data();
                    z.avail_in = static_cast<uInt>(n);
                    do {
                        z.next_out = out.data();
                        z.avail_out = static_cast<uInt>(out.size());
                        deflate(&z, Z_NO_FLUSH);
                    } while (z.avail_out == 0);
                }
                ::close(fd);
                int ret;
                do {
                    z.next_out = out.data();
                    z.avail_out = static_cast<uInt>(out.size());
                    ret = deflate(&z, Z_FINISH);
                } while (ret != Z_STREAM_END);
                deflateEnd(&z);
                benchmark::DoNotOptimize(out.data());
            }
        }
    }
}
BENCHMARK(BM_BackupFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Backup(benchmark::State& state) {
    Data& d = data();
    test::TempDir out;
    resetPeak();
    for (auto _ : state) {
        backup::compressFolder(d.root / "xmlexped", out / "BACK_XML.ZIP");
        backup::compressFolder(d.root / "pdfexped", out / "BACK_PDF.ZIP");
    }
    peakCounter(state);
}
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->UseRealTime();

// The archives once, for the restores.
const fs::path& archives() {
    static test::TempDir dir;
    static bool made = false;
    if (!made) {
        backup::compressFolder(data().root / "xmlexped", dir / "BACK_XML.ZIP");
        backup::compressFolder(data().root / "pdfexped", dir / "BACK_PDF.ZIP");
        made = true;
    }
    return dir.path();
}

// The floor of a restore: every entry inflated once and written with a plain
// open/write/close into folders that exist, one syncfs at the end.
void restoreFloor(const fs::path& archive, const fs::path& dest) {
    std::string a = readFile(archive);
    std::vector<unsigned char> out(256 * 1024);
    size_t at = 0;
    while (at < a.size()) {
        const size_t dl = static_cast<unsigned char>(a[at]);
        std::string dir = a.substr(at + 1, dl);
        at += 1 + dl;
        const size_t nl = static_cast<unsigned char>(a[at]);
        std::string name = a.substr(at + 1, nl);
        at += 1 + nl;
        uint32_t comp = 0;
        for (int i = 0; i < 4; ++i) comp |= uint32_t{static_cast<unsigned char>(a[at + 4 + i])} << (8 * i);
        at += 8;
        for (char& c : dir)
            if (c == '\\') c = '/';
        fs::path target = dest / dir / name;
        fs::create_directories(target.parent_path());
        int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        z_stream z{};
        inflateInit(&z);
        z.next_in = reinterpret_cast<unsigned char*>(a.data() + at);
        z.avail_in = comp;
        int ret;
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            ret = inflate(&z, Z_NO_FLUSH);
            if (::write(fd, out.data(), out.size() - z.avail_out) < 0) break;
        } while (ret == Z_OK);
        inflateEnd(&z);
        ::close(fd);
        at += comp;
    }
    int d = ::open(dest.c_str(), O_RDONLY | O_DIRECTORY);
    ::syncfs(d);
    ::close(d);
}

// Each run starts from an empty folder (emptied outside the timing).
void emptyFolder(benchmark::State& state, const test::TempDir& dest) {
    state.PauseTiming();
    for (const auto& entry : fs::directory_iterator(dest.path())) fs::remove_all(entry.path());
    state.ResumeTiming();
}

void BM_RestoreFloor(benchmark::State& state) {
    const fs::path& a = archives();
    test::TempDir dest;
    for (auto _ : state) {
        emptyFolder(state, dest);
        restoreFloor(a / "BACK_XML.ZIP", dest / "xmlexped");
        restoreFloor(a / "BACK_PDF.ZIP", dest / "pdfexped");
    }
}
BENCHMARK(BM_RestoreFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Restore(benchmark::State& state) {
    const fs::path& a = archives();
    test::TempDir dest;
    resetPeak();
    for (auto _ : state) {
        emptyFolder(state, dest);
        backup::decompressArchive(a / "BACK_XML.ZIP", dest / "xmlexped");
        backup::decompressArchive(a / "BACK_PDF.ZIP", dest / "pdfexped");
    }
    peakCounter(state);
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- over an existing folder ---------------------------------------------

Data& older() {
    static Data d(1);
    return d;
}

// Respalvo's archives and tar.gz archives of both generations, made once.
struct Archives {
    test::TempDir dir;
    fs::path respalvo[2], tar[2];
    Archives() {
        for (int g = 0; g < 2; ++g) {
            const fs::path root = g == 0 ? data().root : older().root;
            respalvo[g] = dir / ("gen" + std::to_string(g));
            fs::create_directories(respalvo[g]);
            backup::compressFolder(root / "xmlexped", respalvo[g] / "BACK_XML.ZIP");
            backup::compressFolder(root / "pdfexped", respalvo[g] / "BACK_PDF.ZIP");
            tar[g] = dir / ("gen" + std::to_string(g) + "-tar");
            fs::create_directories(tar[g]);
            for (const char* folder : {"xmlexped", "pdfexped"}) {
                const std::string cmd = "tar -czf '" + (tar[g] / folder).string() + ".tar.gz' -C '" + root.string() +
                                        "' " + folder;
                if (std::system(cmd.c_str()) != 0) throw std::runtime_error("tar failed");
            }
        }
    }
};

Archives& both() {
    static Archives a;
    return a;
}

// Seconds since `from`.
double since(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Returns the seconds its flush took.
double respalvoRestore(int g, const fs::path& dest, bool sync = true) {
    const Archives& a = both();
    std::vector<fs::path> written;
    for (const auto& [archive, folder] : {std::pair{"BACK_XML.ZIP", "xmlexped"}, std::pair{"BACK_PDF.ZIP", "pdfexped"}}) {
        backup::RestoreOptions options;
        options.sync = false;
        const fs::path file = a.respalvo[g] / archive;
        if (backup::restoreArchive(file, dest / folder, backup::inspectArchive(file, dest / folder), options) > 0)
            written.push_back(dest / folder);
    }
    const auto start = std::chrono::steady_clock::now();
    if (sync) backup::syncFolders(written);
    return since(start);
}

double tarRestore(int g, const fs::path& dest, bool sync) {
    const Archives& a = both();
    for (const char* folder : {"xmlexped", "pdfexped"}) {
        const std::string cmd = "tar -xzf '" + (a.tar[g] / folder).string() + ".tar.gz' -C '" + dest.string() + "'";
        if (std::system(cmd.c_str()) != 0) throw std::runtime_error("tar failed");
    }
    const auto start = std::chrono::steady_clock::now();
    if (sync) backup::syncFolders({dest});
    return since(start);
}

// A whole-disk flush also writes what other programs, and the run before,
// left dirty (gigabytes on a busy machine). Each run therefore starts on a
// flushed disk, flushed outside the timing, so the flush timed at its end
// holds what that run wrote and what others wrote meanwhile, the same for
// Respalvo and tar. flush_ms is that flush alone.
void settle(benchmark::State& state, const fs::path& dest) {
    state.PauseTiming();
    backup::syncFolders({dest});
    state.ResumeTiming();
}

void flushCounter(benchmark::State& state, double seconds) {
    state.counters["flush_ms"] = benchmark::Counter(seconds * 1000, benchmark::Counter::kAvgIterations);
}

// Over the same files: the folder holds what the archives hold.
void BM_RestoreOverSame(benchmark::State& state) {
    test::TempDir dest;
    respalvoRestore(0, dest.path());
    double flush = 0;
    for (auto _ : state) {
        settle(state, dest.path());
        flush += respalvoRestore(0, dest.path());
    }
    flushCounter(state, flush);
}
BENCHMARK(BM_RestoreOverSame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TarOverSame(benchmark::State& state) {
    test::TempDir dest;
    tarRestore(0, dest.path(), state.range(0) != 0);
    double flush = 0;
    for (auto _ : state) {
        settle(state, dest.path());
        flush += tarRestore(0, dest.path(), state.range(0) != 0);
    }
    flushCounter(state, flush);
}
BENCHMARK(BM_TarOverSame)->ArgName("sync")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Over other files of the same names: each run puts the other generation back.
void BM_RestoreOverOther(benchmark::State& state) {
    test::TempDir dest;
    int g = 1;
    respalvoRestore(g, dest.path());
    double flush = 0;
    for (auto _ : state) {
        settle(state, dest.path());
        flush += respalvoRestore(g ^= 1, dest.path(), state.range(0) != 0);
    }
    flushCounter(state, flush);
}
// sync:0 leaves out Respalvo's one flush, to set it beside tar -xzf alone.
BENCHMARK(BM_RestoreOverOther)->ArgName("sync")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TarOverOther(benchmark::State& state) {
    test::TempDir dest;
    int g = 1;
    tarRestore(g, dest.path(), state.range(0) != 0);
    double flush = 0;
    for (auto _ : state) {
        settle(state, dest.path());
        flush += tarRestore(g ^= 1, dest.path(), state.range(0) != 0);
    }
    flushCounter(state, flush);
}
BENCHMARK(BM_TarOverOther)->ArgName("sync")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
