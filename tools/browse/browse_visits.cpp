// What browse page and browse app keep under --root DIR: the pages visited go to the history
// ("browserHistory"), a page saved with --save NAME to the saved pages ("NqSSDB" and the
// engine's stored copy); browse app history: and snapshot: show those folders, and a saved
// page's row URL (snapshot:#ID) lays the stored copy out offline.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/apps/bookmarks/NaBookmarkDataSource.h"
#include "browser/apps/history/NaHistoryDataSource.h"
#include "browser/apps/snapshot/NaSnapshot.h"
#include "browser/apps/snapshot/NaSnapshotDataSource.h"
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/storage/db/nq_db.h"
#include "tools/browse/browse_snapshot.h"
#include "tools/browse/browse_sys_folder.h"
#include "tools/browse/browse_verbs.h"
#include "tools/uidemo/ui_harness.h"

namespace {

// The page's title: a card's title attribute or the text of <title>.
std::string title_of(const std::string& body) {
    size_t t = body.find("<title>");
    if (t != std::string::npos) {
        size_t end = body.find("</title>", t);
        if (end != std::string::npos) return body.substr(t + 7, end - t - 7);
    }
    size_t card = body.find("<card");
    size_t attr = card == std::string::npos ? card : body.find("title=\"", card);
    if (attr != std::string::npos) {
        size_t end = body.find('"', attr + 7);
        if (end != std::string::npos) return body.substr(attr + 7, end - attr - 7);
    }
    return "";
}

bool is_folder(const char* root) {
    struct stat st;
    return root && stat(root, &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

bool browse_visits_open(const char* root, std::vector<std::string>* loaded) {
    if (!is_folder(root)) {
        fprintf(stderr, "browse: %s is not a folder\n", root ? root : "-");
        return false;
    }
    if (!browse_load_sys(root, loaded)) {
        fprintf(stderr, "browse: cannot read the files of %s\n", root);
        return false;
    }
    return true;
}

bool browse_visits_close(const char* root, const std::vector<std::string>& loaded) {
    NqDB::CloseIdle(false);
    if (!browse_save_sys(root, loaded)) {
        fprintf(stderr, "browse: cannot write the files of %s\n", root);
        return false;
    }
    return true;
}

bool browse_record_visit(const std::string& url, const std::string& body) {
    NaHistory* history = NaHistory::Get();
    NaHistoryRecord* record = new NaHistoryRecord();
    record->setPath(url.c_str());
    record->setName(title_of(body).c_str());
    history->queueRecord(record);
    record->Release();
    history->commit(nullptr);
    bool stored = history->queuedCount() == 0;
    history->Release();
    if (!stored) fprintf(stderr, "browse: the visit of %s was not stored\n", url.c_str());
    return stored;
}

int browse_save_page(const std::string& name, const std::string& url, const std::string& body,
                     const std::string& compiled) {
    uint32_t id = 0;
    int32_t error = kOk;
    std::string munged;
    int32_t status = browse_snapshot_store(name, url, compiled, &id, &error, &munged);
    if (error != kOk) {
        fprintf(stderr, "browse: the page cannot be saved as \"%s\": error %d\n", name.c_str(),
                error);
        return 2;
    }
    if (status != kSnapStsSaved) {
        fprintf(stderr, "browse: the page cannot be saved: status %d\n", status);
        return 2;
    }
    printf("T saved %u %s %s\n", unsigned(id), name.c_str(), title_of(body).c_str());
    return 0;
}

namespace {

int history_folder(const char* url) {
    const char* rest = url + strlen("history:");
    std::string path(rest, strcspn(rest, "?"));
    const char* query = strchr(rest, '?');
    uint32_t id = NaHistoryFolderIdOf(path.c_str(), query ? query + 1 : nullptr);
    NaHistoryDataSource* source = new NaHistoryDataSource(id);
    if (!source->init()) {
        source->Release();
        fprintf(stderr, "browse: the history cannot be opened\n");
        return 3;
    }
    printf("T title %s\n", source->getTitle().text());
    for (int32_t i = 0; i < source->getRowCount(); i++) {
        NqFolderEntry* e = source->getRow(i);
        if (!e) continue;
        printf("T row %d %s %s %s\n", i, source->rowIsFolder(i) ? "folder" : "page", e->fURL.text(),
               e->fName.text());
    }
    source->Release();
    return 0;
}

int snapshot_folder(const char* url, int16_t width) {
    const char* rest = url + strlen("snapshot:");
    if (*rest == '#') {
        char* end = nullptr;
        unsigned long id = strtoul(rest + 1, &end, 10);
        NaSnapshotItem page;
        if (!*(rest + 1) || *end || page.load(uint32_t(id)) != kOk || page.isRoot()) {
            fprintf(stderr, "browse: no saved page %s\n", rest + 1);
            return 3;
        }
        NqString munged;
        page.getMungedUrl(&munged);
        std::string bytes, base;
        if (!SnapshotIsStored(page.getID()) ||
            browse_snapshot_open(munged.text(), &bytes, &base) != 0) {
            // The engine lost the copy: the row is broken, never fetched live instead.
            fprintf(stderr, "browse: saved page %s is gone from the cache\n", rest + 1);
            return 3;
        }
        printf("T open %s\n", munged.text());
        return browse_lay_out_compiled(bytes, width, page.getUrl().text());
    }
    NaSnapshotDataSource* source = new NaSnapshotDataSource(!strcmp(rest, "?mode=delete"));
    if (!source->init()) {
        source->Release();
        fprintf(stderr, "browse: the saved pages cannot be read\n");
        return 3;
    }
    printf("T title %s\n", source->getTitle().text());
    for (int32_t i = 0; i < source->getRowCount(); i++) {
        NqFolderEntry* e = source->getRow(i);
        if (!e) continue;
        printf("T row %d %s %s %s\n", i, source->rowIsBroken(i) ? "broken" : "page", e->fURL.text(),
               e->fName.text());
    }
    source->Release();
    return 0;
}

} // namespace

// A bookmark folder ("bookmark:" the root, "bookmark:#ID[?bmmode=M]" a folder).
static int bookmark_folder(const char* url) {
    const char* ref = url + strlen("bookmark:");
    NaBookmarkDbStore store;
    NaBookmarkItem item;
    if ((*ref && *ref != '#') || store.getItemByRef(ref, &item) != 0 || !item.isFolder()) {
        fprintf(stderr, "browse: no bookmark folder %s\n", url);
        return 3;
    }
    const char* mode = strstr(ref, "bmmode=");
    auto* source = new NaBookmarkDataSource;
    if (!source->setFolder(item.getId(), mode && mode[7] == '0' ? 0 : 1)) {
        source->Release();
        return 3;
    }
    printf("T title %s\n", source->getTitle().text());
    for (int32_t i = 0; i < source->getRowCount(); i++) {
        NqFolderEntry* e = source->getRow(i);
        if (!e) continue;
        printf("T row %d %s %s %s\n", i, source->rowIsFolder(i) ? "folder" : "page", e->fURL.text(),
               e->fName.text());
    }
    source->Release();
    return 0;
}

int browse_app_folder(const char* url, const char* root, int16_t width) {
    bool history = !strncmp(url, "history:", 8);
    bool bookmarks = !strncmp(url, "bookmark:", 9);
    if (!history && !bookmarks && strncmp(url, "snapshot:", 9)) {
        fprintf(stderr, "browse: app shows bookmark:, history: and snapshot: folders, not %s\n",
                url);
        return 2;
    }
    uidemo::harness_start();
    std::vector<std::string> loaded;
    if (!browse_visits_open(root, &loaded)) {
        uidemo::harness_stop();
        return 2;
    }
    NaHistory_Start();
    NaSnapshot_Start();
    bool snapshots = !history && !bookmarks;
    if (snapshots) browse_snapshot_start(); // the saved pages' copies are in the cache
    int rc = bookmarks ? bookmark_folder(url)
             : history ? history_folder(url)
                       : snapshot_folder(url, width);
    uidemo::harness_run(50);
    if (snapshots) browse_snapshot_stop();
    NaSnapshot_Stop();
    NaHistory_Stop();
    if (!browse_visits_close(root, loaded) && rc == 0) rc = 2;
    uidemo::harness_stop();
    return rc;
}
