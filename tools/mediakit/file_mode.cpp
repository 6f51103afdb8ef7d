// mediakit file: a script of media file operations run through the media file layer, its
// asynchronous writer and the media log on the simulated handset, so that a recording's write
// pattern can be replayed and the volume inspected afterwards.
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ruda/port/errors/errors.h"
#include "ruda/pvmedia/file/veltra_file.h"
#include "tests/media/media_volumes.h"
#include "tools/mediakit/file_mode.h"
#include "tools/mediakit/run_result.h"

namespace {

constexpr const char* kUsage =
    "usage: mediakit file [--sd IMG | --volume ram|flash] [--time] SCRIPT\n"
    "Runs SCRIPT (one operation a line, '#' starts a comment) through the media file layer on\n"
    "the simulated handset and prints one line per operation:\n"
    "  open PATH MODE [direct]   a media path (\"cf0/...\" or a bare name on the card,\n"
    "                            \"ramfs/...\", \"ffs0/...\"); modes beginning with 'w' go\n"
    "                            through the asynchronous writer unless \"direct\" is given\n"
    "  write BYTES SEED [COUNT]  COUNT writes (default 1) of BYTES seeded bytes each\n"
    "  flush | tell | eof | close\n"
    "  seek OFFSET WHENCE        WHENCE 0 start, 1 current, 2 end\n"
    "  read BYTES                reads and prints the count and CRC-32\n"
    "  delete PATH\n"
    "  mkdir PATH                a RAM file system directory (\"tmp\")\n"
    "  log TEXT...               a line through the media log (\"pvdebug.log\" on the card)\n"
    "  logclose                  flushes and closes the media log\n"
    "  --sd IMG      the card image (a partitioned FAT volume); written in place\n"
    "  --volume V    ram or flash (a scratch flash image with volume 0 formatted); the files\n"
    "                written are listed with their sizes and CRC-32 at the end\n"
    "  --time        prints \"write phase: N us\" at the end: the host's monotonic time from the\n"
    "                first write's start to the end of the last close (the handset's start,\n"
    "                mount and opens before the first write are not in it); what the script\n"
    "                prints is held in memory until the end of the run\n"
    "Each write line prints the CRC-32 of all bytes written to the open file so far.\n"
    "Exit status 0 when every operation succeeded, 1 otherwise, 2 for bad arguments.\n";

std::string g_sd, g_volume, g_flash_path;
bool g_time;
std::vector<std::string> g_lines;
std::vector<std::vector<std::string>> g_words; // the words of each line, split before the run

// Lines of successful writes are held back, at most a buffer's worth, and go out with the next
// other line: a recording's script has thousands of them, and a host write for each would cost
// more than the writes they report.
char g_held[4096];
size_t g_held_bytes;

// With --time, what the script prints waits in memory until the end of the run, so that the
// write phase holds no host writes of the tool's own; the report lines of prepared writes are
// kept by reference.
struct Later {
    const std::string* ref;
    std::string text;
};
std::vector<Later> g_later;
bool g_defer; // set with --time until the end of the run

void send(const char* text, size_t n) {
    if (!n) return;
    if (g_defer) {
        g_later.push_back({nullptr, std::string(text, n)});
        return;
    }
    sim::blocking_begin();
    ssize_t ignored = write(1, text, n);
    (void)ignored;
    sim::blocking_end();
}

void release_held() {
    send(g_held, g_held_bytes);
    g_held_bytes = 0;
}

void out(const char* format, ...) __attribute__((format(printf, 1, 2)));
void out(const char* format, ...) {
    char line[600];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    release_held();
    send(line, size_t(n < 0 ? 0 : n > 599 ? 599 : n));
}

// A line held back, or said at once after the lines held.
void hold(const std::string& line) {
    if (g_held_bytes + line.size() > sizeof g_held) release_held();
    if (line.size() > sizeof g_held) {
        send(line.data(), line.size());
        return;
    }
    memcpy(g_held + g_held_bytes, line.data(), line.size());
    g_held_bytes += line.size();
}

// A line that lives until the end of the run (a prepared write's report).
void hold_kept(const std::string& line) {
    if (!g_defer) return hold(line);
    release_held();
    g_later.push_back({&line, {}});
}

// What waited for the end of the run goes out.
void print_later() {
    release_held();
    g_defer = false;
    for (const Later& l : g_later)
        hold(l.ref ? *l.ref : l.text);
    release_held();
    g_later.clear();
}

void say(const std::string& line) {
    release_held();
    send(line.data(), line.size());
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> w;
    std::istringstream in(line);
    std::string s;
    while (in >> s) {
        if (s[0] == '#') break;
        w.push_back(s);
    }
    return w;
}

bool number(const std::string& s, s64 low, s64 high, s64* v) {
    if (s.empty() || s.size() > 11) return false;
    char* end = nullptr;
    long long x = strtoll(s.c_str(), &end, 10);
    if (*end || x < low || x > high) return false;
    *v = x;
    return true;
}

u64 now_us() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return u64(t.tv_sec) * 1000000u + u64(t.tv_nsec) / 1000u;
}

