// browse app cat:NAME --root DIR: the category NAME, whose folder is DIR/NAME on the host,
// shown as the file manager shows it: the host folder's files are loaded into the suite's file
// layer under /NAME, the category content lists them in batches on the harness clock until the
// listing ends, and each row prints as "T row INDEX KIND NAME" after "T title TEXT".
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/apps/ams/NqCategoryContent.h"
#include "browser/apps/ams/NqCategoryEntry.h"
#include "browser/apps/ams/NqFileDataCache.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/content/nq_data_source.h"
#include "browser/framework/event/nq_event_queue.h"
#include "tools/browse/browse_files.h"
#include "tools/browse/browse_verbs.h"
#include "tools/uidemo/ui_harness.h"

namespace {
// The host build's file layer keeps a few dozen files in memory.
constexpr size_t kMaxFiles = 80;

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

int browse_app_category(const char* url, const char* root) {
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
    uidemo::harness_start();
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
        // No application runs: the content's events go through the system queue.
        NqSetCurrAppCtx(0);
        auto* content = new NqCategoryContent(folder.c_str(), nullptr, 0, nullptr);
        // The batches follow each other through the content's own events.
        for (int32_t round = 0; round < 1000; round++) {
            uidemo::harness_run(10);
            int32_t n = 0;
            while (NqEvent_DispatchOne() && n < 100000) n++;
            if (n == 0) break;
        }
        printf("T title %s\n", content->getTitle().text());
        NqDataSource* rows = content->getEntries();
        for (int32_t r = 0; rows && r < rows->getRowCount(); r++) {
            NqString label;
            rows->getString(&label, 0, r);
            printf("T row %d %s %s\n", r, kind_name(rows->getInteger(8, r)), label.text());
        }
        content->Release();
        uidemo::harness_run(0);
        NqFileDataCache_Stop();
    }
    uidemo::harness_stop();
    return rc;
}
