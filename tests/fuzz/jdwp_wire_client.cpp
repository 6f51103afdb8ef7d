// The JDWP client of the debugger agent's wire targets (jdwp_wire_client.h).
#include "tests/fuzz/jdwp_wire_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace jdwpfuzz {

namespace {

pid_t g_vm = -1;
int g_port = -1;
int g_sock = -1;
uint32_t g_next_id = 1;
Ids g_ids;
std::vector<std::pair<uint8_t, uint32_t>> g_requests; // event kind, request id
constexpr int kReplyMs = 30000; // a loaded machine answers within this

uint64_t now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000 + uint64_t(t.tv_nsec) / 1000000;
}

int free_port() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(s);
        return -1;
    }
    close(s);
    return ntohs(a.sin_port);
}

int connect_port(int deadline_ms) {
    uint64_t end = now_ms() + uint64_t(deadline_ms);
    for (;;) {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(g_port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            int one = 1;
            setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            return s;
        }
        close(s);
        if (now_ms() > end || !vm_alive()) return -1;
        usleep(50000);
    }
}

bool send_all(int s, const uint8_t* p, size_t n) {
    while (n) {
        ssize_t k = send(s, p, n, MSG_NOSIGNAL);
        if (k <= 0) return false;
        p += k;
        n -= size_t(k);
    }
    return true;
}

// Reads n bytes before the deadline; false when the connection ends or the time runs out.
bool recv_all(int s, uint8_t* p, size_t n, uint64_t deadline) {
    while (n) {
        int64_t left = int64_t(deadline) - int64_t(now_ms());
        if (left <= 0) return false;
        pollfd f = {s, POLLIN, 0};
        int r = poll(&f, 1, int(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        ssize_t k = recv(s, p, n, 0);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= size_t(k);
    }
    return true;
}

bool handshake(int s) {
    static const char kHello[] = "JDWP-Handshake";
    uint8_t echo[14];
    return send_all(s, reinterpret_cast<const uint8_t*>(kHello), 14) &&
           recv_all(s, echo, 14, now_ms() + kReplyMs) && !memcmp(echo, kHello, 14);
}

void put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 3; i >= 0; i--)
        v.push_back(uint8_t(x >> (8 * i)));
}

void put_string(std::vector<uint8_t>& v, const std::string& s) {
    put32(v, uint32_t(s.size()));
    v.insert(v.end(), s.begin(), s.end());
}

struct Read {
    const std::vector<uint8_t>& d;
    size_t at = 0;
    bool bad = false;
    uint32_t u32() {
        if (at + 4 > d.size()) {
            bad = true;
            return 0;
        }
        uint32_t v = uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 |
                     d[at + 3];
        at += 4;
        return v;
    }
    uint8_t u8() {
        if (at >= d.size()) {
            bad = true;
            return 0;
        }
        return d[at++];
    }
    std::string str() {
        uint32_t n = u32();
        if (bad || at + n > d.size()) {
            bad = true;
            return "";
        }
        std::string s(d.begin() + long(at), d.begin() + long(at + n));
        at += n;
        return s;
    }
    void skip(size_t n) { at = at + n > d.size() ? (bad = true, d.size()) : at + n; }
};

} // namespace

bool start_vm(const std::string& jrun, const std::string& classes) {
    g_port = free_port();
    if (g_port < 0) return false;
    std::string port = "port=" + std::to_string(g_port);
    const char* argv[] = {jrun.c_str(), "--debug", port.c_str(), "--debug", "suspend=n", "-cp",
                          classes.c_str(), "p.Prog", "wait", nullptr};
    // jrun runs its machine in a child of its own: both go in a process group of their own
    // whose keeper ends the whole group when this process ends (however it ends) or jrun does.
    pid_t keeper = fork();
    if (keeper < 0) return false;
    if (keeper == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        signal(SIGTERM, [](int) {
            kill(0, SIGKILL);
            _exit(0);
        });
        if (getppid() == 1) kill(0, SIGKILL);
        pid_t vm = fork();
        if (vm == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execv(jrun.c_str(), const_cast<char**>(argv));
            _exit(127);
        }
        int status;
        while (vm > 0 && waitpid(vm, &status, 0) < 0 && errno == EINTR) {
        }
        kill(0, SIGKILL);
        _exit(0);
    }
    setpgid(keeper, keeper);
    g_vm = keeper;
    return reconnect();
}