bool write_line(const std::vector<std::string>& w, s64* a, s64* b, s64* c) {
    *c = 1;
    return w[0] == "write" && (w.size() == 3 || w.size() == 4) && number(w[1], 1, 16 << 20, a) &&
           number(w[2], 0, 0xFFFFFFFFll, b) && (w.size() == 3 || number(w[3], 1, 1 << 20, c));
}

// A write line's bytes and report, made before the run, as a recorder's encoder has its output
// in memory before it writes: they hold for the count and CRC the file has if every write
// before the line was taken, which the run checks before it uses them.
struct PreparedWrite {
    bool ready = false;
    std::string data; // COUNT writes of BYTES each, one after another
    u64 bytes_before = 0, bytes_after = 0;
    u32 crc_before = 0, crc_after = 0;
    std::string report; // the line printed when every write is taken
};
std::vector<PreparedWrite> g_prepared; // by script line
constexpr u64 kPreparedBytes = 256u << 20; // beyond, the bytes are made during the run

std::string write_report(s64 bytes, u32 taken, bool ok, u64 total, u32 crc) {
    char line[160];
    int n = snprintf(line, sizeof line, "write %lld x %u: %s, %llu bytes crc32 %08x\n",
                     (long long)bytes, taken, ok ? "ok" : "refused", (unsigned long long)total, crc);
    return std::string(line, size_t(n < 0 ? 0 : n));
}

void prepare_writes() {
    g_prepared.assign(g_words.size(), PreparedWrite{});
    u64 bytes = 0, made = 0;
    u32 crc = 0;
    for (size_t n = 0; n < g_words.size(); n++) {
        const std::vector<std::string>& w = g_words[n];
        if (w.empty()) continue;
        if (w[0] == "open") bytes = 0, crc = 0;
        s64 a = 0, b = 0, c = 1;
        if (!write_line(w, &a, &b, &c)) continue;
        if (made + u64(a) * u64(c) > kPreparedBytes) break;
        PreparedWrite& p = g_prepared[n];
        p.data.reserve(size_t(a * c));
        for (s64 i = 0; i < c; i++)
            p.data += mediavol::pattern(size_t(a), unsigned(b + i));
        p.bytes_before = bytes;
        p.crc_before = crc;
        crc = u32(crc32(crc, reinterpret_cast<const Bytef*>(p.data.data()), uInt(p.data.size())));
        bytes += p.data.size();
        made += p.data.size();
        p.bytes_after = bytes;
        p.crc_after = crc;
        p.report = write_report(a, u32(c), true, bytes, crc);
        p.ready = true;
    }
}

struct Open {
    VeltraFile* file = nullptr;
    std::string path;
    u32 crc = 0;
    u64 bytes = 0;
};

