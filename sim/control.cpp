// The running handset's control socket: a Unix stream socket on which host programs and tests
// send one-line commands to the device models ("uart 0 cts 0") and read one-line replies
// ("ok ..." or "error ..."). Models register the first word of their commands.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "sim/control.h"
#include "sim/internal.h"

namespace sim {

namespace {

struct Handler {
    const char* word;
    ControlHandler fn;
};
Handler g_handlers[16];
unsigned g_handler_count;
std::mutex g_lock;
int g_listen = -1;

std::string dispatch(const std::string& line) {
    size_t sp = line.find(' ');
    std::string word = line.substr(0, sp);
    std::string args = sp == std::string::npos ? "" : line.substr(sp + 1);
    if (word == "help") {
        std::string r = "ok commands:";
        for (unsigned i = 0; i < g_handler_count; i++) r += std::string(" ") + g_handlers[i].word;
        return r;
    }
    for (unsigned i = 0; i < g_handler_count; i++)
        if (word == g_handlers[i].word) return g_handlers[i].fn(args.c_str());
    return "error unknown command '" + word + "'";
}

void client_thread(void* arg) {
    int fd = int(reinterpret_cast<intptr_t>(arg));
    std::string pending;
    char buf[512];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        pending.append(buf, size_t(n));
        size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::string reply;
            {
                std::lock_guard<std::mutex> lk(g_lock);
                reply = dispatch(line) + "\n";
            }
            if (write(fd, reply.data(), reply.size()) != ssize_t(reply.size())) break;
        }
    }
    close(fd);
}

void accept_thread(void*) {
    for (;;) {
        int c = accept(g_listen, nullptr, nullptr);
        if (c < 0) return;
        start_device_thread(client_thread, reinterpret_cast<void*>(intptr_t(c)), "control client");
    }
}

}  // namespace

void control_register(const char* word, ControlHandler fn) {
    std::lock_guard<std::mutex> lk(g_lock);
    if (g_handler_count == sizeof g_handlers / sizeof g_handlers[0]) fatal("too many control commands");
    g_handlers[g_handler_count++] = {word, fn};
}

std::string control_command(const std::string& line) {
    std::lock_guard<std::mutex> lk(g_lock);
    return dispatch(line);
}

void control_init(const char* path) {
    if (!path) return;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (strlen(path) >= sizeof a.sun_path) fatal("control socket path too long: %s", path);
    strcpy(a.sun_path, path);
    unlink(path);
    g_listen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (g_listen < 0 || bind(g_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(g_listen, 4) != 0)
        fatal("cannot listen on control socket %s", path);
    fprintf(stderr, "control socket: %s\n", path);
    start_device_thread(accept_thread, nullptr, "control");
}

}  // namespace sim
