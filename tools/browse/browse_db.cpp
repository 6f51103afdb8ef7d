// browse db: a script of record-database operations on the databases of one folder (the
// suite's "/sys"), one answer line each. The folder's files are read into the suite's file
// layer first, the start-up levels run (so the data-version check comes first) and the files
// are written back at the end; with --fail-after-writes K the K-th write of the file layer is
// its last one and the tool stops there, as a handset that loses power would.
#include "tools/browse/browse_sys_folder.h"
#include "tools/browse/browse_verbs.h"
#include "tools/browse/browse_words.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/storage/db/nq_db_index.h"
#include "browser/framework/storage/db/nq_db_transaction.h"
#include "browser/framework/storage/db/nq_tree_db.h"
#include "browser/framework/text/nq_string.h"

namespace {

bool number(const std::string& s, int32_t* out) {
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    *out = int32_t(strtol(s.c_str(), nullptr, 10));
    return true;
}

class DBScript {
  public:
    ~DBScript() { closeAll(); }

    bool Run(const std::vector<std::string>& w) {
        int32_t n = 0;
        if (w[0] == "open" && w.size() >= 2) return Open(w);
        if (w[0] == "close" && w.size() == 1) {
            closeAll();
            printf("ok\n");
            return true;
        }
        if (w[0] == "tree" && w.size() == 3) return Tree(w[1], w[2]);
        if (!fDB && !(w[0] == "tree")) {
            printf("fail closed\n");
            return true;
        }
        if (w[0] == "add") {
            NqDBRecord* r = make(w, 1);
            bool ok = r && fDB->addRecord(r, true);
            if (ok)
                printf("luid %u\n", r->getLUID());
            else
                printf("fail\n");
            if (r) r->Release();
            return true;
        }
        if (w[0] == "update" && w.size() >= 2 && number(w[1], &n)) {
            NqDBRecord* r = make(w, 2);
            if (r) r->setLUID(uint32_t(n));
            printf(r && fDB->updateRecord(r, true) ? "ok\n" : "fail\n");
            if (r) r->Release();
            return true;
        }
        if (w[0] == "delete" && w.size() == 2 && number(w[1], &n)) {
            NqDBRecord* r = fDB->getRecord(uint32_t(n));
            printf(r && fDB->deleteRecord(r, true) ? "ok\n" : "fail\n");
            if (r) r->Release();
            return true;
        }
        if (w[0] == "list" && w.size() == 1) return List();
        if (w[0] == "dump" && w.size() == 1) return List(true);
        if (w[0] == "list" && w.size() == 2) return ListBy(w[1]);
        if (w[0] == "tx" && w.size() >= 2) return Tx(w);
        return false;
    }

    void closeAll() {
        NqTreeDB::Close(fTree);
        fTree = nullptr;
        if (fTx) NqDBTransaction::destroy(fTx);
        fTx = nullptr;
        if (fDB) fDB->Release();
        fDB = nullptr;
        NqDB::CloseIdle(false);
    }

  private:
    static void Deleted(const char* path, void* user) {
        printf("deleted %s\n", path);
        ++*static_cast<int32_t*>(user);
    }

    // The tree database "tree" of the folder: {name, first child, next sibling, parent}.
    bool Tree(const std::string& verb, const std::string& path) {
        static const NqDBField kNodeFields[] = {{"name", kFieldString},
                                                {"child", kFieldBinary},
                                                {"sibling", kFieldBinary},
                                                {"parent", kFieldBinary}};
        static const NqTreeNodeDesc kDesc = {kNodeFields, 4, 0, 1, 2, 3};
        if (!fTree) fTree = NqTreeDB::Open("tree", &kDesc, &kNqTreeSlashPath, kNqDBOpenCreate, nullptr);
        if (!fTree) {
            printf("fail\n");
            return true;
        }
        if (verb == "find") {
            NqDBRecord* r = fTree->find(path.c_str());
            if (r)
                printf("found %u\n", r->getLUID());
            else
                printf("none\n");
            if (r) r->Release();
            return true;
        }
        if (verb == "insert") {
            const char* rest = path.c_str();
            NqDBRecord* deepest = fTree->findDeepest(path.c_str(), &rest);
            NqTreeTransaction* t = *rest ? fTree->beginTransaction() : nullptr;
            NqDBRecord* parent = nullptr;
            NqDBRecord* made = t ? t->createPath(deepest, rest, nullptr, nullptr, &parent) : nullptr;
            bool ok = made && t->insertChild(parent, made);
            if (ok)
                ok = t->commit(nullptr);
            else if (t)
                t->abort();
            printf(ok ? "ok %u\n" : "fail\n", made ? made->getLUID() : 0);
            if (made) made->Release();
            if (parent) parent->Release();
            if (deepest) deepest->Release();
            return true;
        }
        if (verb == "delete") {
            NqDBRecord* r = fTree->find(path.c_str());
            int32_t n = 0;
            bool ok = r && fTree->deleteNode(r, Deleted, &n, path.c_str());
            if (ok)
                printf("end %d\n", n);
            else
                printf("fail\n");
            if (r) r->Release();
            return true;
        }
        return false;
    }