bool vm_alive() {
    if (g_vm < 0) return false;
    int status;
    return waitpid(g_vm, &status, WNOHANG) == 0;
}

void stop_vm() {
    disconnect();
    if (g_vm > 0) {
        kill(-g_vm, SIGKILL);
        waitpid(g_vm, nullptr, 0);
    }
    g_vm = -1;
}

int port() {
    return g_port;
}

void disconnect() {
    if (g_sock >= 0) close(g_sock);
    g_sock = -1;
}

bool reconnect() {
    disconnect();
    // The agent takes the next connection once it has reset the last one.
    int s = connect_port(60000);
    if (s < 0) return false;
    if (!handshake(s)) {
        close(s);
        return false;
    }
    g_sock = s;
    g_requests.clear(); // the reset cleared them
    return true;
}

Reply command(uint8_t set, uint8_t cmd, const std::vector<uint8_t>& data, uint8_t flags) {
    Reply r{false, 0, {}};
    if (g_sock < 0) return r;
    uint32_t id = g_next_id++;
    std::vector<uint8_t> p;
    put32(p, uint32_t(11 + data.size()));
    put32(p, id);
    p.push_back(flags);
    p.push_back(set);
    p.push_back(cmd);
    p.insert(p.end(), data.begin(), data.end());
    if (!send_all(g_sock, p.data(), p.size())) return r;
    uint64_t deadline = now_ms() + kReplyMs;
    for (;;) {
        uint8_t h[11];
        if (!recv_all(g_sock, h, 11, deadline)) return r;
        uint32_t length = uint32_t(h[0]) << 24 | uint32_t(h[1]) << 16 | uint32_t(h[2]) << 8 | h[3];
        uint32_t rid = uint32_t(h[4]) << 24 | uint32_t(h[5]) << 16 | uint32_t(h[6]) << 8 | h[7];
        if (length < 11 || length > (64u << 20)) return r; // not a packet: the stream is lost
        std::vector<uint8_t> body(length - 11);
        if (!body.empty() && !recv_all(g_sock, body.data(), body.size(), deadline)) return r;
        if (!(h[8] & 0x80)) continue; // an event
        if (rid != id) continue;      // the reply to a command that was given up on
        r.ok = true;
        r.error = uint16_t(h[9] << 8 | h[10]);
        r.data = std::move(body);
        return r;
    }
}

std::vector<uint8_t> raw_session(const std::vector<std::vector<uint8_t>>& writes, int wait_ms,
                                 size_t expected) {
    std::vector<uint8_t> got;
    int s = connect_port(60000);
    if (s < 0) return got;
    for (const std::vector<uint8_t>& w : writes)
        if (!send_all(s, w.data(), w.size())) break;
    uint64_t deadline = now_ms() + uint64_t(wait_ms);
    // Bytes that must come are waited for as long as a busy host may take to send them (the
    // agent takes the connection only once it has reset after the one before).
    uint64_t patience = now_ms() + 30000;
    uint8_t buf[4096];
    for (;;) {
        int64_t left = int64_t(got.size() < expected ? patience : deadline) - int64_t(now_ms());
        if (left <= 0) break;
        pollfd f = {s, POLLIN, 0};
        int r = poll(&f, 1, int(left));
        if (r < 0 && errno == EINTR) continue; // the fuzzer's timer: not the end of the answer
        if (r <= 0) break;
        ssize_t k = recv(s, buf, sizeof buf, 0);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) break;
        got.insert(got.end(), buf, buf + k);
    }
    close(s);
    return got;
}

const Ids& ids() {
    return g_ids;
}

