// browse app cat:NAME --root DIR: the category NAME, whose folder is DIR/NAME on the host,
// shown as the file manager shows it: the host folder's files are loaded into the suite's file
// layer under /NAME, the category content lists them in batches on the harness clock until the
// listing ends ("T batch ROUND ROWS" each time the rows grew), and each row prints as
// "T row INDEX KIND NAME" after "T title TEXT" (with --sort in that order). Then the first screen
// of rows (kScreenRows) asks for its preview images as the folder view does; each one that arrives
// prints as "T preview ROW NAME RRGGBB" (the colour at the picture's centre).
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/apps/ams/NqCategoryContent.h"
#include "browser/apps/ams/NqCategoryDatasourceManager.h"
#include "browser/apps/ams/NqCategoryEntry.h"
#include "browser/apps/ams/NqCategoryPreviewProxy.h"
#include "browser/apps/ams/NqFileDataCache.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/image/NqImagePixels.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/content/nq_content_service.h"
#include "browser/framework/content/nq_data_source.h"
#include "browser/framework/event/nq_event_queue.h"
#include "tools/browse/browse_files.h"
#include "tools/browse/browse_verbs.h"
#include "tools/uidemo/ui_harness.h"

namespace {
// The host build's file layer keeps its files in memory, up to this many.
constexpr size_t kMaxFiles = 12000;
// The rows of the folder view's first screen (the 176 x 208 screen's rows of 20 pixels between
// the title and the soft keys).
constexpr int32_t kScreenRows = 8;

// The rows whose preview image arrived, in the order they came.
class PreviewWatcher : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        NqDataSourceEvent* d = NqDataSourceEvent::FromEvent(e);
        if (d && d->getCode() == NqDataSourceEvent::kChange && d->getRow() >= 0) {
            bool seen = false;
            for (int32_t r : rows)
                seen = seen || r == d->getRow();
            if (!seen) rows.push_back(d->getRow());
        }
        return true;
    }
    std::vector<int32_t> rows;
};

// Runs the harness clock and the system queue until nothing more happens (bounded).
void run_events(int32_t rounds, int32_t ms) {
    for (int32_t round = 0; round < rounds; round++) {
        uidemo::harness_run(ms);
        int32_t n = 0;
        while (NqEvent_DispatchOne() && n < 100000)
            n++;
    }
}

// The colour at the centre of a picture as RRGGBB ("-" when it cannot be drawn).
std::string centre_colour(NqImage* image) {
    int32_t w = nq_image_width(image), h = nq_image_height(image);
    const uint32_t* px = w > 0 ? nq_image_pixels(image) : nullptr;
    if (!px) return "-";
    uint32_t p = px[(h / 2) * w + w / 2];
    char text[8];
    snprintf(text, sizeof text, "%02X%02X%02X", unsigned(p & 0xFF), unsigned((p >> 8) & 0xFF),
             unsigned((p >> 16) & 0xFF));
    return text;
}

bool host_files(const std::string& folder, std::vector<std::string>* names) {
    DIR* d = opendir(folder.c_str());
    if (!d) return false;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        struct stat st {};
        if (n == "." || n == ".." || stat((folder + "/" + n).c_str(), &st) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        names->push_back(n);
    }
    closedir(d);
    return true;
}

const char* kind_name(int32_t kind) {
    return kind == NqCategoryEntry::kFileRow     ? "file"
           : kind == NqCategoryEntry::kFolderRow ? "folder"
                                                 : "static";
}
} // namespace