    bool Open(const std::vector<std::string>& w) {
        closeAll();
        std::vector<NqDBField> fields;
        fNames.clear();
        for (size_t i = 2; i < w.size(); i++) {
            size_t colon = w[i].find(':');
            if (colon == std::string::npos) return false;
            std::string type = w[i].substr(colon + 1);
            if (type != "string" && type != "binary") return false;
            fNames.push_back(w[i].substr(0, colon));
            fields.push_back({nullptr, type == "string" ? kFieldString : kFieldBinary});
        }
        for (size_t i = 0; i < fields.size(); i++) fields[i].name = fNames[i].c_str();
        fDB = NqDB::Open(w[1].c_str(), int32_t(fields.size()), fields.data(), 4,
                         kNqDBStandardCompares, kNqDBOpenCreate);
        printf(fDB ? "ok\n" : "fail\n");
        return true;
    }

    NqDBRecord* make(const std::vector<std::string>& w, size_t from) {
        if (w.size() - from > size_t(fDB->getNumFields())) return nullptr;
        NqDBRecord* r = fDB->newRecord();
        for (size_t i = from; i < w.size(); i++) {
            int32_t field = int32_t(i - from);
            if (w[i] == "-") continue; // an empty field
            bool ok = fDB->getFieldType(field) == kFieldString
                          ? r->setString(field, w[i].c_str())
                          : r->setField(field, kFieldBinary, w[i].data(), int32_t(w[i].size()));
            if (!ok) {
                r->Release();
                return nullptr;
            }
        }
        return r;
    }

    // Binary fields as hex digits with hex.
    void print(NqDBRecord* r, bool hex = false) {
        printf("luid %u", r->getLUID());
        for (int32_t f = 0; f < r->getNumFields(); f++) {
            int32_t size = r->getFieldSize(f);
            std::string value(size_t(size > 0 ? size : 0), '\0');
            int32_t length = size, type = 0;
            if (size > 0) r->getField(f, value.data(), &length, &type);
            if (r->getFieldType(f) == kFieldString && !value.empty() && value.back() == '\0')
                value.pop_back();
            if (hex && r->getFieldType(f) == kFieldBinary && !value.empty()) {
                printf(" ");
                for (unsigned char c : value)
                    printf("%02x", c);
                continue;
            }
            printf(" %s", value.empty() ? "-" : value.c_str());
        }
        printf("\n");
    }

    bool List(bool hex = false) {
        int32_t count = fTx ? fTx->getRecordCount() : fDB->getRecordCount();
        int32_t listed = 0;
        for (int32_t i = 0; i < count; i++) {
            NqDBRecord* r = fTx ? fTx->getRecordAt(i) : fDB->getRecordAt(i);
            if (!r) continue;
            print(r, hex);
            r->Release();
            listed++;
        }
        printf("end %d\n", listed);
        return true;
    }

    // Through the persistent index of the field under the case-sensitive counted compare.
    bool ListBy(const std::string& name) {
        int32_t field = -1;
        for (size_t i = 0; i < fNames.size(); i++)
            if (fNames[i] == name) field = int32_t(i);
        NqDBIndexCursor* c = field >= 0 ? fDB->getIndex(field, 0, true) : nullptr;
        if (!c) {
            printf("fail index\n");
            return true;
        }
        int32_t listed = 0;
        for (NqDBRecord* r = c->getRecord(); r; r = c->next()) {
            print(r);
            r->Release();
            listed++;
        }
        c->Release();
        printf("end %d\n", listed);
        return true;
    }

