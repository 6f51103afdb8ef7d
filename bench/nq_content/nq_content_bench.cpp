// A 4 MB file of the suite's tree on the user volume read through the content model's file
// source into a sink that copies each write into suite memory, beside cat's loop over the same
// bytes in a host file (read in 128 KiB pieces, written to /dev/null), in one run on the
// simulated handset. The file source's time is reported as a ratio to cat's ("x_cat"). The sink
// is not the memory sink itself: that keeps the whole content, and the framework heap's supply
// is capped at 2 MB. Also the same file moved by a transfer (the asynchronous file source, a
// chunk per event turn) into a file sink, beside cp of the host file ("x_cp").
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_kernel.h"
#include "bench_report.h"
#include "bench_suite.h"
#include "bench_suite_flash.h"
#include "bench_support.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/transfer/nq_content_source.h"
#include "browser/framework/transfer/nq_transfer.h"
#include "sim/testing/harness.h"

namespace {

constexpr u32 kVolume = 1;
const int32_t kSize = bench_scale<int32_t>(4 << 20, 256 << 10);
constexpr int32_t kPiece = 128 << 10;
char g_image[] = "/dev/shm/handset-bench-nqcontent-XXXXXX";
char g_host[] = "/dev/shm/handset-bench-nqcontent-file-XXXXXX";
double g_cat_ns;
double g_cp_ns;

void fail(const char* what) {
    sim::testing::fail("bench_nq_content: %s", what);
}

// Copies each write into one memory handle, as a memory sink copies it into its buffer.
class CopySink : public NqContentSink {
  public:
    CopySink() : fBuffer(NqMidAlloc(0, 3)) {}
    ~CopySink() override { NqMidUnref(fBuffer); }
    int32_t getChunkSize() override { return 0; }
    bool startType(const char*) override { return true; }
    bool write(const void* bytes, int32_t length, int32_t* written) override {
        if (NqMidGetSize(fBuffer) < length && !NqMidResizeEx(fBuffer, length, 3)) return false;
        memcpy(NqMidLock(fBuffer), bytes, size_t(length));
        NqMidUnlock(fBuffer);
        fTotal += length;
        *written = length;
        return true;
    }
    void end() override { fEnded = true; }
    void error(int32_t) override {}
    NqMID* fBuffer;
    int64_t fTotal = 0;
    bool fEnded = false;
};

void BM_CatToDevNull(benchmark::State& state) {
    std::vector<char> piece(kPiece);
    double spent = 0;
    for (auto _ : state) {
        uint64_t t0 = bench_now_ns();
        int in = open(g_host, O_RDONLY), out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0) fail("cat's files");
        int64_t total = 0;
        ssize_t n;
        while ((n = read(in, piece.data(), piece.size())) > 0) {
            if (write(out, piece.data(), size_t(n)) != n) fail("cat's write");
            total += n;
        }
        close(in);
        close(out);
        spent += double(bench_now_ns() - t0);
        if (total != kSize) fail("cat's read");
    }
    g_cat_ns = spent / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
}
BENCHMARK(BM_CatToDevNull)->Unit(benchmark::kMillisecond);

void BM_FileSourceIntoSink(benchmark::State& state) {
    double spent = 0;
    for (auto _ : state) {
        uint64_t t0 = bench_now_ns();
        NqContentSource* source = NqContentSource::CreateFile("/Other/big.bin");
        CopySink* sink = new CopySink;
        if (!source || !source->start(sink) || !sink->fEnded || sink->fTotal != kSize)
            fail("the file source");
        source->Release();
        sink->Release();
        spent += double(bench_now_ns() - t0);
    }
    double per = spent / double(state.iterations());
    if (g_cat_ns > 0) state.counters["x_cat"] = per / g_cat_ns;
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
}
BENCHMARK(BM_FileSourceIntoSink)->Unit(benchmark::kMillisecond);