bool gather_ids() {
    g_ids = {};
    Reply r = command(1, 4, {}); // AllThreads
    if (!r.ok || r.error) return false;
    {
        Read rd{r.data};
        uint32_t n = rd.u32();
        for (uint32_t i = 0; i < n && !rd.bad; i++)
            g_ids.threads.push_back(rd.u32());
    }
    for (uint32_t t : g_ids.threads) {
        std::vector<uint8_t> d;
        put32(d, t);
        Reply name = command(11, 1, d);
        Read rn{name.data};
        // The program's first thread ("Init" before it was given the name java gives it).
        std::string n = rn.str();
        if (name.ok && !name.error && (n == "main" || n == "Init")) g_ids.main_thread = t;
        Reply group = command(11, 5, d);
        Read rg{group.data};
        if (group.ok && !group.error) g_ids.groups.push_back(rg.u32());
    }
    r = command(1, 3, {}); // AllClasses
    if (!r.ok || r.error) return false;
    std::vector<std::pair<uint32_t, std::string>> classes;
    {
        Read rd{r.data};
        uint32_t n = rd.u32();
        for (uint32_t i = 0; i < n && !rd.bad; i++) {
            rd.u8();
            uint32_t id = rd.u32();
            std::string sig = rd.str();
            rd.u32();
            classes.push_back({id, sig});
            g_ids.classes.push_back(id);
        }
    }
    // Methods and fields of the program's classes and a few of the library's.
    for (auto& [id, sig] : classes) {
        bool wanted = sig.rfind("Lp/", 0) == 0 || sig == "Ljava/lang/String;" ||
                      sig == "Ljava/lang/Thread;" || sig == "Ljava/lang/Object;" ||
                      sig == "[I" || sig == "Ljava/lang/Integer;";
        if (!wanted) continue;
        if (sig == "Lp/Prog;") g_ids.prog = id;
        std::vector<uint8_t> d;
        put32(d, id);
        Reply m = command(2, 5, d);
        Read rm{m.data};
        if (m.ok && !m.error) {
            uint32_t n = rm.u32();
            for (uint32_t i = 0; i < n && !rm.bad; i++) {
                g_ids.methods.push_back(rm.u32());
                g_ids.method_class.push_back(id);
                rm.str();
                rm.str();
                rm.u32();
            }
        }
        Reply f = command(2, 4, d);
        Read rf{f.data};
        if (f.ok && !f.error) {
            uint32_t n = rf.u32();
            std::vector<uint32_t> statics;
            for (uint32_t i = 0; i < n && !rf.bad; i++) {
                uint32_t fid = rf.u32();
                rf.str();
                std::string fsig = rf.str();
                uint32_t mods = rf.u32();
                g_ids.fields.push_back(fid);
                g_ids.field_class.push_back(id);
                if ((mods & 8) && (fsig[0] == 'L' || fsig[0] == '[')) statics.push_back(fid);
            }
            // The objects the static fields hold.
            if (!statics.empty()) {
                std::vector<uint8_t> g;
                put32(g, id);
                put32(g, uint32_t(statics.size()));
                for (uint32_t fid : statics)
                    put32(g, fid);
                Reply v = command(2, 6, g);
                Read rv{v.data};
                if (v.ok && !v.error) {
                    uint32_t k = rv.u32();
                    for (uint32_t i = 0; i < k && !rv.bad; i++) {
                        uint8_t tag = rv.u8();
                        uint32_t o = rv.u32();
                        if (!o) continue;
                        g_ids.objects.push_back(o);
                        if (tag == '[') g_ids.arrays.push_back(o);
                        if (tag == 's') g_ids.strings.push_back(o);
                        if (tag == 'l') g_ids.loaders.push_back(o);
                    }
                }
            }
        }
    }
    // The main thread's frames, while it is held (then it goes on).
    if (g_ids.main_thread) {
        std::vector<uint8_t> d;
        put32(d, g_ids.main_thread);
        command(11, 2, d);
        std::vector<uint8_t> f = d;
        put32(f, 0);
        put32(f, 0xFFFFFFFF);
        Reply fr = command(11, 6, f);
        Read rd{fr.data};
        if (fr.ok && !fr.error) {
            uint32_t n = rd.u32();
            for (uint32_t i = 0; i < n && !rd.bad; i++) {
                g_ids.frames.push_back(rd.u32());
                g_ids.frame_thread.push_back(g_ids.main_thread);
                rd.skip(1 + 4 + 4 + 8);
            }
        }
        command(11, 3, d);
    }
    return !g_ids.classes.empty() && !g_ids.threads.empty();
}

// --- Commands from input bytes ---------------------------------------------------------------

