// The running handset's control socket (see sim/control.h).
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "sim/control.h"
#include "sim/internal.h"

namespace sim {

namespace {

struct Verb {
    std::string device;
    ControlHandler handler;
    std::string verbs;
};

std::mutex g_lock;
std::vector<Verb>& verbs() {
    static std::vector<Verb> v;
    return v;
}
int g_listen = -1;

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> words;
    std::string w;
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!w.empty()) words.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty()) words.push_back(w);
    return words;
}

void serve(void* arg) {
    int fd = int(reinterpret_cast<intptr_t>(arg));
    std::string buffer;
    char chunk[512];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) break;
        buffer.append(chunk, size_t(n));
        for (size_t nl; (nl = buffer.find('\n')) != std::string::npos;) {
            std::string reply = control_command(buffer.substr(0, nl)) + "\n";
            buffer.erase(0, nl + 1);
            if (write(fd, reply.data(), reply.size()) < 0) break;
        }
    }
    close(fd);
}

void accept_loop(void*) {
    for (;;) {
        int fd = accept4(g_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        start_device_thread(serve, reinterpret_cast<void*>(intptr_t(fd)), "control client");
    }
}

} // namespace

void control_register(const char* device, ControlHandler handler, const char* summary) {
    std::lock_guard<std::mutex> hold(g_lock);
    verbs().push_back({device, handler, summary ? summary : ""});
}

std::string control_not_understood(const std::string& where, const std::string& word,
                                   const char* valid) {
    return "error " + where + ": '" + word + "' not understood; one of: " + valid;
}

std::string control_join(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
    return line;
}

std::string control_command(const std::string& line) {
    std::vector<std::string> words = split(line);
    if (words.empty()) return "error empty command";
    if (words[0] == "help") {
        std::lock_guard<std::mutex> hold(g_lock);
        std::string reply = "ok commands:", devices;
        for (const Verb& v : verbs()) {
            if (words.size() > 1 && v.device != words[1]) continue;
            reply += (reply.back() == ':' ? " " : "; ") + v.device + " " + v.verbs;
        }
        for (const Verb& v : verbs()) devices += (devices.empty() ? "" : ", ") + v.device;
        if (words.size() > 2) return control_not_understood("help", words[2], devices.c_str());
        if (words.size() == 2 && reply.back() == ':')
            return control_not_understood("help", words[1], devices.c_str());
        return reply;
    }
    ControlHandler handler = nullptr;
    std::string devices;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        for (const Verb& v : verbs()) {
            if (v.device == words[0]) handler = v.handler;
            devices += (devices.empty() ? "" : ", ") + v.device;
        }
    }
    if (!handler) return control_not_understood("control", words[0], (devices + ", help").c_str());
    words.erase(words.begin());
    return handler(words);
}

bool control_start(const char* path) {
    if (!path || !*path) path = getenv("HANDSET_CONTROL");
    if (!path || !*path) return true;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (strlen(path) >= sizeof a.sun_path) return false;
    strcpy(a.sun_path, path);
    unlink(path);
    g_listen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (g_listen < 0 || bind(g_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(g_listen, 4) != 0)
        return false;
    fprintf(stderr, "control socket: %s\n", path);
    start_device_thread(accept_loop, nullptr, "control");
    return true;
}

} // namespace sim