    bool Tx(const std::vector<std::string>& w) {
        int32_t n = 0;
        if (w[1] == "begin" && w.size() == 2) {
            if (fTx) NqDBTransaction::destroy(fTx);
            fTx = fDB->beginTransaction();
            printf(fTx ? "ok\n" : "fail\n");
            return true;
        }
        if (!fTx) {
            printf("fail no-transaction\n");
            return true;
        }
        if (w[1] == "commit" && w.size() == 2) {
            NqDBTransaction* t = fTx;
            fTx = nullptr;
            printf(t->commit(nullptr, true) ? "ok\n" : "fail\n");
            return true;
        }
        if (w[1] == "add") {
            NqDBRecord* r = make(w, 2);
            bool ok = r && fTx->addRecord(r);
            if (ok)
                printf("luid %u\n", r->getLUID());
            else
                printf("fail\n");
            if (r) r->Release();
            return true;
        }
        if (w[1] == "update" && w.size() >= 3 && number(w[2], &n)) {
            NqDBRecord* r = make(w, 3);
            if (r) r->setLUID(uint32_t(n));
            printf(r && fTx->updateRecord(r) ? "ok\n" : "fail\n");
            if (r) r->Release();
            return true;
        }
        if (w[1] == "delete" && w.size() == 3 && number(w[2], &n)) {
            NqDBRecord* r = fTx->getRecord(uint32_t(n));
            printf(r && fTx->deleteRecord(r) ? "ok\n" : "fail\n");
            if (r) r->Release();
            return true;
        }
        return false;
    }

    NqDB* fDB = nullptr;
    NqDBTransaction* fTx = nullptr;
    NqTreeDB* fTree = nullptr;
    std::vector<std::string> fNames;
};

// One line under a try frame: 0, 1 when it is no operation, 3 when the writes were cut.
int run_line(DBScript* s, const std::vector<std::string>& w, const std::string& line,
             std::string* error) {
    volatile int rc = 0;
    NQ_TRY(frame) {
        if (!s->Run(w)) rc = 1;
    }
    NQ_CATCH(frame) {
        if (NqFsHostCut())
            rc = 3;
        else
            printf("fail %d\n", frame.fValue);
    }
    NQ_END_TRY
    if (rc == 1) *error = "not an operation: " + line;
    return rc;
}

} // namespace

int browse_db(int argc, char** argv) {
    const char* root = nullptr;
    const char* script = nullptr;
    int32_t writes = -1;
    for (int i = 2; i < argc; i++) {
        if (!strcmp(argv[i], "--script") && i + 1 < argc) {
            script = argv[++i];
        } else if (!strcmp(argv[i], "--root") && i + 1 < argc) {
            root = argv[++i];
        } else if (!strcmp(argv[i], "--fail-after-writes") && i + 1 < argc) {
            if (!number(argv[++i], &writes) || writes < 1) {
                fprintf(stderr, "browse: --fail-after-writes takes a count from 1\n");
                return 2;
            }
        } else {
            fprintf(stderr,
                    "browse: db takes --root DIR, --script FILE and --fail-after-writes K, "
                    "not %s\n",
                    argv[i]);
            return 2;
        }
    }
    if (!root || !script) {
        fputs("browse: db needs --root DIR and --script FILE\n", stderr);
        return 2;
    }
    std::vector<std::string> lines;
    if (!browse_read_script(script, &lines)) return 2;
    std::vector<std::string> loaded;
    if (!browse_load_sys(root, &loaded)) {
        fprintf(stderr, "browse: cannot read the files of %s\n", root);
        return 2;
    }
    NqFsHostFailAfterWrites(writes);
    int rc = 0;
    {
        NqInitObject::InitToLevel(NqInitObject::kDB); // the data-version check among them
        NqDB_Start();
        DBScript s;
        for (size_t n = 0; n < lines.size() && rc == 0; n++) {
            std::string line = lines[n];
            std::vector<std::string> w = browse_words(&line);
            if (browse_passed_over(w)) continue;
            std::string error;
            rc = run_line(&s, w, line, &error);
            fflush(stdout);
            if (rc == 1) fprintf(stderr, "browse: %s:%zu: %s\n", script, n + 1, error.c_str());
            if (rc == 0 && NqFsHostCut()) rc = 3; // a write was refused and not reported
        }
        s.closeAll();
        NqDB_Stop();
        NqInitObject::TerminateToLevel(NqInitObject::kMemoryManager);
    }
    if (rc != 3 && NqFsHostCut()) rc = 3; // the last close was cut
    NqFsHostFailAfterWrites(-1);
    if (!browse_save_sys(root, loaded)) {
        fprintf(stderr, "browse: cannot write the files of %s\n", root);
        return 2;
    }
    return rc;
}
