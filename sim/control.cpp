// The running handset's control socket (see sim/control.h).
#include <algorithm>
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
    HostEndKey host_end;
};

constexpr const char* kHostEndsEnv = "HANDSET_HOST_ENDS";

// The last accepted command of each host end, "DEVICE KEY" first.
struct HostEnd {
    std::string key;
    std::string line;
};
std::vector<HostEnd>& host_ends() {
    static std::vector<HostEnd> v;
    return v;
}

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
    verbs().push_back({device, handler, summary ? summary : "", nullptr});
}

void control_keep_host_ends(const char* device, HostEndKey key) {
    std::lock_guard<std::mutex> hold(g_lock);
    for (Verb& v : verbs())
        if (v.device == device) v.host_end = key;
}

std::vector<std::string> control_host_ends() {
    std::lock_guard<std::mutex> hold(g_lock);
    std::vector<std::string> lines;
    for (const HostEnd& e : host_ends()) lines.push_back(e.line);
    return lines;
}

void control_host_ends_before_exec() {
    std::string v;
    for (const std::string& line : control_host_ends()) v += line + "\n";
    if (!v.empty()) setenv(kHostEndsEnv, v.c_str(), 1);
}

void control_host_ends_take_over() {
    const char* env = getenv(kHostEndsEnv);
    if (!env) return;
    std::string v = env;
    unsetenv(kHostEndsEnv);
    for (size_t at = 0, nl; (nl = v.find('\n', at)) != std::string::npos; at = nl + 1) {
        std::string line = v.substr(at, nl - at), reply = control_command(line);
        if (reply.rfind("ok", 0) != 0)
            fprintf(stderr, "control: kept host end '%s' not set again: %s\n", line.c_str(),
                    reply.c_str());
    }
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

std::string control_hex(const uint8_t* bytes, size_t count) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < count; i++) {
        s += kDigits[bytes[i] >> 4];
        s += kDigits[bytes[i] & 15];
    }
    return s;
}

bool control_unhex(const std::string& text, std::vector<uint8_t>* out) {
    if (text.size() % 2) return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        unsigned v;
        if (sscanf(text.c_str() + i, "%2x", &v) != 1) return false;
        out->push_back(uint8_t(v));
    }
    return true;
}

// A model's verbs as it gives them ("ac on|off | state"): one item for each verb, with its
// arguments ("ac on|off", "state").
static std::vector<std::string> verb_items(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        size_t bar = text.find(" | ", start);
        items.push_back(text.substr(start, bar == std::string::npos ? bar : bar - start));
        if (bar == std::string::npos) return items;
        start = bar + 3;
    }
}

// An item's verb: its first word past a port number ("1|2 error ..." is "error").
static std::string verb_name(const std::string& item) {
    for (const std::string& word : split(item))
        if (word.find_first_not_of("0123456789|") != std::string::npos) return word;
    return item;
}

std::string control_command(const std::string& line) {
    std::vector<std::string> words = split(line);
    if (words.empty()) return "error empty command";
    if (words[0] == "help") {
        std::lock_guard<std::mutex> hold(g_lock);
        std::string devices;
        for (const Verb& v : verbs()) devices += (devices.empty() ? "" : ", ") + v.device;
        if (words.size() > 2) return control_not_understood("help", words[2], devices.c_str());
        // Lines after the first go behind tabs: one device with its verbs on each, or one verb
        // of the device asked for with its arguments.
        std::string reply = words.size() == 2 ? "ok " + words[1] + ":" : "ok commands:";
        bool found = false;
        for (const Verb& v : verbs()) {
            if (words.size() == 2) {
                if (v.device != words[1]) continue;
                for (const std::string& item : verb_items(v.verbs)) reply += "\t" + item;
            } else {
                reply += "\t" + v.device + ":";
                std::vector<std::string> names;
                for (const std::string& item : verb_items(v.verbs)) {
                    std::string name = verb_name(item);
                    if (std::find(names.begin(), names.end(), name) == names.end())
                        names.push_back(name);
                }
                for (size_t i = 0; i < names.size(); i++) reply += (i ? ", " : " ") + names[i];
            }
            found = true;
        }
        if (words.size() == 2 && !found) return control_not_understood("help", words[1], devices.c_str());
        return reply;
    }
    ControlHandler handler = nullptr;
    HostEndKey host_end = nullptr;
    std::string devices, device = words[0];
    {
        std::lock_guard<std::mutex> hold(g_lock);
        for (const Verb& v : verbs()) {
            if (v.device == words[0]) {
                handler = v.handler;
                host_end = v.host_end;
            }
            devices += (devices.empty() ? "" : ", ") + v.device;
        }
    }
    if (!handler) return control_not_understood("control", words[0], (devices + ", help").c_str());
    words.erase(words.begin());
    std::string reply = handler(words);
    std::string key = host_end && reply.rfind("ok", 0) == 0 ? host_end(words) : "";
    if (!key.empty()) {
        key = device + " " + key;
        std::string kept = device + " " + control_join(words);
        std::lock_guard<std::mutex> hold(g_lock);
        bool found = false;
        for (HostEnd& e : host_ends())
            if (e.key == key) {
                e.line = kept;
                found = true;
            }
        if (!found) host_ends().push_back({key, kept});
    }
    return reply;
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