namespace {

uint32_t pick(Input& in, const std::vector<uint32_t>& pool) {
    uint8_t b = in.byte();
    if (b < 224 && !pool.empty()) return pool[b % pool.size()];
    switch (b % 4) {
    case 0:
        return 0;
    case 1:
        return in.u32();
    case 2:
        return g_ids.objects.empty() ? 1 : g_ids.objects[0] + 8; // next to a handle
    default:
        return 0xFFFFFFFF;
    }
}

uint32_t any_id(Input& in) {
    const std::vector<uint32_t>* pools[] = {&g_ids.threads, &g_ids.classes, &g_ids.objects,
                                            &g_ids.arrays,  &g_ids.strings, &g_ids.groups};
    return pick(in, *pools[in.byte() % 6]);
}

uint32_t small_int(Input& in) {
    uint8_t b = in.byte();
    if (b < 200) return b % 8;
    if (b < 240) return in.u32();
    return 0xFFFFFFFF - b % 4;
}

// A method of a class: the pair as the commands take it.
void method_pair(Input& in, std::vector<uint8_t>& d) {
    uint8_t b = in.byte();
    if (b < 224 && !g_ids.methods.empty()) {
        size_t i = b % g_ids.methods.size();
        if (in.byte() % 8) {
            put32(d, g_ids.method_class[i]);
        } else {
            put32(d, pick(in, g_ids.classes)); // a method of another class
        }
        put32(d, g_ids.methods[i]);
        return;
    }
    put32(d, pick(in, g_ids.classes));
    put32(d, in.u32());
}

// A value: untagged of a size, or tagged.
void value(Input& in, std::vector<uint8_t>& d, bool tagged) {
    static const char kTags[] = "BCDFIJSZLs[tgl";
    char tag = kTags[in.byte() % 14];
    if (tagged) d.push_back(uint8_t(tag));
    switch (tag) {
    case 'B':
    case 'Z':
        d.push_back(in.byte());
        break;
    case 'C':
    case 'S':
        d.push_back(in.byte());
        d.push_back(in.byte());
        break;
    case 'D':
    case 'J':
        put32(d, in.u32());
        put32(d, in.u32());
        break;
    case 'F':
    case 'I':
        put32(d, in.u32());
        break;
    default:
        put32(d, any_id(in));
        break;
    }
}

void location(Input& in, std::vector<uint8_t>& d) {
    d.push_back(uint8_t(1 + in.byte() % 3));
    method_pair(in, d);
    put32(d, 0);
    put32(d, small_int(in));
}

std::string text(Input& in) {
    static const char* kTexts[] = {"Lp/Prog;", "Ljava/lang/String;", "p.*", "*.Prog", "", "[I",
                                   "java.lang.*", "Lnone;"};
    uint8_t b = in.byte();
    if (b < 240) return kTexts[b % 8];
    std::string s;
    uint8_t n = in.byte() % 16;
    for (uint8_t i = 0; i < n; i++)
        s.push_back(char(in.byte()));
    return s;
}

void event_request(Input& in, std::vector<uint8_t>& d) {
    static const uint8_t kKinds[] = {1, 2, 4, 6, 7, 8, 9, 20, 21, 40, 41, 90, 99, 3};
    d.push_back(kKinds[in.byte() % 14]);
    d.push_back(in.byte() % 3);
    uint32_t mods = in.byte() % 4;
    put32(d, mods);
    for (uint32_t i = 0; i < mods; i++) {
        uint8_t kind = uint8_t(1 + in.byte() % 12);
        d.push_back(kind);
        switch (kind) {
        case 1:
        case 2:
            put32(d, small_int(in));
            break;
        case 3:
            put32(d, pick(in, g_ids.threads));
            break;
        case 4:
            put32(d, pick(in, g_ids.classes));
            break;
        case 5:
        case 6:
            put_string(d, text(in));
            break;
        case 7:
            location(in, d);
            break;
        case 8:
            put32(d, pick(in, g_ids.classes));
            d.push_back(in.byte() % 2);
            d.push_back(in.byte() % 2);
            break;
        case 9:
            put32(d, pick(in, g_ids.classes));
            put32(d, pick(in, g_ids.fields));
            break;
        case 10:
            put32(d, pick(in, g_ids.threads));
            put32(d, in.byte() % 3);
            put32(d, in.byte() % 3);
            break;
        case 11:
            put32(d, pick(in, g_ids.objects));
            break;
        default:
            break; // a modifier no JDWP has
        }
    }
}

} // namespace

