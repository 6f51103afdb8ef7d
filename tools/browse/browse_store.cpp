// browse store: a script of block-store operations on one file, one answer line each. The file
// is read into the suite's file layer first and written back at the end; with
// --fail-after-writes K the K-th write of the file layer is its last one and the tool stops
// there, as a handset that loses power would.
#include "tools/browse/browse_verbs.h"
#include "tools/browse/browse_files.h"
#include "tools/browse/browse_words.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/storage/db/nq_dbstore.h"

namespace {

const char kPath[] = "/sys/store.db"; // the file's name inside the suite

std::string printable(const uint8_t* data, int32_t n) {
    std::string out;
    for (int32_t i = 0; i < n; i++) {
        char c = char(data[i]);
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

bool number(const std::string& s, int32_t* out) {
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    *out = int32_t(strtol(s.c_str(), nullptr, 10));
    return true;
}

// The words of a line and the text behind the first n of them (a piece of the line: nothing
// that a failure of the store would have to free).
struct Words {
    std::vector<std::string> w;
    std::string line;
    NqDBPiece rest(size_t n) const {
        size_t at = 0;
        for (size_t i = 0; i < n; i++) {
            at = line.find_first_not_of(' ', at);
            at = line.find(' ', at);
            if (at == std::string::npos) return {"", 0};
        }
        return {line.data() + at + 1, int32_t(line.size() - at - 1)};
    }
};

class StoreScript {
  public:
    ~StoreScript() { NqDBStore::Close(fStore); }

    // One line: false when it is no operation.
    bool Run(const Words& l) {
        const auto& w = l.w;
        int32_t n = 0;
        if (w[0] == "create" && w.size() == 2 && number(w[1], &n)) {
            NqDBStore::Close(fStore);
            fStore = NqDBStore::Create(kPath, n);
            if (fStore)
                printf("block %d\n", fStore->blockSize());
            else
                printf("fail 0\n");
            return true;
        }
        if (w[0] == "open" && w.size() == 1) {
            NqDBStore::Close(fStore);
            fStore = nullptr;
            fStore = NqDBStore::Open(kPath);
            printf(fStore ? "ok\n" : "fail 0\n");
            return true;
        }
        if (w[0] == "close" && w.size() == 1) {
            NqDBStore* s = fStore;
            fStore = nullptr;
            NqDBStore::Close(s);
            printf("ok\n");
            return true;
        }
        if (!fStore && (w[0] == "append" || w[0] == "replace" || w[0] == "delete" ||
                        w[0] == "global" || w[0] == "list" || w[0] == "free")) {
            printf("fail closed\n");
            return true;
        }
        if (w[0] == "append" && w.size() >= 1) {
            NqDBPiece piece = l.rest(1);
            printf("record %u\n", fStore->appendRecord(&piece, 1, true));
            return true;
        }
        if (w[0] == "replace" && w.size() >= 2 && number(w[1], &n) && n > 0 && n < 65536) {
            NqDBPiece piece = l.rest(2);
            printf("record %u\n", fStore->replaceRecord(uint16_t(n), &piece, 1, true));
            return true;
        }
        if (w[0] == "delete" && w.size() == 2 && number(w[1], &n) && n > 0 && n < 65536) {
            fStore->deleteRecord(uint16_t(n), true);
            printf("ok\n");
            return true;
        }
        if (w[0] == "global" && w.size() >= 3 && w[1] == "write" && number(w[2], &n)) {
            NqDBPiece text = l.rest(3);
            bool ok = fStore->writeGlobalData(text.data, n, text.length, true);
            printf(ok ? "ok\n" : "fail\n");
            return true;
        }
        if (w[0] == "list" && w.size() == 1) return List();
        if (w[0] == "free" && w.size() == 1) {
            printf("free %d\n", fStore->freeSpace());
            return true;
        }
        return false;
    }

    void Abandon() {
        NqDBStore::Close(fStore); // its writes fail now: nothing more reaches the file
        fStore = nullptr;
    }

  private:
    bool List() {
        int32_t count = 0;
        for (uint16_t r = fStore->firstRecord(); r; r = fStore->nextRecord(r)) {
            int32_t size = 0;
            uint8_t* data = fStore->readRecordAlloc(r, &size);
            printf("record %u %d %s\n", r, size, printable(data, size).c_str());
            NqFree(data);
            if (++count > fStore->blockCount()) NqThrow(kNqExceptionType, kNqDBErrBrokenChain);
        }
        printf("end %d\n", count);
        return true;
    }

    NqDBStore* fStore = nullptr;
};

// One line under a try frame: 0, 1 when it is no operation, 3 when the writes were cut.
int run_line(StoreScript* s, const Words& l, std::string* error) {
    volatile int rc = 0;
    NQ_TRY(frame) {
        if (!s->Run(l)) rc = 1;
    }
    NQ_CATCH(frame) {
        if (NqFsHostCut())
            rc = 3;
        else
            printf("fail %d\n", frame.fValue);
    }
    NQ_END_TRY
    if (rc == 1) *error = "not an operation: " + l.line;
    return rc;
}

bool load(const char* file) {
    return browse_load_file(file, kPath);
}

bool save(const char* file) {
    return browse_save_file(kPath, file);
}

} // namespace

int browse_store(int argc, char** argv) {
    for (int i = 2; i < argc; i++) // the engine's persistent variable store over a suite root
        if (!strcmp(argv[i], "--root")) return browse_store_vars(argc, argv);
    const char* file = nullptr;
    const char* script = nullptr;
    int32_t writes = -1;
    for (int i = 2; i < argc; i++) {
        if (!strcmp(argv[i], "--script") && i + 1 < argc) {
            script = argv[++i];
        } else if (!strcmp(argv[i], "--fail-after-writes") && i + 1 < argc) {
            if (!number(argv[++i], &writes) || writes < 1) {
                fprintf(stderr, "browse: --fail-after-writes takes a count from 1\n");
                return 2;
            }
        } else if (!file && argv[i][0] != '-') {
            file = argv[i];
        } else {
            fprintf(stderr,
                    "browse: store takes FILE, --script FILE and --fail-after-writes K, "
                    "not %s\n",
                    argv[i]);
            return 2;
        }
    }
    if (!file || !script) {
        fputs("browse: store needs FILE and --script FILE\n", stderr);
        return 2;
    }
    std::vector<std::string> lines;
    if (!browse_read_script(script, &lines)) return 2;
    if (!load(file)) {
        fprintf(stderr, "browse: cannot read %s\n", file);
        return 2;
    }
    NqFsHostFailAfterWrites(writes);
    int rc = 0;
    {
        StoreScript s;
        for (size_t n = 0; n < lines.size() && rc == 0; n++) {
            Words l;
            l.line = lines[n];
            l.w = browse_words(&l.line);
            if (browse_passed_over(l.w)) continue;
            std::string error;
            rc = run_line(&s, l, &error);
            fflush(stdout);
            if (rc == 1) fprintf(stderr, "browse: %s:%zu: %s\n", script, n + 1, error.c_str());
            if (rc == 0 && NqFsHostCut()) rc = 3; // a write was refused and not reported
        }
        if (rc == 3) s.Abandon();
    }
    if (rc != 3 && NqFsHostCut()) rc = 3; // the last close was cut
    NqFsHostFailAfterWrites(-1);
    if (!save(file)) {
        fprintf(stderr, "browse: cannot write %s\n", file);
        return 2;
    }
    NqFsDelete(kPath);
    return rc;
}
