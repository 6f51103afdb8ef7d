// browse bookmark: a script of bookmark store operations on the files of one folder (the
// suite's "/sys"), one answer line each: "result CODE [ID]" for a change, "item ID PARENT
// POSITION FLAGS TITLE URL" for each item read ("-" for an empty URL; FLAGS as stored: 1
// locked, 2 folder, 4 the third kind), "hotkey KEY ID TITLE" or "hotkey KEY unassigned".
// With --fail-after-writes K the K-th write of the file layer is its last one and the tool
// stops there (status 3), as a handset that loses power would.
#include "tools/browse/browse_sys_folder.h"
#include "tools/browse/browse_verbs.h"
#include "tools/browse/browse_words.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser/apps/bookmarks/NaBookmark.h"
#include "browser/apps/bookmarks/NaBookmarkService.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/storage/db/nq_db.h"

const char kBrowseBookmarkUsage[] =
    "usage: browse bookmark --root DIR --script FILE [--fail-after-writes K]\n"
    "  add PARENT TITLE URL | folder PARENT TITLE | move ID PARENT INDEX | delete ID [force]\n"
    "  lock ID | get REF | list PARENT | hotkey KEY ID|- | hotkeys\n";

namespace {

bool number(const std::string& s, uint32_t* out) {
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    *out = uint32_t(strtoul(s.c_str(), nullptr, 10));
    return true;
}

void print_item(const NaBookmarkItem& item) {
    int32_t flags = (item.isLocked() ? 1 : 0) | (item.isFolder() ? 2 : 0) |
                    (item.getType() == NaBookmarkItem::kType_Other ? 4 : 0);
    printf("item %u %u %u %d %s %s\n", item.getId(), item.getParentId(), item.getPosition(),
           flags, item.getTitle().text(), item.getUrl().isEmpty() ? "-" : item.getUrl().text());
}

class BookmarkScript {
  public:
    // False when the line is no operation.
    bool Run(const std::vector<std::string>& w) {
        uint32_t a = 0, b = 0, c = 0;
        if (w[0] == "add" && w.size() == 4 && number(w[1], &a)) return Add(a, w[2], w[3], 0);
        if (w[0] == "folder" && w.size() == 3 && number(w[1], &a)) return Add(a, w[2], "", 1);
        if (w[0] == "move" && w.size() == 4 && number(w[1], &a) && number(w[2], &b) &&
            number(w[3], &c)) {
            NaBookmarkItem item;
            int32_t r = fStore.getItem(a, &item);
            if (r == 0) r = fStore.moveItem(&item, int32_t(c), b);
            printf("result %d\n", r);
            return true;
        }
        if (w[0] == "delete" && (w.size() == 2 || (w.size() == 3 && w[2] == "force")) &&
            number(w[1], &a)) {
            NaBookmarkItem item;
            int32_t r = fStore.getItem(a, &item);
            if (r == 0) r = fStore.deleteItem(&item, w.size() == 3);
            printf("result %d\n", r);
            return true;
        }
        if (w[0] == "lock" && w.size() == 2 && number(w[1], &a)) {
            NaBookmarkItem item;
            int32_t r = fStore.getItem(a, &item);
            if (r == 0) {
                item.setLocked(true);
                r = fStore.updateItem(&item);
            }
            printf("result %d\n", r);
            return true;
        }
        if (w[0] == "get" && (w.size() == 1 || w.size() == 2)) {
            NaBookmarkItem item;
            int32_t r = fStore.getItemByRef(w.size() == 2 ? w[1].c_str() : "", &item);
            if (r == 0) print_item(item);
            printf("result %d\n", r);
            return true;
        }
        if (w[0] == "list" && w.size() == 2 && number(w[1], &a)) {
            NaBookmarkItem folder;
            int32_t r = fStore.getItem(a, &folder);
            for (int32_t i = 0; r == 0; i++) {
                NaBookmarkItem child;
                if (fStore.getChild(&folder, i, &child) != 0) break;
                print_item(child);
            }
            printf("result %d\n", r);
            return true;
        }
        if (w[0] == "hotkey" && w.size() == 3 && w[1].size() == 1 &&
            NaBookmarkHotkeys::IndexOfDigit(w[1][0]) >= 0 && (w[2] == "-" || number(w[2], &a))) {
            NaBookmarkHotkeys keys;
            fStore.getHotkeys(&keys);
            keys.set(NaBookmarkHotkeys::IndexOfDigit(w[1][0]),
                     w[2] == "-" ? NaBookmarkItem::kNoID : a);
            printf("result %d\n", fStore.setHotkeys(&keys));
            return true;
        }
        if (w[0] == "hotkeys" && w.size() == 1) {
            NaBookmarkHotkeys keys;
            fStore.getHotkeys(&keys);
            for (int32_t i = 0; i < NaBookmarkHotkeys::kMaxHotkeys; i++) {
                char key = i == 9 ? '0' : char('1' + i);
                NaBookmarkItem item;
                uint32_t id = keys.get(i);
                NqString url; // none for a folder or an item that is gone
                if (NaBookmarkService::HotkeyUrl(&fStore, i, &url) &&
                    fStore.getItem(id, &item) == 0)
                    printf("hotkey %c %u %s\n", key, id, item.getTitle().text());
                else
                    printf("hotkey %c unassigned\n", key);
            }
            return true;
        }
        return false;
    }