Command make_command(Input& in) {
    Command c;
    std::vector<uint8_t>& d = c.data;
    uint8_t which = in.byte();
    if (which >= 248) {
        // Any set and command with any data (sets and commands that do not exist included).
        c.set = in.byte();
        c.cmd = in.byte();
        if ((c.set == 1 && (c.cmd == 6 || c.cmd == 10)) || (c.set == 3 && (c.cmd == 3 || c.cmd == 4)) ||
            (c.set == 9 && c.cmd == 6) || (c.set == 11 && (c.cmd == 10 || c.cmd == 11)) ||
            (c.set == 16 && c.cmd == 5))
            c.cmd = 0;
        uint8_t n = in.byte() % 40;
        for (uint8_t i = 0; i < n; i++)
            d.push_back(in.byte());
        return c;
    }
    switch (which % 20) {
    case 0: { // VirtualMachine
        static const uint8_t kCmds[] = {1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 19, 20};
        c.set = 1;
        c.cmd = kCmds[in.byte() % 17];
        if (c.cmd == 2 || c.cmd == 11 || c.cmd == 19) put_string(d, text(in));
        if (c.cmd == 14) {
            uint32_t n = in.byte() % 3;
            put32(d, n);
            for (uint32_t i = 0; i < n; i++) {
                put32(d, pick(in, g_ids.objects));
                put32(d, small_int(in));
            }
        }
        break;
    }
    case 1:
    case 2: { // ReferenceType
        c.set = 2;
        c.cmd = uint8_t(1 + in.byte() % 15);
        put32(d, pick(in, g_ids.classes));
        if (c.cmd == 6) {
            uint32_t n = in.byte() % 4;
            put32(d, n);
            for (uint32_t i = 0; i < n; i++)
                put32(d, pick(in, g_ids.fields));
        }
        break;
    }
    case 3: { // ClassType: Superclass, SetValues
        c.set = 3;
        c.cmd = uint8_t(1 + in.byte() % 2);
        put32(d, pick(in, g_ids.classes));
        if (c.cmd == 2) {
            uint32_t n = in.byte() % 3;
            put32(d, n);
            for (uint32_t i = 0; i < n; i++) {
                put32(d, pick(in, g_ids.fields));
                value(in, d, false);
            }
        }
        break;
    }
    case 4: // ArrayType NewInstance
        c.set = 4;
        c.cmd = 1;
        put32(d, pick(in, g_ids.classes));
        put32(d, in.byte() % 2 ? in.byte() : small_int(in) % 100000);
        break;
    case 5:
    case 6: // Method
        c.set = 6;
        c.cmd = uint8_t(1 + in.byte() % 5);
        method_pair(in, d);
        break;
    case 7:
    case 8: { // ObjectReference (no invocation)
        static const uint8_t kCmds[] = {1, 2, 3, 5, 7, 8, 9};
        c.set = 9;
        c.cmd = kCmds[in.byte() % 7];
        put32(d, pick(in, g_ids.objects));
        if (c.cmd == 2 || c.cmd == 3) {
            uint32_t n = in.byte() % 3;
            put32(d, n);
            for (uint32_t i = 0; i < n; i++) {
                put32(d, pick(in, g_ids.fields));
                if (c.cmd == 3) value(in, d, false);
            }
        }
        break;
    }
    case 9: // StringReference Value
        c.set = 10;
        c.cmd = 1;
        put32(d, pick(in, in.byte() % 2 ? g_ids.strings : g_ids.objects));
        break;
    case 10:
    case 11: { // ThreadReference (no Stop, no Interrupt)
        static const uint8_t kCmds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12};
        c.set = 11;
        c.cmd = kCmds[in.byte() % 10];
        put32(d, pick(in, g_ids.threads));
        if (c.cmd == 6) {
            put32(d, small_int(in));
            put32(d, in.byte() % 4 ? 0xFFFFFFFF : small_int(in));
        }
        break;
    }
    case 12: // ThreadGroupReference
        c.set = 12;
        c.cmd = uint8_t(1 + in.byte() % 3);
        put32(d, pick(in, g_ids.groups));
        break;
    case 13: { // ArrayReference
        c.set = 13;
        c.cmd = uint8_t(1 + in.byte() % 3);
        put32(d, pick(in, g_ids.arrays));
        if (c.cmd >= 2) {
            uint32_t first = small_int(in), count = small_int(in);
            put32(d, first);
            put32(d, count);
            for (uint32_t i = 0; c.cmd == 3 && i < (count < 4 ? count : 4); i++)
                value(in, d, false);
        }
        break;
    }
    case 14: // ClassLoaderReference
        c.set = 14;
        c.cmd = 1;
        put32(d, pick(in, in.byte() % 2 ? g_ids.loaders : g_ids.objects));
        break;
    case 15:
    case 16: // EventRequest
        c.set = 15;
        c.cmd = uint8_t(1 + in.byte() % 3);
        if (c.cmd == 1) {
            event_request(in, d);
        } else if (c.cmd == 2) {
            d.push_back(uint8_t(1 + in.byte() % 10));
            put32(d, g_requests.empty() || in.byte() % 4 == 0
                         ? small_int(in)
                         : g_requests[in.byte() % g_requests.size()].second);
        }
        break;
    case 17:
    case 18: { // StackFrame (no PopFrames)
        c.set = 16;
        c.cmd = uint8_t(1 + in.byte() % 3);
        uint8_t b = in.byte();
        if (b < 224 && !g_ids.frames.empty()) {
            size_t i = b % g_ids.frames.size();
            put32(d, g_ids.frame_thread[i]);
            put32(d, g_ids.frames[i]);
        } else {
            put32(d, pick(in, g_ids.threads));
            put32(d, in.u32());
        }
        if (c.cmd <= 2) {
            uint32_t n = in.byte() % 3;
            put32(d, n);
            for (uint32_t i = 0; i < n; i++) {
                put32(d, small_int(in));
                if (c.cmd == 1)
                    d.push_back(uint8_t("BCDFIJSZLs[tgl"[in.byte() % 14]));
                else
                    value(in, d, true);
            }
        }
        break;
    }
    default: // ClassObjectReference ReflectedType
        c.set = 17;
        c.cmd = 1;
        put32(d, pick(in, g_ids.objects));
        break;
    }
    // Now and then data cut short, or with bytes after it.
    uint8_t cut = in.byte();
    if (cut >= 248 && !d.empty()) d.resize(d.size() - 1 - cut % d.size());
    if (cut >= 240 && cut < 248) d.push_back(cut);
    return c;
}

