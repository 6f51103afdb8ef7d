// The SIR peer (sir_peer.py) as a child process: it inherits a socket listening on a loopback
// port, to which the controller's model connects when the kernel sets "irda air tcp:PORT".
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "sim/testing/harness.h"

extern char** environ;

// The port, for the kernel's side of a test (its bodies take no captures).
inline int g_port_for_kernel;

struct SirPeerProcess {
    int listener = -1, port = 0;
    pid_t pid = -1;
    // program: the peer's file (sir_peer.py by default); extra: one more argument.
    explicit SirPeerProcess(const char* script, const char* program = SIR_PEER,
                            const char* extra = nullptr) {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            listen(listener, 1) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port = ntohs(a.sin_port);
        std::string fd = std::to_string(listener);
        const char* argv[] = {"/usr/bin/python3", program, fd.c_str(), script, extra, nullptr};
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            pid = -1;
    }
    // The peer's exit status once it ends (within 10 s; else it is stopped and -1 returned).
    int finish() {
        if (pid <= 0) return -1;
        int status = 0;
        for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; i++)
            usleep(100000);
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            pid = -1;
            return -1;
        }
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~SirPeerProcess() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (listener >= 0) close(listener);
    }
};

// Wall-clock time: the model paces the air in host milliseconds.
inline sim::testing::RunOptions peer_options() {
    sim::testing::RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 90;
    return o;
}
