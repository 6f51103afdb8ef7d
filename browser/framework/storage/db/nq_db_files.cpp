// Record databases by name: deleting, sizing and compacting their files, the change type of
// change events, the data-version check at start-up and the module's start and stop.
#include <cstring>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/storage/posix/nq_category.h"

namespace {

const char kNotifyParam[] = "NqDBNotifyType";
const char kVersionFile[] = "dbdataversion";

bool ends_with(const char* text, const char* end) {
    size_t n = std::strlen(text), e = std::strlen(end);
    return n >= e && std::strcmp(text + n - e, end) == 0;
}

// The index files of a database in "/sys": names beginning with the name and a hyphen and
// ending in ".ind". Calls f(path) for each; false when "/sys" cannot be listed.
template <typename F> bool each_index_file(const char* name, F f) {
    NqFsListing* l = NqFsListFolder("/sys");
    if (!l) return false;
    size_t n = std::strlen(name);
    char path[kNqFsMaxPath];
    bool directory = false;
    while (NqFsListNext(l, path, &directory)) {
        const char* own = std::strrchr(path, '/');
        own = own ? own + 1 : path;
        if (!directory && std::strncmp(own, name, n) == 0 && own[n] == '-' && ends_with(own, ".ind"))
            f(path);
    }
    NqFsListClose(l);
    return true;
}

NqReclaimer* gReclaimer;

int32_t reclaim(int32_t, int32_t, void*) {
    NqDB::CloseIdle(true);
    return 0;
}

} // namespace

bool NqDB::Delete(const char* name) {
    char path[kNqFsMaxPath];
    if (!FilePath(name, ".db", path)) return false;
    if (NqDB* db = FindOpen(name)) {
        if (!db->fIdle) return false; // in use
        NQ_ASSERT_MSG(db->RefCount() == 1, "db->refcnt()==1");
        delete db;
    }
    each_index_file(name, [](const char* p) { NqFsDelete(p); });
    return NqFsDelete(path) == kNqFsErrOk;
}

int32_t NqDB::SizeOnDisk(const char* name) {
    char path[kNqFsMaxPath];
    if (!FilePath(name, ".db", path)) {
        NqAssertFailed("DB name bad or too long.", __FILE__, __LINE__);
        return 0;
    }
    int32_t total = 0;
    NqFsStatus st;
    if (NqFsStat(path, &st) == kNqFsErrOk) total += st.size;
    each_index_file(name, [&](const char* p) {
        NqFsStatus s;
        if (NqFsStat(p, &s) == kNqFsErrOk) total += s.size;
    });
    return total;
}

bool NqDB::Compact(const char* name) {
    char data[kNqFsMaxPath], copy[kNqFsMaxPath], master[kNqFsMaxPath];
    if (!FilePath(name, ".db", data) || !FilePath(name, ".db_", copy) ||
        !FilePath(name, "-master.ind", master) || FindOpen(name))
        return false;
    NqFsDelete(copy);
    // The copy is complete before the data file goes; an open that finds both trusts the data
    // file, one that finds only the copy gives it the data file's name.
    if (NqFsCopy(data, copy) != kNqFsErrOk) {
        NqFsDelete(copy);
        return false;
    }
    NqFsDelete(master);
    if (NqFsDelete(data) != kNqFsErrOk) return false;
    return NqFsRename(copy, data) == kNqFsErrOk;
}

void NqDB::SetNotifyType(NqEvent* event, int32_t type) {
    if (event) event->addInt(kNotifyParam, type);
}

bool NqDB::FindNotifyType(NqEvent* event, int32_t* type) {
    return event && type && event->findInt(kNotifyParam, type);
}

void NqDB_CheckDataVersion() {
    if (!NqMemoryManager_Running()) return; // a start that skipped the core's memory
    NqString path;
    if (NqCategory::GetPath("/sys", kVersionFile, &path) != 0) return;
    int32_t fd = NqFsOpen(path.text(), 0x102);
    if (fd < 0) return; // no database is touched
    uint8_t v[4] = {};
    bool same = NqFsRead(fd, v, 4) == 4 &&
                (uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16 |
                 uint32_t(v[3]) << 24) == uint32_t(kNqDBDataVersion);
    if (!same) {
        NqCategory* c = NqCategory::Create(kNqCategoryFilters[0], "/sys");
        NqString entry;
        // Deleting while listing moves the host layer's slots: collect, then delete.
        NqString doomed;
        while (c && c->nextEntry(&entry, nullptr)) {
            if (ends_with(entry.text(), ".db") || ends_with(entry.text(), ".ind")) {
                doomed.append(entry.text());
                doomed.appendAsciiChar('\n');
            }
        }
        NqCategory::Destroy(c);
        const char* p = doomed.text();
        while (*p) {
            const char* end = std::strchr(p, '\n');
            NqString one(p, int32_t(end - p));
            NqFsDelete(one.text());
            p = end + 1;
        }
        uint8_t version[4] = {uint8_t(kNqDBDataVersion), 0, 0, 0};
        NqFsSeek(fd, 0, kNqFsSeekSet);
        NqFsWrite(fd, version, 4);
    }
    NqFsClose(fd);
}

namespace {

// The data-version check when the database store level starts.
class DataVersionLevel : public NqInitObject {
  public:
    DataVersionLevel() : NqInitObject(kDBStore) {}
    void Init() override { NqDB_CheckDataVersion(); }
};
DataVersionLevel gDataVersionLevel;

} // namespace

void NqDB_Start() {
    // Leftover compaction copies: the data file is trusted while it exists.
    NqFsListing* l = NqFsListFolder("/sys");
    if (l) {
        char path[kNqFsMaxPath];
        bool directory = false;
        NqString copies;
        while (NqFsListNext(l, path, &directory))
            if (!directory && ends_with(path, ".db_")) {
                copies.append(path);
                copies.appendAsciiChar('\n');
            }
        NqFsListClose(l);
        const char* p = copies.text();
        while (*p) {
            const char* end = std::strchr(p, '\n');
            NqString copy(p, int32_t(end - p));
            NqString data(p, int32_t(end - p - 1));
            if (NqFsStat(data.text(), nullptr) == kNqFsErrOk)
                NqFsDelete(copy.text());
            else
                NqFsRename(copy.text(), data.text());
            p = end + 1;
        }
    }
    if (!gReclaimer) gReclaimer = NqMemAddReclaimer(reclaim, nullptr);
}

void NqDB_Stop() {
    if (gReclaimer) NqMemRemoveReclaimer(gReclaimer);
    gReclaimer = nullptr;
    NqDB::CloseIdle(true);
}
