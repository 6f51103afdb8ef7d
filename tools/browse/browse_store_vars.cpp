// browse store --root DIR OPERATION...: the engine's persistent variable store over the record
// files of DIR/sys/wappersist (the suite's "/sys/wappersist"). The files are read into the suite's
// file layer, the store starts on them (recovering a cut commit), the operations run in order
// with one answer line each, and the files go back to DIR: what was not committed is lost, as
// on a handset that stops.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/glue/tv_persist.h"
#include "browser/engine/store/store.h"
#include "browser/framework/common/nq_fs.h"
#include "tools/browse/browse_sys_folder.h"
#include "tools/browse/browse_verbs.h"

namespace {

const char kFolder[] = "/sys/wappersist";
constexpr uint8_t kKind = 1; // the entries the tool makes and finds

// A segment's bytes with the line-breaking and escape characters written as escapes.
std::string shown(StoreIndex e, int32_t segment) {
    int32_t n = segment < 0 ? StoreGetName(e, nullptr, 0) : StoreGetData(e, segment, nullptr, 0);
    std::vector<char> bytes(size_t(n) + 1);
    if (segment < 0)
        StoreGetName(e, bytes.data(), n);
    else
        StoreGetData(e, segment, bytes.data(), n);
    if (segment < 0 && n > 0 && bytes[size_t(n) - 1] == 0) n--; // the name's NUL
    std::string out;
    for (int32_t i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(bytes[size_t(i)]);
        char hex[8];
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F) {
            snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out;
}

bool commit_all() {
    std::vector<StoreIndex> all;
    for (StoreIndex e = StoreFirst(0); e != kStoreNone; e = StoreNext(0, e))
        all.push_back(e);
    return all.empty() || StoreCommitMany(all.data(), int32_t(all.size())) == 1;
}

// One operation from argv[*i]; false when the words are no operation.
bool run(int argc, char** argv, int* i) {
    std::string op = argv[*i];
    auto arg = [&](int k) -> const char* { return *i + k < argc ? argv[*i + k] : nullptr; };
    if (op == "list") {
        int32_t n = 0;
        for (StoreIndex e = StoreFirst(0); e != kStoreNone; e = StoreNext(0, e), n++)
            printf("%s %s\n", shown(e, -1).c_str(), shown(e, 0).c_str());
        printf("entries %d refused %d unreadable %d free %d\n", n, StoreRefusedRecords(),
               TVPersistUnreadable(), TVPersistFreeSpace());
        return true;
    }
    if (op == "get" && arg(1)) {
        StoreIndex e = StoreFindByName(arg(1), kKind);
        if (e == kStoreNone)
            printf("%s undefined\n", arg(1));
        else
            printf("%s %s\n", arg(1), shown(e, 0).c_str());
        *i += 1;
        return true;
    }
    if (op == "set" && arg(1) && arg(2)) {
        StoreIndex e = StoreFindOrCreateByName(arg(1), kKind);
        if (e != kStoreNone) StoreSetData(e, 0, arg(2), int32_t(strlen(arg(2))));
        printf(e != kStoreNone ? "ok\n" : "fail\n");
        *i += 2;
        return true;
    }
    if (op == "delete" && arg(1)) {
        StoreIndex e = StoreFindByName(arg(1), kKind);
        if (e != kStoreNone) StoreDelete(e);
        printf(e != kStoreNone ? "ok\n" : "%s undefined\n", arg(1));
        *i += 1;
        return true;
    }
    if (op == "commit") {
        printf(commit_all() ? "committed\n" : "commit failed\n");
        return true;
    }
    return false;
}

} // namespace

int browse_store_vars(int argc, char** argv) {
    const char* root = nullptr;
    int first = 0;
    for (int i = 2; i < argc && !first; i++) {
        if (!strcmp(argv[i], "--root") && i + 1 < argc)
            root = argv[++i];
        else
            first = i;
    }
    if (!root || !first) {
        fputs("browse: store needs --root DIR and list | get NAME | set NAME VALUE | delete NAME "
              "| commit\n",
              stderr);
        return 2;
    }
    struct stat st;
    if (stat(root, &st) != 0 || !S_ISDIR(st.st_mode)) {
        fprintf(stderr, "browse: %s is not a folder\n", root);
        return 2;
    }
    std::string sys = std::string(root) + "/sys";
    std::string host = sys + "/wappersist";
    std::vector<std::string> loaded;
    if (!browse_load_folder(host, kFolder, &loaded, true)) {
        fprintf(stderr, "browse: cannot read the files of %s\n", host.c_str());
        return 2;
    }
    StoreOpen();
    int rc = 0;
    for (int i = first; i < argc && rc == 0; i++) {
        if (!run(argc, argv, &i)) {
            fprintf(stderr, "browse: not a store operation: %s\n", argv[i]);
            rc = 2;
        }
        fflush(stdout);
    }
    StoreClose();
    mkdir(sys.c_str(), 0777);
    if (!browse_save_folder(host, kFolder, loaded)) {
        fprintf(stderr, "browse: cannot write the files of %s\n", host.c_str());
        return 2;
    }
    return rc;
}