int run_script() {
    mediavol::start(g_sd, g_volume == "flash" ? g_flash_path : "");
    Open o;
    std::vector<std::string> written;
    int status = 0;
    std::vector<u8> buffer;
    u64 first_write = 0, last_close = 0;
    for (size_t n = 0; n < g_lines.size(); n++) {
        const std::vector<std::string>& w = g_words[n];
        if (w.empty()) continue;
        const std::string& op = w[0];
        s64 a = 0, b = 0, c = 1;
        bool ok = true;
        if (op == "open" && (w.size() == 3 || (w.size() == 4 && w[3] == "direct"))) {
            if (o.file) veltra_file_close(o.file);
            mediavol::Wide p(w[1].c_str());
            bool writer = w.size() == 3 && w[2][0] == 'w';
            o = Open{};
            o.file = veltra_file_open(p.units, p.length, w[2].c_str(), writer);
            o.path = w[1];
            ok = veltra_file_is_open(o.file);
            if (ok) written.push_back(w[1]);
            out("open %s %s: %s\n", w[1].c_str(), w[2].c_str(),
                ok ? (writer ? "ok (writer)" : "ok") : "failed");
            if (!ok) {
                out("  error 0x%08x\n", ptr_word(o.file));
                o.file = nullptr;
            }
        } else if (write_line(w, &a, &b, &c)) {
            if (!first_write) first_write = now_us();
            const PreparedWrite& p = g_prepared[n];
            bool prepared = p.ready && o.bytes == p.bytes_before && o.crc == p.crc_before;
            u32 taken = 0;
            for (s64 i = 0; i < c && o.file; i++) {
                std::string made;
                if (!prepared) made = mediavol::pattern(size_t(a), unsigned(b + i));
                const char* data = prepared ? p.data.data() + i * a : made.data();
                u32 got = veltra_file_write(data, 1, u32(a), o.file);
                if (got != u32(a)) {
                    ok = false;
                    break;
                }
                if (!prepared)
                    o.crc = u32(crc32(o.crc, reinterpret_cast<const Bytef*>(data), uInt(a)));
                o.bytes += u64(a);
                taken++;
            }
            ok = ok && o.file;
            if (prepared && ok) {
                o.crc = p.crc_after;
                hold_kept(p.report);
            } else {
                if (prepared)
                    o.crc = u32(crc32(o.crc, reinterpret_cast<const Bytef*>(p.data.data()),
                                      uInt(u64(taken) * u64(a))));
                std::string report = write_report(a, taken, ok, o.bytes, o.crc);
                (ok ? hold : say)(report);
            }
        } else if (op == "flush" && w.size() == 1) {
            s32 r = o.file ? veltra_file_flush(o.file) : -1;
            ok = r == 0;
            out("flush: %d\n", r);
        } else if (op == "tell" && w.size() == 1) {
            out("tell: %d\n", o.file ? veltra_file_tell(o.file) : -1);
            ok = o.file;
        } else if (op == "eof" && w.size() == 1) {
            out("eof: %u\n", o.file ? veltra_file_eof(o.file) : 1);
            ok = o.file;
        } else if (op == "seek" && w.size() == 3 && number(w[1], -0x7FFFFFFF, 0x7FFFFFFF, &a) &&
                   number(w[2], 0, 2, &b)) {
            s32 r = o.file ? veltra_file_seek(o.file, s32(a), s32(b)) : -1;
            ok = r == 0;
            out("seek %lld %lld: %d\n", (long long)a, (long long)b, r);
        } else if (op == "read" && w.size() == 2 && number(w[1], 1, 16 << 20, &a)) {
            buffer.assign(size_t(a), 0);
            u32 got = o.file ? veltra_file_read(buffer.data(), 1, u32(a), o.file) : 0;
            out("read: %u bytes crc32 %08x\n", got, u32(crc32(0, buffer.data(), got)));
        } else if (op == "close" && w.size() == 1) {
            s32 r = o.file ? veltra_file_close(o.file) : -1;
            last_close = now_us();
            o.file = nullptr;
            ok = r == 0;
            out("close: %d\n", r);
        } else if (op == "delete" && w.size() == 2) {
            mediavol::Wide p(w[1].c_str());
            u32 r = veltra_file_delete(p.units, p.length);
            ok = r == 0;
            out("delete %s: 0x%08x\n", w[1].c_str(), r);
        } else if (op == "mkdir" && w.size() == 2) {
            mediavol::Wide p(w[1].c_str());
            RamfsNode* d = ramfs_mkdir(p.units, u32(p.length));
            ok = !is_error_ptr(d);
            if (ok) ramfs_unref(d);
            out("mkdir %s: %s\n", w[1].c_str(), ok ? "ok" : "failed");
        } else if (op == "log" && w.size() >= 2) {
            std::string text = g_lines[n].substr(g_lines[n].find("log") + 4);
            fkprint_printf("%s\n", text.c_str());
            out("log: %u bytes buffered\n", fkprint_buffered());
        } else if (op == "logclose" && w.size() == 1) {
            fkprint_close();
            out("logclose\n");
        } else {
            out("line %zu: cannot run: %s\n", n + 1, g_lines[n].c_str());
            print_later();
            return 2;
        }
        if (!ok) status = 1;
    }
    if (o.file) {
        veltra_file_close(o.file);
        last_close = now_us();
    }
    fkprint_close();
    if (g_time)
        out("write phase: %llu us\n",
            (unsigned long long)(first_write && last_close > first_write ? last_close - first_write : 0));
    if (g_volume == "ram" || g_volume == "flash") {
        for (const std::string& path : written) {
            mediavol::Wide p(path.c_str());
            VeltraFile* f = veltra_file_open(p.units, p.length, "r", false);
            if (!veltra_file_is_open(f)) continue;
            u32 crc = 0;
            u64 total = 0;
            u8 chunk[4096];
            u32 got;
            while ((got = veltra_file_read(chunk, 1, sizeof chunk, f)) > 0) {
                crc = u32(crc32(crc, chunk, got));
                total += got;
            }
            veltra_file_close(f);
            out("file %s %llu bytes crc32 %08x\n", path.c_str(), (unsigned long long)total, crc);
        }
    }
    print_later();
    return status;
}

} // namespace

