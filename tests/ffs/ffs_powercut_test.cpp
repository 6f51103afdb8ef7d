// Power cuts after every page write (and at a stride, in the middle of one) of a workload that
// creates, rewrites, appends, renames, deletes and makes directories and passes through a
// full-image commit: after each cut the volume mounts writable without a format, shows every
// file wholly as it was before or after the operation in flight, holds no lost or cross-linked
// cluster, and takes the next write and remount.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/ffs/ffs_fixture.h"

using namespace ffstest;
using sim::testing::run_kernel;

namespace {

// Physical units of volume 0 that the setup and workload can reach: the lowest ones (allocation
// takes the lowest free units) and the last, the first spare. Each trial restores them, and the
// run checks that no other unit was touched.
constexpr u32 kLowUnits = 16, kSpareUnit = 505;
bool reachable(u32 unit) {
    return unit < kLowUnits || unit == kSpareUnit;
}

enum class Kind { Put, Append, Rename, Delete, Mkdir, Rmdir };

struct Op {
    Kind kind;
    std::string path, to, data;
};

struct Model {
    std::map<std::string, std::string> files;
    std::set<std::string> dirs;

    void apply(const Op& op) {
        switch (op.kind) {
        case Kind::Put:
            files[op.path] = op.data;
            break;
        case Kind::Append:
            files[op.path] += op.data;
            break;
        case Kind::Rename: {
            // Everything at or below the old path moves.
            auto moved = [&](const std::string& p) {
                return p == op.path || p.compare(0, op.path.size() + 1, op.path + "/") == 0;
            };
            std::map<std::string, std::string> f;
            std::set<std::string> d;
            for (auto& [p, data] : files)
                f[moved(p) ? op.to + p.substr(op.path.size()) : p] = data;
            for (auto& p : dirs)
                d.insert(moved(p) ? op.to + p.substr(op.path.size()) : p);
            files = f;
            dirs = d;
            break;
        }
        case Kind::Delete:
            files.erase(op.path);
            break;
        case Kind::Mkdir:
            dirs.insert(op.path);
            break;
        case Kind::Rmdir:
            dirs.erase(op.path);
            break;
        }
    }
};

std::vector<Op> workload() {
    std::vector<Op> ops;
    auto put = [&](const std::string& p, size_t n, unsigned seed) {
        ops.push_back({Kind::Put, p, "", pattern(n, seed)});
    };
    ops.push_back({Kind::Mkdir, "/d", "", ""});
    put("/d/a", 100, 1);
    put("/d/b", 9000, 2); // three clusters
    put("/c", 1, 3);
    ops.push_back({Kind::Append, "/d/a", "", pattern(4100, 4)}); // across a cluster end
    ops.push_back({Kind::Rename, "/d/b", "/d/b2", ""});
    ops.push_back({Kind::Mkdir, "/e", "", ""});
    put("/e/long file name that takes continuation slots", 5000, 5);
    ops.push_back({Kind::Delete, "/c", "", ""});
    put("/d/a", 20, 6); // a rewrite
    ops.push_back({Kind::Rename, "/e", "/e2", ""});
    ops.push_back({Kind::Append, "/d/b2", "", pattern(300, 7)});
    ops.push_back({Kind::Mkdir, "/f", "", ""});
    ops.push_back({Kind::Rmdir, "/f", "", ""});
    put("/g", 4096, 8);
    ops.push_back({Kind::Delete, "/d/b2", "", ""});
    return ops;
}

ErrorCode run_op(const Op& op) {
    switch (op.kind) {
    case Kind::Put:
        return put(0, op.path.c_str(), op.data);
    case Kind::Append:
        return put(0, op.path.c_str(), op.data, "a");
    case Kind::Rename:
        return ffs_rename(0, op.path.c_str(), op.to.c_str());
    case Kind::Delete:
        return ffs_delete(0, op.path.c_str());
    case Kind::Mkdir:
        return ffs_mkdir(0, op.path.c_str());
    case Kind::Rmdir:
        return ffs_rmdir(0, op.path.c_str());
    }
    return kFfsErrGeneric;
}

// The files and directories on the volume, as a model.
void read_volume(const std::string& path, Model* m) {
    FfsDirList* d = ffs_opendir(0, path.c_str());
    if (is_error_ptr(d)) sim::testing::fail("opendir %s: 0x%08x", path.c_str(), ptr_word(d));
    char name[300];
    std::vector<std::string> sub;
    while (ffs_readdir(name, sizeof name, d) >= 0) {
        std::string full = (path == "/" ? "" : path) + "/" + name;
        FfsStat st{};
        if (ErrorCode e = ffs_stat(0, full.c_str(), &st))
            sim::testing::fail("stat %s: 0x%08x", full.c_str(), e);
        if (st.mode & 1) {
            m->dirs.insert(full);
            sub.push_back(full);
        } else {
            m->files[full] = get(0, full.c_str());
        }
    }
    ffs_closedir(d);
    for (auto& s : sub)
        read_volume(s, m);
}

// Every committed chain belongs to exactly one file, has the clusters its length needs, and no
// cluster is in two chains or in none.
void check_clusters() {
    FfsVolumeState* v;
    KCHECK(ffs_volume_get(0, &v) == 0);
    std::vector<u8> seen(v->C, 0);
    for (u32 i = 1; i < v->ndir; i++) {
        const FfsDirEntry& e = v->dir[i];
        if (!(e.flags & kEntInUse) || (e.flags & kEntDir) || e.parent >= v->ndir) continue;
        u32 need = (e.length + v->csize - 1) / v->csize, n = 0;
        for (u16 c = e.first; c != kChainEnd; c = v->committed[c], n++) {
            if (c >= v->C || n > need) sim::testing::fail("entry %u: chain runs on at %u", i, c);
            if (seen[c]++) sim::testing::fail("cluster %u is in two chains", c);
        }
        if (n != need) sim::testing::fail("entry %u: %u clusters for %u bytes", i, n, e.length);
    }
    for (u32 c = 0; c < v->C; c++) {
        u16 x = v->committed[c];
        if ((x < v->C || x == kChainEnd) && !seen[c])
            sim::testing::fail("cluster %u is in a chain of no file", c);
    }
}

struct Saved {
    std::vector<std::vector<u8>> units;
};

void restore(const std::string& img, const Saved& s) {
    for (u32 u = 0; u < kLowUnits; u++)
        write_unit(img, u, s.units[u]);
    write_unit(img, kSpareUnit, s.units[kLowUnits]);
}

struct PageLog {
    std::vector<u64> offsets;
    std::vector<u8> bytes;
    static void record(uint64_t offset, const uint8_t* page, void* self) {
        auto* log = static_cast<PageLog*>(self);
        log->offsets.push_back(offset);
        log->bytes.insert(log->bytes.end(), page, page + 512);
    }
};

// After a cut in operation `done`: the volume mounts writable and is wholly as before or after
// it, its clusters are sound, and it takes the next write and remount.
void check_after_cut(long cut, size_t done, const Model& before, const Model& after,
                     const std::vector<Op>& ops) {
    ErrorCode e = remount(0);
    if (e) sim::testing::fail("cut %ld: mount 0x%08x", cut, e);
    if (ffs_volume_readonly(0)) sim::testing::fail("cut %ld: read-only", cut);
    Model got;
    read_volume("/", &got);
    bool old_state = got.files == before.files && got.dirs == before.dirs;
    bool new_state = got.files == after.files && got.dirs == after.dirs;
    if (!old_state && !new_state)
        sim::testing::fail("cut %ld in operation %zu (%s): neither state", cut, done,
                           ops[done].path.c_str());
    check_clusters();
    KCHECK(put(0, "/after", pattern(5000, u32(cut))) == 0);
    KCHECK(remount(0) == 0 && get(0, "/after") == pattern(5000, u32(cut)));
    check_clusters();
}

TEST(FfsPowerCut, EveryCutLeavesAWholeConsistentVolume) {
    ScratchImage img;
    auto r = run_kernel(
        [&] {
            // The units in reach start erased, as new flash is.
            for (u32 u = 0; u < 506; u++)
                if (reachable(u)) write_unit(img.path, u, std::vector<u8>(kUnitBytes, 0xFF));
            attach(img.path);
            format_volume(0);
            // Small commits first, until the journal has room for only the first few
            // operations: the workload then goes through a full-image commit.
            FfsVolumeState* v;
            KCHECK(ffs_volume_get(0, &v) == 0);
            for (u32 attr = 0; v->jremain > 12 * 512; attr++)
                KCHECK(ffs_setattr(0, "/", 0xFFFFFFFFu, &attr) == 0);
            ffs_volumes_reset();
            Saved saved;
            for (u32 u = 0; u < kLowUnits; u++)
                saved.units.push_back(read_unit(img.path, u));
            saved.units.push_back(read_unit(img.path, kSpareUnit));
            const std::vector<Op> ops = workload();

            // The whole workload once, with every page it writes recorded: the image after a
            // cut behind page k is the saved one with the first k pages written.
            KCHECK(ffs_mount_volume(0, 0) == 0);
            KCHECK(ffs_volume_get(0, &v) == 0);
            u32 gen = image_words(v)[1];
            PageLog log;
            std::vector<size_t> op_end;
            std::vector<Model> states(1);
            sim::doc_record_writes(PageLog::record, &log);
            for (const Op& op : ops) {
                if (ErrorCode e = run_op(op)) sim::testing::fail("%s: 0x%08x", op.path.c_str(), e);
                op_end.push_back(log.offsets.size());
                states.push_back(states.back());
                states.back().apply(op);
            }
            sim::doc_record_writes(nullptr, nullptr);
            long total = long(log.offsets.size());
            KCHECK(ffs_volume_get(0, &v) == 0);
            KCHECK(image_words(v)[1] > gen);
            Model end;
            read_volume("/", &end);
            KCHECK(end.files == states.back().files && end.dirs == states.back().dirs);

            // A page that leaves the flash as it was (an erased page erased again) makes the
            // next cut's image the same as this one's: that image is checked once.
            std::vector<bool> changes(static_cast<size_t>(total));
            std::vector<u8> prior(log.bytes.size()); // each page's bytes before it was written
            {
                Saved shadow = saved;
                for (size_t k = 0; k < size_t(total); k++) {
                    u64 unit = log.offsets[k] / kUnitBytes - kVol0FirstUnit;
                    KCHECK(reachable(u32(unit)));
                    auto& b = shadow.units[unit == kSpareUnit ? kLowUnits : unit];
                    u8* at = b.data() + log.offsets[k] % kUnitBytes;
                    changes[k] = memcmp(at, &log.bytes[k * 512], 512) != 0;
                    memcpy(&prior[k * 512], at, 512);
                    memcpy(at, &log.bytes[k * 512], 512);
                }
            }
            int fd = open(img.path.c_str(), O_RDWR);
            KCHECK(fd >= 0);
            size_t op = 0;
            long checked = 0;
            for (long cut = 0; cut < total; cut++) {
                while (op_end[op] <= size_t(cut))
                    op++;
                if (cut > 0 && !changes[size_t(cut - 1)]) continue;
                checked++;
                restore(img.path, saved);
                for (long k = 0; k < cut; k++)
                    KCHECK(pwrite(fd, &log.bytes[size_t(k) * 512], 512, off_t(log.offsets[size_t(k)])) ==
                           512);
                check_after_cut(cut, op, states[op], states[op + 1], ops);
                // Every fourth cut again with the page in flight torn: its first half written,
                // the rest as it was.
                if (cut % 4 || !changes[size_t(cut)]) continue;
                checked++;
                restore(img.path, saved);
                for (long k = 0; k < cut; k++)
                    KCHECK(pwrite(fd, &log.bytes[size_t(k) * 512], 512, off_t(log.offsets[size_t(k)])) ==
                           512);
                u8 torn[512];
                memcpy(torn, &log.bytes[size_t(cut) * 512], 256);
                memcpy(torn + 256, &prior[size_t(cut) * 512 + 256], 256);
                KCHECK(pwrite(fd, torn, 512, off_t(log.offsets[size_t(cut)])) == 512);
                check_after_cut(cut, op, states[op], states[op + 1], ops);
            }
            close(fd);
            // The same cuts as the running system meets them (its writes failing from there on),
            // at a stride through the workload.
            for (long cut = 0; cut < total; cut += total / 8 + 1) {
                restore(img.path, saved);
                ffs_volumes_reset();
                KCHECK(ffs_mount_volume(0, 0) == 0);
                size_t done = 0;
                sim::doc_power_cut_after(cut);
                while (done < ops.size() && run_op(ops[done]) == 0)
                    done++;
                sim::doc_power_cut_after(-1);
                if (done == ops.size()) sim::testing::fail("cut %ld: no write failed", cut);
                check_after_cut(cut, done, states[done], states[done + 1], ops);
            }
            sim::testing::out("%ld cuts, %ld images\n", total, checked);
            // Nothing beyond the restored units was ever touched.
            for (u32 u = 0; u < 506; u++) {
                if (reachable(u)) continue;
                auto b = read_unit(img.path, u);
                for (u8 x : b)
                    if (x != 0xFF) sim::testing::fail("unit %u was written", u);
            }
            return 0;
        },
        {true, 300});
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    size_t at = r.output.find(" cuts, ");
    if (at != std::string::npos) printf("%s", r.output.substr(r.output.rfind('\n', at) + 1).c_str());
}

} // namespace