void BM_CpFile(benchmark::State& state) {
    std::string copy = std::string(g_host) + ".cp";
    double spent = 0;
    for (auto _ : state) {
        uint64_t t0 = bench_now_ns();
        pid_t pid;
        char* args[] = {const_cast<char*>("cp"), g_host, copy.data(), nullptr};
        if (posix_spawnp(&pid, "cp", nullptr, nullptr, args, environ) != 0) fail("cannot run cp");
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            fail("cp failed");
        spent += double(bench_now_ns() - t0);
        unlink(copy.c_str());
    }
    g_cp_ns = spent / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
}
BENCHMARK(BM_CpFile)->Unit(benchmark::kMillisecond);

// Follows one transfer to its end.
class Ending : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        NqTransfer* t = NqTransfer::FromEvent(e);
        if (!t) return false;
        if (t->getTransferType() == NqTransfer::kEventEnd) fOk = fOver = true;
        if (t->getTransferType() == NqTransfer::kEventError) fOver = true;
        return true;
    }
    bool fOver = false, fOk = false;
};

void BM_TransferIntoFileSink(benchmark::State& state) {
    double spent = 0;
    for (auto _ : state) {
        uint64_t t0 = bench_now_ns();
        NqContentSource* source = NqContentSource::CreateFile("/Other/big.bin", true);
        NqFileSink* sink = NqContentSink::CreateFileAtPath("/Other/copy.bin", 0);
        Ending* ending = new Ending;
        if (!source || !sink ||
            !NqTransfer::NewTransfer(source, kSize, sink, "bench", ending->getSinkID(), true))
            fail("the transfer");
        while (!ending->fOver && NqEvent_DispatchOne()) {
        }
        while (NqEvent_DispatchOne()) {
        }
        NqFsStatus st;
        if (!ending->fOk || NqFsStat("/Other/copy.bin", &st) != kNqFsErrOk || st.size != kSize)
            fail("the transfer's copy");
        ending->Release();
        sink->Release();
        source->Release();
        spent += double(bench_now_ns() - t0);
        NqFsDelete("/Other/copy.bin");
    }
    double per = spent / double(state.iterations());
    if (g_cp_ns > 0) state.counters["x_cp"] = per / g_cp_ns;
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
}
BENCHMARK(BM_TransferIntoFileSink)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_nq_content [benchmark options]\n"
                   "A 4 MB file read through the file source into a copying sink, beside cat's\n"
                   "loop over the same bytes into /dev/null (x_cat: the source's time over "
                   "cat's); the same file moved by a transfer into a file sink, beside cp of it\n"
                   "(x_cp: the transfer's time over cp's).\n"))
        return 0;
    int fd = mkstemp(g_image);
    int host = mkstemp(g_host);
    if (fd < 0 || host < 0 || ftruncate(fd, 64 << 20) != 0) {
        std::perror("bench_nq_content: scratch files in /dev/shm");
        if (fd >= 0) unlink(g_image);
        if (host >= 0) unlink(g_host);
        return 1;
    }
    close(fd);
    std::vector<char> bytes(static_cast<size_t>(kSize));
    uint32_t x = 1;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 16);
    }
    bool written = write(host, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    close(host);
    if (!written) {
        std::perror("bench_nq_content: the host file");
        unlink(g_image);
        unlink(g_host);
        return 1;
    }
    std::string image = g_image;
    int rc = bench_in_kernel(argc, argv, [image, &bytes] {
        if (!bench_suite_flash_volume(image.c_str(), kVolume)) fail("cannot prepare volume 1");
        NqInitObject::InitToLevel(1001);
        NqExceptions_Init();
        NqMemoryManager_Init();
        NqSetCurrAppCtx(0);
        NqEvent_Start();
        NqTransfer_Start();
        int32_t f = NqFsOpen("/Other/big.bin", 770);
        if (f < 0) fail("cannot make the suite's file");
        for (int32_t at = 0; at < kSize; at += kPiece)
            if (NqFsWrite(f, bytes.data() + at, kPiece) != kPiece) fail("cannot write the file");
        NqFsClose(f);
    });
    unlink(g_image);
    unlink(g_host);
    return rc;
}