int browse_app_category(const char* url, const char* root, const char* sort) {
    int32_t order = 0;
    if (sort) {
        const char* orders[] = {"name", "date", "size", "type"};
        for (int32_t i = 0; i < 4 && !order; i++)
            if (!strcmp(sort, orders[i])) order = NqCategoryContent::kCmdByName + i;
        if (!order) {
            fprintf(stderr, "browse: app cat: --sort takes name, date, size or type\n");
            return 2;
        }
    }
    std::string name = url + 4;
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        fprintf(stderr, "browse: app cat: takes one category name, not \"%s\"\n", name.c_str());
        return 2;
    }
    std::string host = std::string(root) + "/" + name;
    std::vector<std::string> names;
    if (!host_files(host, &names)) {
        fprintf(stderr, "browse: cannot read the folder %s\n", host.c_str());
        return 2;
    }
    if (names.size() > kMaxFiles) {
        fprintf(stderr, "browse: %s holds %zu files; the host file layer keeps at most %zu\n",
                host.c_str(), names.size(), kMaxFiles);
        return 2;
    }
    // Rows for many thousand files: a suite heap of the handset's larger size, and room in the
    // host file layer.
    if (names.size() > 500) NqHeapConfigure(8192, 512);
    uidemo::harness_start();
    NqFsHostSetFileLimit(int32_t(kMaxFiles) + 64);
    std::string folder = "/" + name;
    int rc = 0;
    for (const std::string& n : names) {
        std::string path = folder + "/" + n;
        if (path.size() >= size_t(kNqFsMaxPath) ||
            !browse_load_file((host + "/" + n).c_str(), path.c_str())) {
            fprintf(stderr, "browse: cannot load %s/%s\n", host.c_str(), n.c_str());
            rc = 2;
        }
    }
    if (rc == 0) {
        NqFileDataCache_Start();
        // The rows' previews come from the "file" service of their URLs.
        NqContentService_RegisterFiles();
        // No application runs: the content's events go through the system queue.
        NqSetCurrAppCtx(0);
        auto* content = new NqCategoryContent(folder.c_str(), nullptr, 0, nullptr);
        // The batches follow each other through the content's own events.
        // One event at a time, so that each batch's rows are seen; the clock moves on when
        // nothing is queued.
        NqCategoryDatasourceManager* manager = content->getManager();
        int32_t shown = -1, quiet = 0, events = 0;
        while (quiet < 100 && events < 10000000) {
            NqDataSource* rows = content->getEntries();
            int32_t count = rows ? rows->getRowCount() : 0;
            if (count != shown) printf("T batch %d %d\n", int(events), int(count));
            bool changed = count != shown;
            shown = count;
            if (NqEvent_DispatchOne()) {
                events++;
                quiet = 0;
                continue;
            }
            uidemo::harness_run(10);
            quiet = changed || (manager && manager->IsListing()) ? 0 : quiet + 1;
        }
        // The order the Sort submenu would set.
        if (order) content->SortBy(order);
        printf("T title %s\n", content->getTitle().text());
        NqDataSource* rows = content->getEntries();
        for (int32_t r = 0; rows && r < rows->getRowCount(); r++) {
            NqString label;
            rows->getString(&label, 0, r);
            printf("T row %d %s %s\n", r, kind_name(rows->getInteger(8, r)), label.text());
        }
        // The first screen asks for its previews, as the folder view's drawing and preview do.
        NqCategoryPreviewProxy* proxy = manager ? manager->getPreviewProxy() : nullptr;
        if (rows && proxy) {
            auto* watcher = new PreviewWatcher;
            NqEventSink::AddListener(rows, watcher);
            int32_t visible = rows->getRowCount() < kScreenRows ? rows->getRowCount() : kScreenRows;
            proxy->setVisibleRows(0, visible);
            for (int32_t r = 0; r < visible; r++)
                if (NqImage* image = rows->getImage(1, r)) image->Release();
            // The previews come one at a time, spaced by the category's preview delays.
            run_events(2 * kScreenRows + 10, 1000);
            for (int32_t r : watcher->rows) {
                NqString label;
                rows->getString(&label, 0, r);
                NqImage* image = rows->getImage(1, r);
                printf("T preview %d %s %s\n", int(r), label.text(), centre_colour(image).c_str());
                if (image) image->Release();
            }
            NqEventSink::RemoveListener(rows, watcher);
            watcher->Release();
        }
        content->Release();
        uidemo::harness_run(0);
        NqFileDataCache_Stop();
    }
    uidemo::harness_stop();
    return rc;
}
