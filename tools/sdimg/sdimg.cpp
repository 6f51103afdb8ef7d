// sdimg: lists, reads and changes the files of the FAT volumes of an SD card image, with the
// system's own partition scan and FAT code running on a simulated handset in this process.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ruda/arm/boot/memory_boot.h"
#include "ruda/arm/cpu.h"
#include "ruda/port/block/partition.h"
#include "ruda/port/fat/fat.h"
#include "ruda/port/queue/osevent.h"
#include "sim/sim.h"
#include "tools/common/host_files.h"

extern "C" char __executable_start[], etext[], _end[];

namespace {

FILE* out_stream() {
    static FILE* f = fdopen(1, "w");
    return f;
}
FILE* err_stream() {
    static FILE* f = fdopen(2, "w");
    return f;
}

int usage(int rc) {
    FILE* o = rc ? err_stream() : out_stream();
    fprintf(o, "usage: sdimg [-v] [-p VOL] COMMAND IMG ...\n"
               "  ls IMG [PATH]           list a directory: type, length and name per line\n"
               "  ls -R IMG [PATH]        list every file and directory below PATH with its path\n"
               "  get IMG PATH [OUT]      copy a file out (to standard output without OUT)\n"
               "  get -r IMG PATH OUTDIR  copy a directory out, with everything below it\n"
               "  put IMG PATH [IN]       copy a file in, replacing its contents (from standard\n"
               "                          input without IN)\n"
               "  put -r IMG PATH INDIR   copy a host directory in as PATH, with everything below\n"
               "  rm IMG PATH             delete a file or an empty directory (through \"trash\")\n"
               "  mkdir IMG PATH          make a directory\n"
               "  mv IMG OLD NEW          rename or move within the volume\n"
               "  scan IMG                mount every FAT volume and print the hard-drive state\n"
               "Paths are UTF-8, \"/\" between names, from the volume's root. VOL counts the\n"
               "volumes the partition scan mounted (default 0). -v shows the system's log on\n"
               "standard error.\n");
    return rc;
}

std::vector<std::string> g_args;
bool g_verbose;
u32 g_volume;
int g_rc;
int g_fd = -1;
u32 g_sectors;
alignas(16) uint8_t g_stack[1 << 20];

// The image file as the card. The handset's pages reach the host's mapping only when the
// processor touches them, so the transfers go through a buffer touched first.
ErrorCode img_read(BlockDevice*, u32 sector, void* out) {
    if (sector >= g_sectors) return 0x80513000u;
    u8 buffer[512] = {};
    if (pread(g_fd, buffer, 512, off_t(sector) * 512) != 512) return 0x80521100u;
    memcpy(out, buffer, 512);
    return 0;
}
ErrorCode img_write(BlockDevice*, u32 sector, const void* in) {
    if (sector >= g_sectors) return 0x80513000u;
    u8 buffer[512];
    memcpy(buffer, in, 512);
    return pwrite(g_fd, buffer, 512, off_t(sector) * 512) == 512 ? 0 : 0x80527000u;
}
// Runs of sectors in one host call (the card driver itself moves single sectors).
ErrorCode img_read_n(BlockDevice*, u32 sector, u32 count, void* out) {
    if (u64(sector) + count > g_sectors) return 0x80513000u;
    std::vector<u8> buffer(size_t(count) * 512);
    if (pread(g_fd, buffer.data(), buffer.size(), off_t(sector) * 512) != ssize_t(buffer.size()))
        return 0x80521100u;
    memcpy(out, buffer.data(), buffer.size());
    return 0;
}
ErrorCode img_write_n(BlockDevice*, u32 sector, u32 count, const void* in) {
    if (u64(sector) + count > g_sectors) return 0x80513000u;
    std::vector<u8> buffer(static_cast<const u8*>(in), static_cast<const u8*>(in) + count * 512);
    return pwrite(g_fd, buffer.data(), buffer.size(), off_t(sector) * 512) == ssize_t(buffer.size())
               ? 0
               : 0x80527000u;
}
u32 img_count(BlockDevice*) {
    return g_sectors;
}
u32 img_size(BlockDevice*) {
    return 512;
}
u32 img_id(BlockDevice*) {
    return 1;
}
BlockDevice g_card = {img_read, img_write, img_read_n, img_write_n, img_count, img_size, img_id};

std::vector<u16> units(const std::string& s) {
    std::vector<u16> out;
    for (size_t i = 0; i < s.size();) {
        u8 c = u8(s[i]);
        u32 cp = c, extra = 0;
        if (c >= 0xF0) {
            cp = c & 7;
            extra = 3;
        } else if (c >= 0xE0) {
            cp = c & 15;
            extra = 2;
        } else if (c >= 0xC0) {
            cp = c & 31;
            extra = 1;
        }
        i++;
        for (u32 k = 0; k < extra && i < s.size(); k++, i++)
            cp = cp << 6 | (u8(s[i]) & 0x3F);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(u16(0xD800 | cp >> 10));
            out.push_back(u16(0xDC00 | (cp & 0x3FF)));
        } else {
            out.push_back(u16(cp));
        }
    }
    return out;
}