bool known_error(uint16_t error) {
    static const uint16_t kErrors[] = {0,   10,  11,  12,  13,  14,  15,  20,  21,  22,  23,  24,
                                       25,  30,  31,  32,  33,  34,  35,  40,  41,  50,  51,  60,
                                       61,  62,  63,  64,  65,  66,  67,  68,  69,  70,  71,  72,
                                       73,  99,  100, 101, 102, 103, 110, 111, 112, 113, 115, 116,
                                       500, 502, 503, 504, 506, 507, 508, 509, 510, 511, 512};
    for (uint16_t e : kErrors)
        if (e == error) return true;
    return false;
}

void note_reply(const Command& c, const Reply& r) {
    if (c.set == 15 && c.cmd == 1 && r.ok && !r.error && r.data.size() >= 4 && !c.data.empty()) {
        uint32_t id = uint32_t(r.data[0]) << 24 | uint32_t(r.data[1]) << 16 |
                      uint32_t(r.data[2]) << 8 | r.data[3];
        g_requests.push_back({c.data[0], id});
    }
}

void settle() {
    for (auto& [kind, id] : g_requests) {
        std::vector<uint8_t> d = {kind};
        put32(d, id);
        command(15, 2, d);
    }
    g_requests.clear();
    command(15, 3, {}); // ClearAllBreakpoints
    // Every suspension the fuzz made (a thread is suspended at most a few times an input).
    for (int i = 0; i < 4; i++)
        command(1, 9, {});
}

} // namespace jdwpfuzz