int mediakit_file_main(int argc, char** argv) {
    int i = 2;
    while (i < argc - 1) {
        if (!strcmp(argv[i], "--time")) {
            g_time = g_defer = true;
            i++;
        } else if (!strcmp(argv[i], "--sd")) {
            g_sd = argv[i + 1];
            i += 2;
        } else if (!strcmp(argv[i], "--volume")) {
            g_volume = argv[i + 1];
            i += 2;
        } else {
            break;
        }
    }
    if (argc >= 3 && (!strcmp(argv[2], "--help") || !strcmp(argv[2], "-h"))) {
        fputs(kUsage, stdout);
        return 0;
    }
    if (i != argc - 1 || (!g_sd.empty() && !g_volume.empty()) ||
        (!g_volume.empty() && g_volume != "ram" && g_volume != "flash")) {
        fputs(kUsage, stderr);
        return 2;
    }
    std::ifstream in(argv[i]);
    if (!in) {
        fprintf(stderr, "mediakit: cannot read %s\n", argv[i]);
        return 2;
    }
    for (std::string line; std::getline(in, line);) {
        g_words.push_back(words(line));
        g_lines.push_back(line);
    }
    prepare_writes();
    if (!g_sd.empty() && access(g_sd.c_str(), R_OK | W_OK) != 0) {
        fprintf(stderr, "mediakit: cannot open %s for writing\n", g_sd.c_str());
        return 2;
    }
    // Only the flash volume needs a scratch chip: writing its 64 MB of erased flash would
    // otherwise be most of an SD card run's time.
    std::optional<ffstest::ScratchImage> flash;
    if (g_volume == "flash") {
        flash.emplace();
        if (flash->path.empty()) {
            fputs("mediakit: cannot make a scratch flash image\n", stderr);
            return 2;
        }
        g_flash_path = flash->path;
    }
    sim::testing::RunOptions options;
    options.timeout_s = 1200;
    sim::testing::RunResult r = sim::testing::run_kernel([] { return run_script(); }, options);
    return mediakit::finish_run(r, 0);
}
