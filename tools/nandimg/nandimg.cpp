// nandimg: makes NAND images and reads and changes the files of their flash file-system
// volumes, with the system's own DiskOnChip, NV and file-system code running on a simulated
// handset inside this process.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ruda/arm/boot/memory_boot.h"
#include "ruda/arm/cpu.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/omap/3.2/flcustom/mdoc.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/queue/osevent.h"
#include "sim/sim.h"
#include "tools/common/host_files.h"

extern "C" void image_entry(uint32_t r0, uint32_t r1);
extern "C" char __executable_start[], etext[], _end[];

namespace {

// The standard streams through their descriptors: the image may not copy the C library's data.
FILE* out_stream() {
    static FILE* f = fdopen(1, "w");
    return f;
}
FILE* err_stream() {
    static FILE* f = fdopen(2, "w");
    return f;
}

// The smallest image whose second volume, which ends below the NV sector at the end of the
// device, holds the units a usable volume needs (header places, journal, directory, spare and
// the free units that writes keep in reserve) beyond the first volume's fixed blocks.
constexpr u32 kMinVolumeUnits = 9;
size_t smallest_mb() {
    const FfsBoardVolume& v1 = ffs_board_volumes[1];
    for (size_t mb = kMdocPart2 / (1 << 20) + 1; mb <= 1024; mb++) {
        u32 end = mdoc_end_block_for(u32((mb << 20) - kMdocPart2)) - 1;
        if (end > v1.start && (end - v1.start) * kMdocBlock / 65536 >= kMinVolumeUnits)
            return mb;
    }
    return 1024;
}

int usage(int rc) {
    FILE* o = rc ? err_stream() : out_stream();
    fprintf(
        o,
        "usage: nandimg [-v] COMMAND IMG ...\n"
        "  mkfs IMG [SIZE_MB] [--kernel FILE]\n"
        "                          new image of SIZE_MB megabytes (%zu to 1024, default 64):\n"
        "                          the board's layout (physical format: an erased IPL, the\n"
        "                          layout record, \"sipl\", \"lodr\", \"kern\", \"tffs\"),\n"
        "                          the kernel volume (FILE's bytes at 0xC0000, else erased),\n"
        "                          volumes 0 and 1 formatted, an empty NV sector\n"
        "  format IMG VOL          format one volume\n"
        "  ls IMG VOL [PATH]       list a directory: type, length and name per line\n"
        "  ls -R IMG VOL [PATH]    list every file and directory below PATH with its path\n"
        "  get IMG VOL PATH [OUT]  copy a file out (to standard output without OUT)\n"
        "  get -R IMG VOL PATH DIR copy the directory PATH with everything below it into the\n"
        "                          host directory DIR (made when missing)\n"
        "  put IMG VOL PATH [IN]   copy a file in (from standard input without IN)\n"
        "  put -R IMG VOL PATH DIR copy the host directory DIR with everything below it into\n"
        "                          PATH: directories made as needed, files replace their\n"
        "                          namesakes, every other file stays\n"
        "  rm IMG VOL PATH         delete a file or an empty directory\n"
        "  rm -r IMG VOL PATH      delete a directory with everything below it\n"
        "  mkdir IMG VOL PATH      make a directory\n"
        "  mv IMG VOL OLD NEW      rename\n"
        "  df IMG VOL              total, free and used bytes\n"
        "  kernel IMG [OUT]        the kernel volume as the updater writes it, back in the\n"
        "                          form of the kernel file: the directory (N and 4 N + 20\n"
        "                          bytes) from 0x580000 in the volume, then the pages from its\n"
        "                          start up to their last byte that is not zero\n"
        "  layout IMG              the layout record of the physical format: the binary\n"
        "                          partitions and the volumes with names, places, sizes,\n"
        "                          spare units and flags, and the IPL in force\n"
        "  part IMG NAME [OUT]     a partition's bytes as stored (\"sipl\" with each sector\n"
        "                          twice; a volume without its spare unit)\n"
        "  loader IMG IN           the loader volume \"lodr\" as the boot area's installer\n"
        "                          writes it: IN's bytes (the compressed loader image, at\n"
        "                          most the volume's size) from its start, the rest erased\n"
        "  stamp IMG [OUT]         the image's format as these tools make it, one line (to\n"
        "                          standard output without OUT): the version of what they\n"
        "                          write, the image's size and the board's layout over it\n"
        "VOL is 0 or 1. -v shows the system's log on standard error.\n",
        smallest_mb());
    return rc;
}

std::vector<std::string> g_args;
bool g_verbose;
int g_rc;
alignas(16) uint8_t g_stack[1 << 20];

int host_error(const std::string& why) {
    fprintf(err_stream(), "nandimg: %s\n", why.c_str());
    return 1;
}

bool read_host(const char* path, std::vector<uint8_t>* out) {
    std::string why;
    if (hostfiles::read_all(path, out, &why)) return true;
    host_error(why);
    return false;
}

bool size_ok(size_t mb) {
    if (mb >= smallest_mb() && mb <= 1024) return true;
    fprintf(err_stream(), "nandimg: size must be %zu to 1024 MB\n", smallest_mb());
    return false;
}

int report(const char* what, ErrorCode e) {
    if (!e) return 0;
    fprintf(err_stream(), "nandimg: %s: %s\n", what, hostfiles::error_text(e).c_str());
    return 1;
}

constexpr u32 kVolumes = 2;

bool parse_vol(const std::string& s, u32* vol) {
    uint64_t v;
    if (hostfiles::parse_number(s.c_str(), kVolumes - 1, &v)) {
        *vol = u32(v);
        return true;
    }
    fprintf(err_stream(), "nandimg: VOL must be 0 or 1, not '%s'\n", s.c_str());
    return false;
}

// The size argument of mkfs in megabytes.
bool parse_mb(const std::string& s, size_t* mb) {
    uint64_t v;
    if (hostfiles::parse_number(s.c_str(), 1024, &v) && size_ok(size_t(v))) {
        *mb = size_t(v);
        return true;
    }
    if (!hostfiles::parse_number(s.c_str(), ~uint64_t(0), &v))
        fprintf(err_stream(), "nandimg: SIZE_MB must be a number of megabytes, not '%s'\n",
                s.c_str());
    else if (v > 1024)
        size_ok(size_t(-1));
    return false;
}

bool is_root(const std::string& path) {
    return path.find_first_not_of('/') == std::string::npos;
}

int list_dir(u32 vol, const std::string& path, bool recursive) {
    FfsDirList* d = ffs_opendir(vol, path.c_str());
    if (is_error_ptr(d)) return report(path.c_str(), ptr_word(d));
    char name[260];
    std::vector<std::string> subdirs;
    while (ffs_readdir(name, sizeof name, d) >= 0) {
        std::string full =
            path == "/" || path.empty() ? "/" + std::string(name) : path + "/" + name;
        FfsStat st{};
        if (ErrorCode e = ffs_stat(vol, full.c_str(), &st)) {
            ffs_closedir(d);
            return report(full.c_str(), e);
        }
        bool dir = st.mode & 1;
        fprintf(out_stream(), "%c %10u %s\n", dir ? 'd' : '-', st.length,
                recursive ? full.c_str() : name);
        if (dir && recursive) subdirs.push_back(full);
    }
    ffs_closedir(d);
    for (auto& s : subdirs)
        if (int rc = list_dir(vol, s, true)) return rc;
    return 0;
}

int cmd_mkfs() {
    size_t mb = 64;
    const char* kernel = nullptr;
    for (size_t i = 2; i < g_args.size(); i++) {
        if (g_args[i] == "--kernel" && i + 1 < g_args.size())
            kernel = g_args[++i].c_str();
        else if (!parse_mb(g_args[i], &mb))
            return 2;
    }
    mount_tffs_volumes();
    if (u32 st = mdoc_format_board(nullptr)) {
        fprintf(err_stream(), "nandimg: the physical format (and the empty NV sector) failed with "
                              "status %u\n", st);
        return 1;
    }
    if (kernel) {
        std::vector<uint8_t> k;
        if (!read_host(kernel, &k)) return 1;
        if (k.size() > DOC_PART_SIZE[1]) {
            fprintf(err_stream(), "nandimg: kernel pages do not fit the kernel partition\n");
            return 1;
        }
        int fd = open(g_args[1].c_str(), O_RDWR);
        bool ok = fd >= 0 && pwrite(fd, k.data(), k.size(), kMdocPart1) == ssize_t(k.size());
        if (fd >= 0) close(fd);
        if (!ok) return report("kernel pages", kFfsErrGeneric);
    }
    for (u32 v = 0; v < 2; v++) {
        ErrorCode e = ffs_mount_volume(v, 0);
        if (e && e != kFfsErrFormat) return report("mount", e);
        if (int rc = report("format", ffs_format(v))) return rc;
    }
    return 0;
}

int get_file(u32 vol, const std::string& path, const char* to) {
    FfsFile* f = ffs_open(vol, path.c_str(), "r");
    if (is_error_ptr(f)) return report(path.c_str(), ptr_word(f));
    FfsStat st{};
    if (ErrorCode e = ffs_stat(vol, path.c_str(), &st)) {
        ffs_close(f);
        return report(path.c_str(), e);
    }
    hostfiles::Output out;
    std::string why;
    fflush(out_stream());
    if (!hostfiles::open_output(to, &out, &why)) {
        ffs_close(f);
        return host_error(why);
    }
    static uint8_t buf[65536];
    u32 n;
    u64 total = 0;
    int rc = 0;
    while (!rc && (n = fs_read(buf, 1, sizeof buf, f)) > 0 && !is_error(n)) {
        if (!hostfiles::write_all(&out, buf, n, &why)) rc = host_error(why);
        total += n;
    }
    ErrorCode closed = ffs_close(f);
    if (!rc && total != st.length) {
        fprintf(err_stream(), "nandimg: %s: read %llu of %u bytes\n", path.c_str(),
                (unsigned long long)total, st.length);
        rc = 1;
    }
    if (!rc && !hostfiles::finish(&out, &why)) rc = host_error(why);
    if (!rc) rc = report("close", closed);
    if (rc) hostfiles::abandon(&out);
    return rc;
}

// The contents are checked against the free space before the file is touched; a file this
// call made is removed again when a later step fails.
int put_file(u32 vol, const std::string& path, const std::vector<uint8_t>& data) {
    if (is_root(path)) return report(path.c_str(), kFfsErrIsDir);
    FfsStat st{};
    bool existed = ffs_stat(vol, path.c_str(), &st) == 0;
    if (existed && (st.mode & 1)) return report(path.c_str(), kFfsErrIsDir);
    u64 total, free, used;
    if (int rc = report("df", ffs_space(vol, &total, &free, &used))) return rc;
    if (data.size() > free + (existed ? st.length : 0)) return report(path.c_str(), kFfsErrNoSpace);
    FfsFile* f = ffs_open(vol, path.c_str(), "w");
    if (is_error_ptr(f)) return report(path.c_str(), ptr_word(f));
    int rc = 0;
    for (size_t done = 0; !rc && done < data.size();) {
        u32 n = u32(data.size() - done > 65536 ? 65536 : data.size() - done);
        u32 r = ffs_write(data.data() + done, 1, n, f);
        if (is_error(r)) rc = report(path.c_str(), r);
        done += n;
    }
    ErrorCode closed = ffs_close(f);
    if (!rc) rc = report(path.c_str(), closed);
    if (rc && !existed) ffs_delete(vol, path.c_str());
    return rc;
}

std::string child(const std::string& dir, const std::string& name) {
    return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

int get_tree(u32 vol, const std::string& path, const std::string& dir) {
    FfsDirList* d = ffs_opendir(vol, path.c_str());
    if (is_error_ptr(d)) return report(path.c_str(), ptr_word(d));
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        ffs_closedir(d);
        return host_error("cannot make the directory " + dir + ": " + strerror(errno));
    }
    char name[260];
    std::vector<std::string> names;
    while (ffs_readdir(name, sizeof name, d) >= 0)
        names.push_back(name);
    ffs_closedir(d);
    for (const std::string& n : names) {
        std::string from = child(path, n), to = child(dir, n);
        FfsStat st{};
        if (ErrorCode e = ffs_stat(vol, from.c_str(), &st)) return report(from.c_str(), e);
        if (int rc = st.mode & 1 ? get_tree(vol, from, to) : get_file(vol, from, to.c_str()))
            return rc;
    }
    return 0;
}

int put_tree(u32 vol, const std::string& path, const std::string& dir) {
    if (!is_root(path)) {
        FfsStat st{};
        if (ffs_stat(vol, path.c_str(), &st) != 0) {
            if (int rc = report(path.c_str(), ffs_mkdir(vol, path.c_str()))) return rc;
        } else if (!(st.mode & 1)) {
            return host_error(path + ": not a directory");
        }
    }
    DIR* d = opendir(dir.c_str());
    if (!d) return host_error("cannot read the directory " + dir + ": " + strerror(errno));
    std::vector<std::string> names;
    errno = 0;
    while (dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
    int err = errno;
    closedir(d);
    if (err) return host_error("cannot read the directory " + dir + ": " + strerror(err));
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        std::string from = child(dir, n), to = child(path, n);
        struct stat st;
        if (stat(from.c_str(), &st) != 0)
            return host_error("cannot read " + from + ": " + strerror(errno));
        int rc;
        if (S_ISDIR(st.st_mode)) {
            rc = put_tree(vol, to, from);
        } else if (S_ISREG(st.st_mode)) {
            std::vector<uint8_t> data;
            rc = read_host(from.c_str(), &data) ? put_file(vol, to, data) : 1;
        } else {
            rc = host_error(from + ": neither a regular file nor a directory");
        }
        if (rc) return rc;
    }
    return 0;
}

// The format of what these tools write, beyond the board's layout that the stamp spells out:
// raise it when the volumes' or the NV sector's records change, or what a new image holds (3:
// the loader volume holds the loader), so that an image made before no longer counts as one of
// this format.
constexpr u32 kImageFormat = 3;

int cmd_stamp() {
    if (g_args.size() > 3) return usage(2);
    struct stat st;
    if (stat(g_args[1].c_str(), &st) != 0)
        return host_error("cannot open the image " + g_args[1] + ": " + strerror(errno));
    char line[256];
    const FfsBoardVolume& v0 = ffs_board_volumes[0];
    const FfsBoardVolume& v1 = ffs_board_volumes[1];
    snprintf(line, sizeof line,
             "nand format %u bytes %llu block %u partitions 0x%x 0x%x 0x%x volumes %u-%u %u-%u "
             "clusters %u %u nv 0x%x\n",
             kImageFormat, (unsigned long long)st.st_size, kMdocBlock, kMdocPart0, kMdocPart1,
             kMdocPart2, v0.start, v0.end, v1.start, v1.end, v0.cluster_size, v1.cluster_size,
             nv_cfg_address());
    hostfiles::Output out;
    std::string why;
    if (!hostfiles::open_output(g_args.size() > 2 ? g_args[2].c_str() : nullptr, &out, &why) ||
        !hostfiles::write_all(&out, line, strlen(line), &why) || !hostfiles::finish(&out, &why)) {
        hostfiles::abandon(&out);
        return host_error(why);
    }
    return 0;
}

// The kernel volume as the updater leaves it: the pages from sector 0, zeros up to the
// directory's place, the directory, zero-padded to whole sectors.
constexpr u32 kKernelDirectoryAt = DOC_KERNEL_DIRECTORY;

int cmd_kernel() {
    if (g_args.size() > 3) return usage(2);
    const u32 volume = DOC_PART_SIZE[1];
    std::vector<uint8_t> v(volume);
    int fd = open(g_args[1].c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t got = fd >= 0 ? pread(fd, v.data(), volume, kMdocPart1) : -1;
    if (fd >= 0) close(fd);
    if (got != ssize_t(volume)) return host_error("kernel: the image is shorter than the kernel volume");
    u32 n;
    memcpy(&n, v.data() + kKernelDirectoryAt, 4);
    u64 dir = u64(n) * 4 + 24;
    if (kKernelDirectoryAt + dir > volume)
        return host_error("kernel: no kernel directory in the volume (its count is " +
                          std::to_string(n) + ")");
    u32 end = kKernelDirectoryAt;
    while (end > 0 && v[end - 1] == 0)
        end--;
    std::vector<uint8_t> file(v.begin() + kKernelDirectoryAt, v.begin() + kKernelDirectoryAt + dir);
    file.insert(file.end(), v.begin(), v.begin() + end);
    hostfiles::Output out;
    std::string why;
    fflush(out_stream());
    if (!hostfiles::open_output(g_args.size() > 2 ? g_args[2].c_str() : nullptr, &out, &why) ||
        !hostfiles::write_all(&out, file.data(), file.size(), &why) ||
        !hostfiles::finish(&out, &why)) {
        hostfiles::abandon(&out);
        return host_error(why);
    }
    return 0;
}

bool read_layout(int fd, DocLayout* l) {
    if (pread(fd, l, sizeof *l, DOC_LAYOUT_AT) != ssize_t(sizeof *l)) return false;
    return l->magic == DOC_LAYOUT_MAGIC && l->binaryCount == 1 && l->volumeCount == DOC_PARTITIONS;
}

std::string name4(const char* n) {
    std::string s(n, 4);
    for (char& c : s)
        if (c < 0x20 || c > 0x7E) c = '?';
    return s;
}

u32 fletcher32(const u8* p, u32 n) {
    u32 a = 0xFFFF, b = 0xFFFF;
    for (u32 i = 0; i < n; i++) {
        a = (a + p[i]) % 65535;
        b = (b + a) % 65535;
    }
    return b << 16 | a;
}

int cmd_layout() {
    if (g_args.size() != 2) return usage(2);
    int fd = open(g_args[1].c_str(), O_RDONLY | O_CLOEXEC);
    DocLayout l;
    bool ok = fd >= 0 && read_layout(fd, &l);
    std::string ipl = "ipl none\n";
    for (int i = 0; ok && i < 2; i++) {
        static u8 b[DOC_IPL_SIZE + DOC_SECTOR_SIZE];
        DocIplTrailer t;
        if (pread(fd, b, sizeof b, DOC_IPL_SLOT[i]) != ssize_t(sizeof b)) continue;
        memcpy(&t, b + DOC_IPL_SIZE, sizeof t);
        if (t.magic == DOC_IPL_MAGIC && t.length <= DOC_IPL_SIZE && t.check == fletcher32(b, t.length))
            ipl = "ipl place " + std::to_string(i) + " sequence " + std::to_string(t.sequence) +
                  " bytes " + std::to_string(t.length) + "\n";
    }
    if (fd >= 0) close(fd);
    if (!ok) return host_error("layout: no layout record in " + g_args[1] + " (not formatted)");
    const DocBinaryRecord& b = l.binary[0];
    fprintf(out_stream(), "binary %s start 0x%x size 0x%x flags 0x%x\n", name4(b.signature).c_str(),
            b.start, b.length, b.flags);
    for (u32 i = 0; i < DOC_PARTITIONS; i++) {
        const DocVolumeRecord& v = l.volume[i];
        fprintf(out_stream(), "volume %u %s start 0x%x size 0x%x spare %u flags 0x%x\n", i,
                name4(v.id).c_str(), v.start, v.length, v.spareUnits, v.flags);
    }
    fputs(ipl.c_str(), out_stream());
    return 0;
}

int cmd_part() {
    if (g_args.size() != 3 && g_args.size() != 4) return usage(2);
    int fd = open(g_args[1].c_str(), O_RDONLY | O_CLOEXEC);
    DocLayout l;
    if (fd < 0 || !read_layout(fd, &l)) {
        if (fd >= 0) close(fd);
        return host_error("part: no layout record in " + g_args[1] + " (not formatted)");
    }
    u32 start = 0, length = 0;
    bool found = false;
    if (name4(l.binary[0].signature) == g_args[2]) {
        start = l.binary[0].start;
        length = l.binary[0].length;
        found = true;
    }
    for (u32 i = 0; !found && i < DOC_PARTITIONS; i++)
        if (name4(l.volume[i].id) == g_args[2]) {
            start = l.volume[i].start;
            length = l.volume[i].length;
            found = true;
        }
    if (!found) {
        close(fd);
        return host_error("part: no partition named '" + g_args[2] + "'");
    }
    std::vector<uint8_t> bytes(length);
    ssize_t got = pread(fd, bytes.data(), length, start);
    close(fd);
    if (got != ssize_t(length)) return host_error("part: the image is shorter than " + g_args[2]);
    hostfiles::Output out;
    std::string why;
    fflush(out_stream());
    if (!hostfiles::open_output(g_args.size() > 3 ? g_args[3].c_str() : nullptr, &out, &why) ||
        !hostfiles::write_all(&out, bytes.data(), bytes.size(), &why) ||
        !hostfiles::finish(&out, &why)) {
        hostfiles::abandon(&out);
        return host_error(why);
    }
    return 0;
}

int cmd_loader() {
    if (g_args.size() != 3) return usage(2);
    std::vector<uint8_t> file;
    std::string why;
    if (!hostfiles::read_all(g_args[2].c_str(), &file, &why)) return host_error(why);
    int fd = open(g_args[1].c_str(), O_RDWR | O_CLOEXEC);
    DocLayout l;
    if (fd < 0 || !read_layout(fd, &l) || name4(l.volume[0].id) != "lodr") {
        if (fd >= 0) close(fd);
        return host_error("loader: no loader volume in " + g_args[1] + " (not formatted)");
    }
    const u32 length = l.volume[0].length;
    if (file.size() > length) {
        close(fd);
        return host_error("loader: " + g_args[2] + " has " + std::to_string(file.size()) +
                          " bytes, more than the loader volume's " + std::to_string(length));
    }
    file.resize(length, 0xFF);
    bool ok = pwrite(fd, file.data(), length, l.volume[0].start) == ssize_t(length);
    ok = close(fd) == 0 && ok;
    return ok ? 0 : host_error("loader: cannot write " + g_args[1] + ": " + strerror(errno));
}

int run() {
    const std::string& cmd = g_args[0];
    if (cmd == "loader") return cmd_loader();
    if (cmd == "mkfs") return cmd_mkfs();
    if (cmd == "layout") return cmd_layout();
    if (cmd == "part") return cmd_part();
    if (cmd == "kernel") return cmd_kernel();
    mount_tffs_volumes();
    if (cmd == "stamp") return cmd_stamp();
    bool recursive = false;
    std::vector<std::string> a = g_args;
    if (a.size() > 1 && (((cmd == "ls" || cmd == "get" || cmd == "put") && a[1] == "-R") ||
                         (cmd == "rm" && a[1] == "-r"))) {
        recursive = true;
        a.erase(a.begin() + 1);
    }
    if (a.size() < 3) return usage(2);
    u32 vol;
    if (!parse_vol(a[2], &vol)) return 2;
    ErrorCode e = ffs_mount_volume(vol, 0);
    if (cmd == "format") {
        if (e && e != kFfsErrFormat) return report("mount", e);
        return report("format", ffs_format(vol));
    }
    if (e) return report("mount", e);
    if (ffs_volume_readonly(vol))
        fprintf(err_stream(), "nandimg: volume %u is damaged: mounted read-only\n", vol);
    std::string path = a.size() > 3 ? a[3] : "/";
    if (cmd == "ls") return list_dir(vol, path, recursive);
    if (cmd == "df") {
        u64 t, f, u;
        if (int rc = report("df", ffs_space(vol, &t, &f, &u))) return rc;
        fprintf(out_stream(), "%llu %llu %llu\n", (unsigned long long)t, (unsigned long long)f,
                (unsigned long long)u);
        return 0;
    }
    if (a.size() < 4) return usage(2);
    if (cmd == "get" && recursive) {
        if (a.size() != 5) return usage(2);
        return get_tree(vol, path, a[4]);
    }
    if (cmd == "put" && recursive) {
        if (a.size() != 5) return usage(2);
        return put_tree(vol, path, a[4]);
    }
    if (cmd == "get") return get_file(vol, path, a.size() > 4 ? a[4].c_str() : nullptr);
    if (cmd == "put") {
        std::vector<uint8_t> data;
        if (!read_host(a.size() > 4 ? a[4].c_str() : nullptr, &data)) return 1;
        return put_file(vol, path, data);
    }
    if (cmd == "rm") {
        if (is_root(path)) return host_error("rm: will not remove the root directory");
        if (recursive) return report(path.c_str(), ffs_rmdir_tree(vol, path.c_str()));
        FfsStat st{};
        if (ErrorCode e = ffs_stat(vol, path.c_str(), &st)) return report(path.c_str(), e);
        if (!(st.mode & 1)) return report(path.c_str(), ffs_delete(vol, path.c_str()));
        if (ffs_count(vol, path.c_str()) != 0)
            return host_error(path + ": directory not empty (rm -r removes it with everything "
                                     "below it)");
        return report(path.c_str(), ffs_rmdir(vol, path.c_str()));
    }
    if (cmd == "mkdir") return report("mkdir", ffs_mkdir(vol, path.c_str()));
    if (cmd == "mv") {
        if (a.size() < 5) return usage(2);
        return report("mv", ffs_rename(vol, path.c_str(), a[4].c_str()));
    }
    return usage(2);
}

void body(void*) {
    memory_boot(sim::kSdramBase, sim::sdram_size());
    osEventInit();
    nv_cfg_none();
    ffs_volumes_init();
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
        else
            return usage(2);
    }
    for (; i < argc; i++)
        g_args.push_back(argv[i]);
    if (g_args.size() < 2) return usage(2);
    const std::string& c = g_args[0];
    size_t img = ((c == "ls" || c == "get" || c == "put") && g_args[1] == "-R") ||
                         (c == "rm" && g_args[1] == "-r")
                     ? 2
                     : 1;
    if (img >= g_args.size()) return usage(2);
    if (g_args[0] == "mkfs") {
        size_t mb = 64;
        for (size_t k = 2; k < g_args.size(); k++) {
            if (g_args[k] == "--kernel")
                k++;
            else if (!parse_mb(g_args[k], &mb))
                return 2;
        }
        hostfiles::Output out;
        std::string why;
        if (!hostfiles::open_output(g_args[1].c_str(), &out, &why)) return host_error(why);
        std::vector<uint8_t> erased(1 << 20, 0xFF);
        for (size_t m = 0; m < mb; m++)
            if (!hostfiles::write_all(&out, erased.data(), erased.size(), &why)) {
                hostfiles::abandon(&out);
                return host_error(why);
            }
        if (!hostfiles::finish(&out, &why)) {
            hostfiles::abandon(&out);
            return host_error(why);
        }
    } else {
        // The flash model stops without a reason on an image it cannot open: say it here.
        int fd = open(g_args[img].c_str(), O_RDWR | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0)
            return host_error("cannot open the image " + g_args[img] + ": " + strerror(errno));
        close(fd);
        if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode))
            return host_error("cannot open the image " + g_args[img] + ": not a regular file");
    }
    sim::Options o;
    o.nand_image = g_args[img].c_str();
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
