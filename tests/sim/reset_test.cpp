// Resets by exec: the debug channel's pty or connection is the same for every boot, no host
// descriptor is left behind by a boot, and the run-time limit holds for the whole run.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "sim/sim.h"
#include "sim/testing/harness.h"

extern char** environ;

using namespace sim::testing;

namespace {

double now_s() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The image, started with its error output on a pipe.
struct Spawned {
    pid_t pid = -1;
    int err = -1;
    std::string errors;
};

Spawned spawn_image(const std::vector<std::string>& args) {
    Spawned s;
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) return s;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    std::string path = bin_dir() + "/sim_reset_cycle_image";
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&s.pid, path.c_str(), &fa, nullptr, argv.data(), environ) != 0) s.pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(err[1]);
    s.err = err[0];
    return s;
}

// Read fd until it ends, a whole line starting with `until` arrived or the time is up.
void read_into(int fd, std::string* into, const std::string& until, double seconds) {
    double end = now_s() + seconds;
    char buf[1024];
    auto done = [&] {
        size_t at = until.empty() ? std::string::npos : into->find(until);
        return at != std::string::npos && into->find('\n', at) != std::string::npos;
    };
    while (!done()) {
        double left = end - now_s();
        if (left <= 0) return;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(left * 1000) + 1) <= 0) continue;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return;
        into->append(buf, size_t(n));
    }
}

// The exit code, once the image ended by itself (within a few seconds), else -1.
int finish(Spawned& s) {
    read_into(s.err, &s.errors, "", 5);
    close(s.err);
    int status = 0;
    for (double end = now_s() + 5; waitpid(s.pid, &status, WNOHANG) == 0;) {
        if (now_s() > end) {
            kill(s.pid, SIGKILL);
            waitpid(s.pid, &status, 0);
            return -1;
        }
        usleep(10000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The descriptors a boot reported, or "" when the boot is missing.
std::string fds_of(const std::string& out, int boot) {
    std::string head = "boot " + std::to_string(boot) + " fds:";
    size_t at = out.find(head);
    if (at == std::string::npos) return "";
    size_t end = out.find('\n', at);
    return out.substr(at + head.size(), end == std::string::npos ? std::string::npos : end - at - head.size());
}

// A small flash image, so that every boot opens one.
std::string nand_file() {
    char path[] = "/tmp/reset-test-nand-XXXXXX";
    int fd = mkstemp(path);
    if (fd >= 0) {
        std::string zeros(64 * 1024, '\0');
        EXPECT_EQ(write(fd, zeros.data(), zeros.size()), ssize_t(zeros.size()));
        close(fd);
    }
    return path;
}

void expect_four_boots_alike(const std::string& out) {
    std::string first = fds_of(out, 1);
    EXPECT_FALSE(first.empty()) << out;
    for (int boot = 2; boot <= 4; boot++) EXPECT_EQ(fds_of(out, boot), first) << "boot " << boot << ":\n" << out;
}

TEST(SimReset, ThreeResetsKeepTheDebugPtyAndLeaveNoDescriptorBehind) {
    std::string nand = nand_file();
    Spawned s = spawn_image({"--nand", nand, "--debug", "pty", "--limit", "30"});
    ASSERT_GT(s.pid, 0);
    read_into(s.err, &s.errors, "\n", 10);
    size_t at = s.errors.find("debug channel: ");
    ASSERT_NE(at, std::string::npos) << s.errors;
    std::string pts = s.errors.substr(at + 15, s.errors.find('\n', at) - at - 15);
    int slave = open(pts.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0) << pts;
    std::string out;
    read_into(slave, &out, "boot 4 fds:", 20);
    close(slave);
    EXPECT_EQ(finish(s), 0) << s.errors;
    expect_four_boots_alike(out);
    // One pty for the whole run: no boot opened another.
    EXPECT_EQ(s.errors.find("debug channel: ", at + 1), std::string::npos) << s.errors;
    unlink(nand.c_str());
}

TEST(SimReset, ThreeResetsKeepTheDebugConnection) {
    int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len);
    close(probe);  // a free port for the image
    std::string nand = nand_file();
    Spawned s = spawn_image({"--nand", nand, "--debug", "tcp:" + std::to_string(ntohs(a.sin_port)), "--limit", "30"});
    ASSERT_GT(s.pid, 0);
    int c = -1;
    for (int attempt = 0; attempt < 200; attempt++) {
        c = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) break;
        close(c);
        c = -1;
        usleep(50000);
    }
    ASSERT_GE(c, 0);
    // One connection carries every boot: the next boot does not wait for another.
    std::string out;
    read_into(c, &out, "boot 4 fds:", 20);
    close(c);
    EXPECT_EQ(finish(s), 0) << s.errors;
    expect_four_boots_alike(out);
    unlink(nand.c_str());
}

TEST(SimReset, TheLimitHoldsForTheWholeRunAcrossResets) {
    // Each boot lasts 2 s; the limit of 3.5 s ends the run in the second boot, not after the
    // fourth (1.5 s leave room for two slow starts on a loaded machine).
    std::string nand = nand_file();
    setenv("RESET_CYCLE_PAUSE_MS", "2000", 1);
    RunResult r = run_program(bin_dir() + "/sim_reset_cycle_image", {"--nand", nand, "--limit", "3.5"}, 30);
    unsetenv("RESET_CYCLE_PAUSE_MS");
    EXPECT_EQ(r.exit_code, sim::kExitTimeLimit) << r.output << r.errors;
    EXPECT_FALSE(fds_of(r.output, 1).empty()) << r.output;
    EXPECT_EQ(fds_of(r.output, 2), fds_of(r.output, 1)) << r.output;  // the flash image's too
    EXPECT_EQ(r.output.find("boot 3 fds:"), std::string::npos) << r.output;
    unlink(nand.c_str());
}

}  // namespace