  private:
    bool Add(uint32_t parent, const std::string& title, const std::string& url, int32_t type) {
        NaBookmarkItem item;
        item.setParentId(parent);
        item.setType(type);
        fStore.setTitle(&item, title.c_str());
        item.setUrl(url.c_str());
        int32_t r = fStore.addItem(&item);
        if (r == 0)
            printf("result 0 %u\n", item.getId());
        else
            printf("result %d\n", r);
        return true;
    }

    NaBookmarkDbStore fStore;
};

// One line under a try frame: 0, 1 when it is no operation, 3 when the writes were cut.
int run_line(BookmarkScript* s, const std::vector<std::string>& w) {
    volatile int rc = 0;
    NQ_TRY(frame) {
        if (!s->Run(w)) rc = 1;
    }
    NQ_CATCH(frame) {
        rc = NqFsHostCut() ? 3 : 2;
    }
    NQ_END_TRY
    return rc;
}

} // namespace

int browse_bookmark(int argc, char** argv) {
    const char* root = nullptr;
    const char* script = nullptr;
    uint32_t writes = 0;
    bool cut = false;
    for (int i = 2; i < argc; i++) {
        if (!strcmp(argv[i], "--script") && i + 1 < argc) {
            script = argv[++i];
        } else if (!strcmp(argv[i], "--root") && i + 1 < argc) {
            root = argv[++i];
        } else if (!strcmp(argv[i], "--fail-after-writes") && i + 1 < argc) {
            if (!number(argv[++i], &writes) || writes < 1) {
                fputs("browse: --fail-after-writes takes a count from 1\n", stderr);
                return 2;
            }
            cut = true;
        } else {
            fputs(kBrowseBookmarkUsage, stderr);
            return 2;
        }
    }
    if (!root || !script) {
        fputs(kBrowseBookmarkUsage, stderr);
        return 2;
    }
    std::vector<std::string> lines;
    if (!browse_read_script(script, &lines)) return 2;
    std::vector<std::string> loaded;
    if (!browse_load_sys(root, &loaded)) {
        fprintf(stderr, "browse: cannot read the files of %s\n", root);
        return 2;
    }
    NqFsHostFailAfterWrites(cut ? int32_t(writes) : -1);
    int rc = 0;
    NqInitObject::InitToLevel(NqInitObject::kDB);
    NqDB_Start();
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqConfigAdminStart();
    {
        BookmarkScript s;
        for (size_t n = 0; n < lines.size() && rc == 0; n++) {
            std::string line = lines[n];
            std::vector<std::string> w = browse_words(&line);
            if (browse_passed_over(w)) continue;
            rc = run_line(&s, w);
            while (NqEvent_DispatchOne()) {
            }
            fflush(stdout);
            if (rc == 1) fprintf(stderr, "browse: %s:%zu: not an operation: %s\n", script, n + 1,
                                 line.c_str());
            if (rc == 0 && NqFsHostCut()) rc = 3;
        }
    }
    NqConfigAdminStop();
    NqDB::CloseIdle(false);
    NqEvent_FlushSystemQueue();
    NqEvent_Stop();
    NqDB_Stop();
    NqInitObject::TerminateToLevel(NqInitObject::kMemoryManager);
    if (rc != 3 && NqFsHostCut()) rc = 3;
    NqFsHostFailAfterWrites(-1);
    if (!browse_save_sys(root, loaded)) {
        fprintf(stderr, "browse: cannot write the files of %s\n", root);
        return 2;
    }
    return rc;
}