std::string utf8(const u16* s, u32 n) {
    std::string out;
    for (u32 i = 0; i < n; i++) {
        u32 cp = s[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | cp >> 6);
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | cp >> 12);
            out += char(0x80 | (cp >> 6 & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | cp >> 18);
            out += char(0x80 | (cp >> 12 & 0x3F));
            out += char(0x80 | (cp >> 6 & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

int report(const std::string& what, ErrorCode e) {
    if (!e) return 0;
    fprintf(err_stream(), "sdimg: %s: %s\n", what.c_str(), hostfiles::error_text(e).c_str());
    return 1;
}

int host_error(const std::string& why) {
    fprintf(err_stream(), "sdimg: %s\n", why.c_str());
    return 1;
}

// The path with its trailing slashes dropped names the volume's root.
bool is_root(const std::string& path) {
    return path.find_first_not_of('/') == std::string::npos;
}

FatEntry* g_root;

FatEntry* lookup(const std::string& path) {
    auto u = units(path);
    return fat_lookup(g_root, u.data(), u32(u.size()));
}

// The parent directory of path and the last name.
FatEntry* parent(const std::string& path, std::vector<u16>* name) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    size_t slash = p.rfind('/');
    std::string dir = slash == std::string::npos ? "" : p.substr(0, slash);
    *name = units(slash == std::string::npos ? p : p.substr(slash + 1));
    return lookup(dir);
}

int list_dir(const std::string& path, bool recursive) {
    FatEntry* d = lookup(path);
    if (is_error_ptr(d)) return report(path, ptr_word(d));
    FatFile* h = fat_opendir(d, kFatRead);
    if (is_error_ptr(h)) {
        fat_entry_put(d);
        return report(path, ptr_word(h));
    }
    std::vector<std::string> subdirs;
    int rc = 0;
    for (;;) {
        FatEntry* e = fat_readdir(h);
        if (!e) break;
        if (is_error_ptr(e)) {
            rc = report(path, ptr_word(e));
            break;
        }
        u32 n;
        const u16* name = fat_entry_name(e, &n);
        if (!fat_entry_is_dot(e)) {
            std::string base = path.empty() || path == "/" ? "/" : path + "/";
            std::string full = base + utf8(name, n);
            bool dir = fat_entry_attributes(e) & kFatAttrDirectory;
            fprintf(out_stream(), "%c %10u %s\n", dir ? 'd' : '-', dir ? 0 : fat_entry_size(e),
                    recursive ? full.c_str() : utf8(name, n).c_str());
            if (dir && recursive) subdirs.push_back(full);
        }
        fat_entry_put(e);
    }
    fat_closedir(h);
    fat_entry_put(d);
    for (auto& s : subdirs)
        if (!rc) rc = list_dir(s, true);
    return rc;
}

// The file of entry e (the caller keeps its reference) copied out to `to`.
int copy_out(FatEntry* e, const std::string& path, const char* to) {
    FatFile* f = fat_entry_open(e, kFatRead);
    if (is_error_ptr(f)) return report(path, ptr_word(f));
    hostfiles::Output out;
    std::string why;
    fflush(out_stream());
    if (!hostfiles::open_output(to, &out, &why)) {
        fat_file_release(f);
        return host_error(why);
    }
    static uint8_t buf[65536];
    int rc = 0;
    for (;;) {
        s32 n = fat_read(f, buf, sizeof buf);
        if (n == -1 || n == 0) break;
        if (n < 0) {
            rc = report(path, u32(n));
            break;
        }
        if (!hostfiles::write_all(&out, buf, size_t(n), &why)) {
            rc = host_error(why);
            break;
        }
    }
    fat_file_release(f);
    if (!rc && !hostfiles::finish(&out, &why)) rc = host_error(why);
    if (rc) hostfiles::abandon(&out);
    return rc;
}

int cmd_get(const std::string& path, const char* to) {
    FatEntry* e = lookup(path);
    if (is_error_ptr(e)) return report(path, ptr_word(e));
    int rc = copy_out(e, path, to);
    fat_entry_put(e);
    return rc;
}

// Clusters a file of n bytes takes.
u64 clusters_for(u64 n, u32 cluster) {
    return cluster ? (n + cluster - 1) / cluster : 0;
}

// The file is written only once its contents are all read and fit the volume's free space; a
// file this command made is removed again when a later step fails.
int cmd_put(const std::string& path, const char* from) {
    std::vector<uint8_t> data;
    std::string why;
    if (!hostfiles::read_all(from, &data, &why)) return host_error(why);
    if (data.size() > 0x7FFFFFFFu) return report(path, kFatFull);
    if (is_root(path)) return report(path, kFatIsDirectory);
    FatEntry* e = lookup(path);
    bool made = false;
    u32 cluster = fat_volume_cluster_bytes(g_root);
    u64 free = fat_volume_free_clusters(g_root);
    if (!is_error_ptr(e)) {
        if (fat_entry_attributes(e) & kFatAttrDirectory) {
            fat_entry_put(e);
            return report(path, kFatIsDirectory);
        }
        free += clusters_for(fat_entry_size(e), cluster);
    }
    if (clusters_for(data.size(), cluster) > free) {
        if (!is_error_ptr(e)) fat_entry_put(e);
        return report(path, kFatFull);
    }
    if (is_error_ptr(e) && ptr_word(e) == kFatNotFound) {
        std::vector<u16> name;
        FatEntry* d = parent(path, &name);
        if (is_error_ptr(d)) return report(path, ptr_word(d));
        e = fat_create(d, name.data(), u32(name.size()));
        fat_entry_put(d);
        made = !is_error_ptr(e);
    }
    if (is_error_ptr(e)) return report(path, ptr_word(e));
    FatFile* f = fat_entry_open(e, kFatWrite);
    int rc = is_error_ptr(f) ? report(path, ptr_word(f)) : report(path, fat_set_length(f, 0));
    for (size_t done = 0; !rc && done < data.size();) {
        s32 n = s32(data.size() - done > 65536 ? 65536 : data.size() - done);
        s32 w = fat_write(f, data.data() + done, n);
        if (w <= 0) rc = report(path, w ? u32(w) : kFatFull);
        done += size_t(w > 0 ? w : 0);
    }
    if (!is_error_ptr(f)) {
        ErrorCode closed = fat_file_close(f);
        if (!rc) rc = report(path, closed);
        fat_file_release(f);
    }
    if (rc && made) fat_remove(e);
    fat_entry_put(e);
    return rc;
}

int cmd_mkdir(const std::string& path) {
    std::vector<u16> name;
    FatEntry* d = parent(path, &name);
    if (is_error_ptr(d)) return report(path, ptr_word(d));
    FatEntry* e = fat_mkdir(d, name.data(), u32(name.size()));
    int rc = is_error_ptr(e) ? report(path, ptr_word(e)) : 0;
    fat_entry_put(e);
    fat_entry_put(d);
    return rc;
}

int put_tree(const std::string& path, const std::string& from) {
    FatEntry* e = lookup(path);
    if (is_error_ptr(e)) {
        if (int rc = cmd_mkdir(path)) return rc;
    } else {
        fat_entry_put(e);
    }
    DIR* d = opendir(from.c_str());
    if (!d) return host_error(from + ": " + strerror(errno));
    int rc = 0;
    while (dirent* de = readdir(d)) {
        std::string n = de->d_name;
        if (n == "." || n == "..") continue;
        std::string src = from + "/" + n, dst = path + "/" + n;
        struct stat st;
        if (stat(src.c_str(), &st) != 0) {
            rc = host_error(src + ": " + strerror(errno));
            break;
        }
        rc = S_ISDIR(st.st_mode) ? put_tree(dst, src) : cmd_put(dst, src.c_str());
        if (rc) break;
    }
    closedir(d);
    return rc;
}

int get_tree(const std::string& path, const std::string& to) {
    struct stat st;
    if (mkdir(to.c_str(), 0777) != 0 && (errno != EEXIST || stat(to.c_str(), &st) != 0 ||
                                         !S_ISDIR(st.st_mode)))
        return host_error(to + ": " + strerror(errno == EEXIST ? ENOTDIR : errno));
    FatEntry* d = lookup(path);
    if (is_error_ptr(d)) return report(path, ptr_word(d));
    FatFile* h = fat_opendir(d, kFatRead);
    fat_entry_put(d);
    if (is_error_ptr(h)) return report(path, ptr_word(h));
    // Files are copied from the entries the listing hands out (looking each up by its path again
    // would read the directory once per file); subdirectories follow once the listing is done.
    std::vector<std::string> subdirs;
    ErrorCode failed = 0;
    int rc = 0;
    for (FatEntry* e; !rc && (e = fat_readdir(h));) {
        if (is_error_ptr(e)) {
            failed = ptr_word(e);
            break;
        }
        u32 n;
        const u16* name = fat_entry_name(e, &n);
        if (!fat_entry_is_dot(e)) {
            std::string item = utf8(name, n);
            if (fat_entry_attributes(e) & kFatAttrDirectory)
                subdirs.push_back(item);
            else
                rc = copy_out(e, path + "/" + item, (to + "/" + item).c_str());
        }
        fat_entry_put(e);
    }
    fat_closedir(h);
    if (rc) return rc;
    if (failed) return report(path, failed);
    for (auto& name : subdirs)
        if (int rc2 = get_tree(path + "/" + name, to + "/" + name)) return rc2;
    return 0;
}

int run() {
    std::vector<std::string> a = g_args;
    const std::string cmd = a[0];
    bool recursive = false;
    if ((cmd == "ls" && a.size() > 1 && a[1] == "-R") ||
        ((cmd == "get" || cmd == "put") && a.size() > 1 && a[1] == "-r")) {
        recursive = true;
        a.erase(a.begin() + 1);
    }
    ErrorCode scanned = partition_scan(&g_card);
    if (cmd == "scan") {
        fprintf(out_stream(), "state %u\n", storage_standin_log()->hd_state);
        return scanned ? 1 : 0;
    }
    FatVolume* v = fat_volume_at(g_volume);
    if (!v) return report("mount", scanned ? scanned : kFatNoVolume);
    g_root = fat_root(v);
    if (is_error_ptr(g_root)) return report("root", ptr_word(g_root));
    std::string path = a.size() > 1 ? a[1] : "";
    int rc;
    if (cmd == "ls") {
        rc = list_dir(path, recursive);
    } else if (a.size() < 2) {
        rc = usage(2);
    } else if (recursive && a.size() > 2) {
        rc = cmd == "get" ? get_tree(path, a[2]) : put_tree(path, a[2]);
    } else if (cmd == "get") {
        rc = cmd_get(path, a.size() > 2 ? a[2].c_str() : nullptr);
    } else if (cmd == "put") {
        rc = cmd_put(path, a.size() > 2 ? a[2].c_str() : nullptr);
    } else if (cmd == "rm" && is_root(path)) {
        rc = host_error("rm: will not remove the root directory");
    } else if (cmd == "rm") {
        FatEntry* e = lookup(path);
        rc = is_error_ptr(e) ? report(path, ptr_word(e)) : report(path, fat_remove(e));
        fat_entry_put(e);
    } else if (cmd == "mkdir") {
        rc = cmd_mkdir(path);
    } else if (cmd == "mv" && a.size() > 2) {
        FatEntry* e = lookup(path);
        if (is_error_ptr(e)) return report(path, ptr_word(e));
        std::vector<u16> name;
        FatEntry* d = parent(a[2], &name);
        FatEntry* r = is_error_ptr(d) ? d : fat_move(d, name.data(), u32(name.size()), e);
        rc = is_error_ptr(r) ? report(a[2], ptr_word(r)) : 0;
        fat_entry_put(d);
        fat_entry_put(e);
    } else {
        rc = usage(2);
    }
    fat_entry_put(g_root);
    fat_lock_device(&g_card);
    fat_unmount_device(&g_card);
    block_device_gone(&g_card);
    return rc;
}

void body(void*) {
    memory_boot(sim::kSdramBase, sim::sdram_size());
    osEventInit();
    g_rc = run();
    fflush(out_stream());
    fflush(err_stream());
    sim::halt(g_rc, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && strcmp(argv[i], "-R"); i++) {
        if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h")) return usage(0);
        if (!strcmp(argv[i], "-v"))
            g_verbose = true;
        else if (!strcmp(argv[i], "-p") && i + 1 < argc) {
            uint64_t v;
            if (!hostfiles::parse_number(argv[++i], 255, &v)) {
                fprintf(err_stream(), "sdimg: -p takes a volume number (0, 1, ...), not '%s'\n",
                        argv[i]);
                return 2;
            }
            g_volume = u32(v);
        } else
            return usage(2);
    }
    for (; i < argc; i++)
        g_args.push_back(argv[i]);
    if (g_args.size() < 2) return usage(2);
    size_t img = g_args[1] == "-R" || g_args[1] == "-r" ? 2 : 1;
    if (img >= g_args.size()) return usage(2);
    g_fd = open(g_args[img].c_str(), O_RDWR | O_CLOEXEC);
    struct stat st;
    if (g_fd < 0 || fstat(g_fd, &st) != 0) {
        fprintf(err_stream(), "sdimg: cannot open the image %s: %s\n", g_args[img].c_str(),
                strerror(errno));
        return 1;
    }
    g_sectors = u32(st.st_size / 512);
    g_args.erase(g_args.begin() + long(img));
    sim::Options o;
    o.virtual_time = true;
    o.debug = sim::DebugTarget::Fd;
    o.debug_fd = g_verbose ? 2 : open("/dev/null", O_WRONLY);
    o.exit_on_reset = true;
    sim::ImageInfo image{nullptr, uintptr_t(__executable_start), uintptr_t(etext), uintptr_t(_end)};
    sim::init(o, image);
    arm_cpsr_write(PSR_SYS | PSR_I | PSR_F);
    sim::call_on_stack(body, nullptr, uintptr_t(g_stack + sizeof g_stack));
    return 70;
}
