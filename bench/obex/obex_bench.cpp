// Object Push of 1 MB by the independent Python client (tests/obex/obex_client_peer.py "put")
// to the handset's servers over the USB OBEX port, stored on the flash file system, beside the
// same client putting to the least Python server ("serve") over a host pty pair made by socat.
// Each batch runs in a fresh simulated handset in wall time; the ratio is printed.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_report.h"
#include "bench_support.h"
#include "bluetooth/obex/obex_serial.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/omap/3.2/dma-omap/dma.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/omap/usb/serial/usbserial.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/port/dev/devicemgr.h"
#include "sim/devices/usb.h"
#include "sim/sim.h"
#include "tests/ffs/ffs_fixture.h"
#include "tests/threads/kernel_fixture.h"
#include "tests/usb/usb_host_fixture.h"

using namespace sim::testing;

namespace {

u32 g_bytes;
double g_seconds;

// The client's own measure of its put: the seconds it printed, or -1.
double run_client(const std::string& device) {
    std::string cmd = "python3 " CLIENT_PEER " " + device + " put " + std::to_string(g_bytes);
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char line[128] = {};
    bool got = fgets(line, sizeof line, p) != nullptr;
    int status = pclose(p);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return atof(line);
}

void usb_client(void*) {
    std::string error;
    std::string pty = sim::usb_serial_host_start("obex", &error);
    HCHECK(!pty.empty());
    g_step = 1;
    HWAIT(2);
    g_seconds = run_client(pty);
    HCHECK(g_seconds > 0);
    g_step = 3;
}

double usb_batch() {
    ffstest::ScratchImage img;
    g_step = 0;
    g_seconds = -1;
    RunResult r = run_kernel(
        [&] {
            kt::boot(true);
            cache_ops_init();
            panic_swi_register();
            rtc_access_init();
            ffstest::attach(img.path);
            ffstest::format_volume(0);
            ffstest::format_volume(1);
            osEventInit();
            nv_cfg_none();
            devicemgr_init();
            dma_init(); // as the image's start: the function receives by DMA
            sim::usb_cable(true);
            usb_start();
            for (int i = 0; i < 1000 && !usb_drv.service_thread; i++)
                sleep_ticks(TICKS_PER_MS);
            KCHECK(obex_start() == 0);
            obex_flash_roots_prepare();
            KCHECK(obex_push_server_create(OBEX_TRANSPORT_USB, 0));
            KCHECK(obex_ft_server_create(OBEX_TRANSPORT_USB, 0));
            KCHECK(obex_sync_server_create(OBEX_TRANSPORT_USB, 0));
            obex_usb_start(usbobex_port());
            sim::start_device_thread(usb_client, nullptr, "obex client");
            wait_kernel(1);
            g_step = 2;
            wait_kernel(3);
            KCHECK(ffs_filesize(1, "/service/op/bench.bin") == g_bytes);
            // The kernel runs in a child process: the figure goes out with its output.
            out("batch us=%llu\n", (unsigned long long)(g_seconds * 1e6));
            return 0;
        },
        wall());
    size_t at = r.output.find("batch us=");
    if (r.exit_code != 0 || at == std::string::npos) {
        fprintf(stderr, "%s%s\n", r.output.c_str(), r.errors.c_str());
        return -1;
    }
    return double(strtoull(r.output.c_str() + at + 9, nullptr, 10)) / 1e6;
}

// The peer: a pty pair joined by socat, the least server on one end, the client on the other.
double pty_batch() {
    char dir[] = "/tmp/obex-bench-XXXXXX";
    if (!mkdtemp(dir)) return -1;
    std::string a = std::string(dir) + "/a", b = std::string(dir) + "/b";
    pid_t socat = fork();
    if (socat == 0) {
        execlp("socat", "socat", ("PTY,link=" + a + ",rawer").c_str(),
               ("PTY,link=" + b + ",rawer").c_str(), nullptr);
        _exit(127);
    }
    for (int i = 0; i < 100 && (access(a.c_str(), F_OK) || access(b.c_str(), F_OK)); i++)
        usleep(20000);
    pid_t server = fork();
    if (server == 0) {
        execlp("python3", "python3", CLIENT_PEER, a.c_str(), "serve", nullptr);
        _exit(127);
    }
    usleep(200000);
    double s = run_client(b);
    int status = 0;
    waitpid(server, &status, 0);
    kill(socat, SIGTERM);
    waitpid(socat, nullptr, 0);
    std::string rm = std::string("rm -rf ") + dir;
    if (system(rm.c_str()) != 0) return -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

void BM_PutOverUsb(benchmark::State& state) {
    for (auto _ : state) {
        double s = usb_batch();
        if (s < 0) {
            state.SkipWithError("kernel run failed");
            return;
        }
        state.SetIterationTime(s);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * g_bytes);
}

void BM_PutToPythonOverPty(benchmark::State& state) {
    for (auto _ : state) {
        double s = pty_batch();
        if (s < 0) {
            state.SkipWithError("the pty peer failed");
            return;
        }
        state.SetIterationTime(s);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * g_bytes);
}

BENCHMARK(BM_PutOverUsb)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PutToPythonOverPty)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_obex [benchmark options]\n"
                   "Object Push of 1 MB by a Python client over the USB OBEX port to the "
                   "handset's flash,\nbeside the same client to a Python server over a host pty "
                   "pair; prints the ratio\n(the target is 3 or less).\n"))
        return 0;
    g_bytes = getenv("HANDSET_BENCH_QUICK") ? 65536 : 1048576;
    run_benchmarks_with_ratio(argc, argv, "BM_PutOverUsb", "BM_PutToPythonOverPty",
                              "OBEX put over USB vs a host pty");
    return 0;
}
