// Sealing one invoice with a warm TSigner, against its floor: the transform
// with an already compiled stylesheet plus one RSA-2048 SHA-1 signature,
// written straight on libxml2, libxslt and OpenSSL. Target: warm seal <= 1.3 x
// floor, measured in the same run.
//
// SEAL_BENCH_DIR=<folder>: also leaves the invoice, the seal files and the
// key's password there, for the side-by-side script.
// The sealed file is written through a temporary file, fsync and a rename.
// BM_WarmSeal writes it to memory-backed storage (/dev/shm, or SEAL_BENCH_OUT)
// so it measures the engine; BM_WarmSealOnDisk writes it into the temporary
// program folder and adds what the disk's flush costs on this machine.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "SealKey.h"
#include "core/FileIO.h"
#include "cfdi/Signer.h"
#include "core/StringCopyWarnings.h"
#include "support/FullCfdi.h"
#include "support/ScriptedPrompter.h"
#include "support/SealFiles.h"
#include "support/TempProgramFolder.h"

namespace fs = std::filesystem;
using namespace travesa;

namespace {

struct Fixture {
    test::TempProgramFolder prog;
    test::SealFiles files = test::makeSealFiles(prog / "certikey");
    std::string xml = test::fullCfdiXml();
    fs::path memoryOut, diskOut;

    Fixture() {
        const char* o = std::getenv("SEAL_BENCH_OUT");
        fs::path memory = o && *o ? fs::path(o) : fs::path("/dev/shm");
        if (!fs::is_directory(memory)) memory = prog.path();
        memoryOut = memory / ("sellado-" + std::to_string(::getpid()) + ".xml");
        diskOut = prog / "sellado.xml";
        if (const char* dir = std::getenv("SEAL_BENCH_DIR"); dir && *dir) {
            fs::path d(dir);
            fs::create_directories(d);
            writeFileAtomic(d / "invoice.xml", xml);
            fs::copy_file(files.cer, d / "csd.cer", fs::copy_options::overwrite_existing);
            fs::copy_file(files.key, d / "csd.key", fs::copy_options::overwrite_existing);
            writeFileAtomic(d / "password.txt", files.password + "\n", 0600);
        }
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove(memoryOut, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void warmSeal(benchmark::State& state, const fs::path& out) {
    auto& f = fixture();
    test::ScriptedPrompter quiet;
    TSigner signer(&quiet);
    signer.setArchivoCer(f.files.cer.string());
    signer.setArchivoKey(f.files.key.string());
    signer.setPassword(f.files.password);
    signer.setArchivoSalida(out.string());
    signer.setXml(f.xml);
    if (!signer.sign()) state.SkipWithError("the first seal failed");
    for (auto _ : state) {
        if (!signer.sign()) state.SkipWithError("seal failed");
    }
}
void BM_WarmSeal(benchmark::State& state) { warmSeal(state, fixture().memoryOut); }
void BM_WarmSealOnDisk(benchmark::State& state) { warmSeal(state, fixture().diskOut); }
BENCHMARK(BM_WarmSeal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WarmSealOnDisk)->Unit(benchmark::kMicrosecond);


void BM_Floor(benchmark::State& state) {
    auto& f = fixture();
    xsltStylesheetPtr style = xsltParseStylesheetFile(
        reinterpret_cast<const xmlChar*>((f.prog / "ostring.xsl").c_str()));
    EVP_PKEY* key = bench::openSealKey(f.files);
    if (!style || !key) state.SkipWithError("no stylesheet or key");
    std::string sig(256, '\0');
    for (auto _ : state) {
        TRAVESA_STRING_COPY_WARNINGS_OFF
        const std::string cadena = "|" + bench::floorTransform(style, f.xml) + "||";
        TRAVESA_STRING_COPY_WARNINGS_ON
        bench::floorSign(key, cadena, sig);
        benchmark::DoNotOptimize(sig.data());
    }
    EVP_PKEY_free(key);
    xsltFreeStylesheet(style);
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
