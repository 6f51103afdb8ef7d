// Host peers of the UART tests: a pty whose master end the UART model takes ("fd:N") and whose
// slave end a socat echo peer serves, and a client of the handset's control socket.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

extern char** environ;

namespace serial_test {

// A raw pty; the model gets the master as "fd:N".
struct Pty {
    int master = -1;
    std::string slave;
    std::string host_end;

    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        termios t;
        if (tcgetattr(master, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(master, TCSANOW, &t);
        }
        slave = ptsname(master);
        host_end = "fd:" + std::to_string(master);
    }
    ~Pty() {
        if (master >= 0) close(master);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
};

// socat on the pty's slave end, sending back everything it reads.
class SocatEcho {
  public:
    explicit SocatEcho(const std::string& slave) {
        std::string address = slave + ",rawer";
        const char* argv[] = {"socat", address.c_str(), "PIPE", nullptr};
        if (posix_spawnp(&pid_, "socat", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            pid_ = -1;
    }
    ~SocatEcho() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool running() const { return pid_ > 0; }
    SocatEcho(const SocatEcho&) = delete;
    SocatEcho& operator=(const SocatEcho&) = delete;

  private:
    pid_t pid_ = -1;
};

// One connection to the control socket; waits up to 20 s for the handset to listen.
class ControlClient {
  public:
    explicit ControlClient(const std::string& path) {
        for (int i = 0; i < 2000 && fd_ < 0; i++) {
            int s = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
            if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                fd_ = s;
                break;
            }
            close(s);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~ControlClient() {
        if (fd_ >= 0) close(fd_);
    }
    bool connected() const { return fd_ >= 0; }
    // The reply line, or "" when the connection failed.
    std::string command(const std::string& line) {
        std::string out = line + "\n";
        if (fd_ < 0 || write(fd_, out.data(), out.size()) != ssize_t(out.size())) return "";
        std::string reply;
        char c;
        while (read(fd_, &c, 1) == 1 && c != '\n')
            reply += c;
        return reply;
    }

  private:
    int fd_ = -1;
};

inline std::string socket_path(const char* name) {
    return "/tmp/handset-" + std::string(name) + "-" + std::to_string(getpid()) + ".sock";
}

} // namespace serial_test
