#include "sim/testing/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ruda/arm/cpu.h"

extern "C" char __executable_start[], etext[], _end[];
extern char** environ;

namespace sim::testing {

namespace {

alignas(16) uint8_t g_stack[1 << 20];
const std::function<int()>* g_body;

void run_body(void*) {
    int r = (*g_body)();
    fflush(nullptr);
    halt(r, nullptr);
}

double now_s() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Collect both pipes until they close or the deadline passes; then reap the child.
RunResult collect(pid_t pid, int out_fd, int err_fd, double timeout_s) {
    RunResult r;
    double deadline = now_s() + timeout_s;
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    int open_fds = 2;
    char buf[4096];
    while (open_fds > 0) {
        double left = deadline - now_s();
        if (left <= 0) {
            r.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        int n = poll(fds, 2, int(left * 1000) + 1);
        if (n < 0) break;
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                open_fds--;
                continue;
            }
            (i == 0 ? r.output : r.errors).append(buf, size_t(got));
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) {
        r.signal = WTERMSIG(status);
        r.errors += "\n(ended by host signal " + std::to_string(r.signal) + ")\n";
    }
    return r;
}

}  // namespace

KeptSdram::KeptSdram(uint32_t size) : fd_(memfd_create("handset-sdram-kept", 0)) {
    if (fd_ < 0 || ftruncate(fd_, off_t(size)) != 0) {
        perror("KeptSdram");
        abort();
    }
}

KeptSdram::~KeptSdram() { close(fd_); }

RunResult run_kernel(const std::function<int()>& body, const RunOptions& options) {
    static bool host_checked;
    if (!host_checked) {
        char why[256];
        if (!host_fp_state_fits(why, sizeof why)) {
            fprintf(stderr, "sim testing: cannot run kernels here: %s\n", why);
            exit(kExitHostUnsupported);
        }
        host_checked = true;
    }
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        close(err[0]);
        dup2(err[1], 2);
        Options o;
        o.virtual_time = options.virtual_time;
        o.virtual_ticks_per_call = options.virtual_ticks_per_call;
        o.debug = DebugTarget::Fd;
        o.debug_fd = out[1];
        o.exit_on_reset = true;
        o.sdram_config = options.sdram_config;
        o.uart_host[0] = options.uart_host[0];
        o.uart_host[1] = options.uart_host[1];
        o.control_path = options.control_path;
        o.die_id = options.die_id;
        o.nand_image = options.nand_image;
        if (options.sdram_fd >= 0) setenv("HANDSET_SDRAM_FD", std::to_string(options.sdram_fd).c_str(), 1);
        ImageInfo image{nullptr, uintptr_t(__executable_start), uintptr_t(etext), uintptr_t(_end)};
        init(o, image);
        arm_cpsr_write(PSR_SYS | PSR_I | PSR_F);
        g_body = &body;
        call_on_stack(run_body, nullptr, uintptr_t(g_stack + sizeof g_stack));
        halt(kExitSimFault, "test body returned through its stack");
    }
    close(out[1]);
    close(err[1]);
    return collect(pid, out[0], err[0], options.timeout_s);
}

std::string bin_dir() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = 0;
    if (char* slash = strrchr(path, '/')) *slash = 0;
    return path;
}

RunResult run_program(const std::string& path, const std::vector<std::string>& args, double timeout_s) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    posix_spawn_file_actions_addclose(&fa, err[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawn(&pid, path.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    close(err[1]);
    if (rc != 0) {
        close(out[0]);
        close(err[0]);
        RunResult r;
        r.errors = "cannot start " + path;
        return r;
    }
    return collect(pid, out[0], err[0], timeout_s);
}

void out(const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n > 0) debug_write(buf, unsigned(n < int(sizeof buf) ? n : int(sizeof buf) - 1));
}

void fail(const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    debug_write(buf, unsigned(strlen(buf)));
    debug_write("\n", 1);
    halt(1, nullptr);
}

}  // namespace sim::testing
