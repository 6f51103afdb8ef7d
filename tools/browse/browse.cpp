// browse: the browser suite on the host, one verb at a time. `browse config` runs a script of
// configuration operations on the suite's configuration service and prints one answer line per
// operation; the changes a watch hears are printed before the next line runs.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/config/store/nq_config_change_event.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/widgets/textedit/NqEntryHistory.h"
#include "tools/browse/browse_fetch.h"
#include "tools/browse/browse_net.h"
#include "tools/browse/browse_sys_folder.h"
#include "tools/browse/browse_words.h"
#include "tools/browse/browse_verbs.h"

namespace {

const char kUsage[] =
    "usage: browse config [--root DIR] --script FILE [--fail-after-writes K]\n"
    "       browse store FILE --script FILE [--fail-after-writes K]\n"
    "       browse store --root DIR list | get NAME | set NAME VALUE | delete NAME | commit ...\n"
    "       browse alert [--root DIR] --script FILE [--fail-after-writes K]\n"
    "       browse prov [--root DIR] --script FILE [--fail-after-writes K]\n"
    "       browse prov push [--root DIR] [--agent] [--pin PIN]... [--answer yes|no]\n"
    "                        [--fail-after-writes K] --content-type TYPE FILE\n"
    "       browse prov push [--root DIR] [--pin PIN]... [--answer yes|no] --sms HEX...\n"
    "       browse wmls UNIT.wmlsc FUNCTION [ARG...] [--budget N] [--slices N]\n"
    "                   [--var NAME=VALUE]... [--answer TEXT]...\n"
    "       browse image [--sniff] [--scale 1|2|4|8] [--frame N] FILE --out OUT.pam\n"
    "       browse fetch URL [--tree-only] [--raw]\n"
    "       browse deck URL [--keys SCRIPT] [--set KEY=VALUE]... [--boxes]\n"
    "       browse fetch [--config FILE] [--proxy URL] --describe URL\n"
    "       browse db --root DIR --script FILE [--fail-after-writes K]\n"
    "       browse bookmark --root DIR --script FILE [--fail-after-writes K]\n"
    "       browse page URL|FILE --boxes [--width W] [--set KEY=VALUE]...\n"
    "       browse --help\n"
    "\n"
    "config  starts the suite's configuration service (the \"tmp:\" store, the bookmarks'\n"
    "        \"mark:\" store and the default store; no Java side, so \"phone:\" keys go to the\n"
    "        default store) and runs FILE, one operation a line, printing one answer line for\n"
    "        each (\"mark:\" keys: deleteall, totalBookmarks, totalFolders,\n"
    "        bookmark..F..N.delete|title|href|lock and folders..F.delete|title|lock):\n"
    "          get KEY                      KEY int N | KEY string TEXT | KEY data HEX |\n"
    "                                       KEY internal | KEY undefined\n"
    "          bool KEY                     true | false\n"
    "          set KEY int N                ok | fail\n"
    "          set KEY string TEXT          ok | fail (TEXT: the rest of the line)\n"
    "          set KEY data HEX             ok | fail (HEX: pairs of hexadecimal digits)\n"
    "          delete KEY                   ok | fail\n"
    "          list KEY                     each child's name as the cursor gives it (\"..0\",\n"
    "                                       \".name\", \":ns\"), one a line, then end COUNT\n"
    "          watch PREFIX                 ok; from then on every change event it hears prints\n"
    "                                       event, then change deleted|added|changed KEY for\n"
    "                                       each of its changes, before the next line runs\n"
    "          batch begin | batch end      ok (changes between reach watches as one event)\n"
    "          tx open                      ok | fail (one transaction at a time)\n"
    "          tx set ... | tx get KEY | tx delete KEY\n"
    "                                       as their twins, inside the transaction\n"
    "          tx commit                    ok | fail\n"
    "          tx rollback                  ok | fail (fail without a transaction)\n"
    "          history NAME add TEXT        ok | fail: TEXT (the rest of the line) becomes the\n"
    "                                       first entry of the field NAME's history\n"
    "          history NAME predict TEXT    the history's entries that begin with TEXT, most\n"
    "                                       recent first, one a line, then end COUNT\n"
    "        Blank lines and lines starting with # are skipped. Strings are printed with\n"
    "        newline, carriage return and backslash as \\n, \\r and \\\\, and read so in TEXT.\n"
    "        The suite's files lie below DIR (default: a fresh temporary folder, removed at\n"
    "        the end): the default namespaces' tree database and the bookmarks are read from\n"
    "        there at the start and written back at the end, so a later run sees what this\n"
    "        one wrote. With\n"
    "        --fail-after-writes K the K-th write of the file layer is its last one: the\n"
    "        script stops behind the line that was cut and DIR keeps what was written.\n"
    "store   runs FILE's block store through a script, one operation a line, one answer each:\n"
    "          create SIZE                  block N (the block size chosen for SIZE)\n"
    "          open                         ok | fail CODE\n"
    "          append TEXT                  record N\n"
    "          replace N TEXT               record N (the record's new number)\n"
    "          delete N                     ok\n"
    "          global write OFFSET TEXT     ok | fail (past the global data area)\n"
    "          list                         record N SIZE TEXT for each record in list order,\n"
    "                                       then end COUNT\n"
    "          free                         free BYTES\n"
    "          close                        ok\n"
    "        An operation that the store refuses answers fail CODE (its failure code). With\n"
    "        --fail-after-writes K the K-th write of the suite's file layer is its last one:\n"
    "        the script stops there and FILE keeps what was written.\n"
    "        With --root DIR instead: the engine's persistent variable store over the record\n"
    "        files of DIR/sys/wappersist (a cut commit recovered at its start), one answer\n"
    "        each for the operations given in order; what is not committed is not kept:\n"
    "          list                         NAME VALUE for each entry, then entries N refused N\n"
    "                                       unreadable N free BYTES\n"
    "          get NAME                     NAME VALUE | NAME undefined\n"
    "          set NAME VALUE               ok | fail\n"
    "          delete NAME                  ok | NAME undefined\n"
    "          commit                       committed | commit failed\n"
    "Exit status: 0 the script ran, 1 a line of it is not an operation (its line number is\n"
    "printed), 2 usage, folder or file error, 3 the writes were cut.\n";

// Text of a stored string as the script writes it, and back.
std::string escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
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

bool unescaped(const std::string& s, std::string* out) {
    out->clear();
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] != '\\') {
            *out += s[i];
            continue;
        }
        if (++i == s.size()) return false;
        if (s[i] == 'n')
            *out += '\n';
        else if (s[i] == 'r')
            *out += '\r';
        else if (s[i] == '\\')
            *out += '\\';
        else
            return false;
    }
    return true;
}

bool parse_hex(const std::string& s, std::vector<uint8_t>* out) {
    out->clear();
    if (s.empty() || s.size() % 2) return false;
    for (size_t i = 0; i < s.size(); i += 2) {
        char pair[3] = {s[i], s[i + 1], 0};
        if (!isxdigit(uint8_t(pair[0])) || !isxdigit(uint8_t(pair[1]))) return false;
        out->push_back(uint8_t(strtoul(pair, nullptr, 16)));
    }
    return true;
}

bool parse_int(const std::string& s, int32_t* value) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long long v = strtoll(s.c_str(), &end, 10);
    if (errno || *end || v < INT32_MIN || v > INT32_MAX) return false;
    *value = int32_t(v);
    return true;
}

// The watches' sink: prints what every event it receives holds.
class WatchSink : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        if (!NqConfigChangeEvent::FromEvent(e)) return false;
        printf("event\n");
        NqConfigChangeEvent::EnumChanges(
            e,
            [](const char* key, int32_t type, void*, int32_t) {
                static const char* const kKinds[] = {"deleted", "added", "changed"};
                printf("change %s %s\n", type >= 0 && type <= 2 ? kKinds[type] : "unknown", key);
                return true;
            },
            nullptr);
        return true;
    }
};

// One script line split into its words; the rest of the line behind the first n words.
struct Line {
    std::vector<std::string> words;
    std::string text;
    std::string rest(size_t n) const {
        size_t at = 0;
        for (size_t i = 0; i < n; i++) {
            at = text.find_first_not_of(' ', at);
            at = text.find(' ', at);
            if (at == std::string::npos) return "";
        }
        return text.substr(at + 1);
    }
};

class Script {
  public:
    explicit Script(uint32_t sink) : fSink(sink) {}
    ~Script() {
        if (fTxn) NqConfigTxnRollback(fTxn);
    }
    // Runs one line: false (with the reason) when it is not an operation.
    bool Run(const Line& l, std::string* error) {
        const auto& w = l.words;
        if (w[0] == "get" && w.size() == 2) return Get(nullptr, w[1]);
        if (w[0] == "bool" && w.size() == 2)
            return Answer(NqConfigIsTrue(w[1].c_str()), "true", "false");
        if (w[0] == "set" && w.size() >= 3) return Set(nullptr, l, 1, error);
        if (w[0] == "delete" && w.size() == 2) return Answer(NqConfigDelete(w[1].c_str()));
        if (w[0] == "list" && w.size() == 2) return List(w[1]);
        if (w[0] == "watch" && w.size() == 2)
            return Answer(NqConfigAddListener(w[1].c_str(), fSink));
        if (w[0] == "batch" && w.size() == 2 && w[1] == "begin") {
            NqConfigBeginBatch();
            return Answer(true);
        }
        if (w[0] == "batch" && w.size() == 2 && w[1] == "end") {
            NqConfigEndBatch();
            return Answer(true);
        }
        if (w[0] == "tx" && w.size() >= 2) return Tx(l, error);
        if (w[0] == "history" && w.size() >= 3) return History(l, error);
        *error = "not an operation: " + l.text;
        return false;
    }

  private:
    static bool Answer(bool ok, const char* yes = "ok", const char* no = "fail") {
        printf("%s\n", ok ? yes : no);
        return true;
    }

    bool Get(NqConfigTransaction* t, const std::string& key) {
        const char* k = key.c_str();
        int32_t type = t ? NqConfigTxnGetType(t, k) : NqConfigGetType(k);
        int32_t v = 0;
        char* text = nullptr;
        void* data = nullptr;
        int32_t n = 0;
        if (type == kNqConfigInt && (t ? NqConfigTxnGetInt(t, k, &v) : NqConfigGetInt(k, &v))) {
            printf("%s int %d\n", k, v);
        } else if (type == kNqConfigString && (t ? NqConfigTxnGetStringAlloc(t, k, &text)
                                                 : NqConfigGetStringAlloc(k, &text))) {
            printf("%s string %s\n", k, escaped(text).c_str());
            NqFree(text);
        } else if (type == kNqConfigData && (t ? NqConfigTxnGetBinaryAlloc(t, k, &data, &n)
                                               : NqConfigGetBinaryAlloc(k, &data, &n))) {
            printf("%s data ", k);
            for (int32_t i = 0; i < n; i++)
                printf("%02x", static_cast<uint8_t*>(data)[i]);
            printf("\n");
            NqFree(data);
        } else if (type == kNqConfigInternal) {
            printf("%s internal\n", k);
        } else {
            printf("%s undefined\n", k);
        }
        return true;
    }

    // "set KEY KIND VALUE" behind `skip` words.
    bool Set(NqConfigTransaction* t, const Line& l, size_t at, std::string* error) {
        const auto& w = l.words;
        if (w.size() < at + 2) {
            *error = "set needs a key, a kind and a value: " + l.text;
            return false;
        }
        const char* k = w[at].c_str();
        const std::string& kind = w[at + 1];
        if (kind == "int") {
            int32_t v;
            if (w.size() != at + 3 || !parse_int(w[at + 2], &v)) {
                *error = "not a 32-bit integer: " + l.text;
                return false;
            }
            return Answer(t ? NqConfigTxnSetInt(t, k, v) : NqConfigSetInt(k, v));
        }
        if (kind == "string") {
            std::string text;
            if (!unescaped(l.rest(at + 2), &text)) {
                *error = "a backslash other than \\n, \\r or \\\\: " + l.text;
                return false;
            }
            if (text.find('\0') != std::string::npos) text.resize(text.find('\0'));
            return Answer(t ? NqConfigTxnSetString(t, k, text.c_str())
                            : NqConfigSetString(k, text.c_str()));
        }
        if (kind == "data") {
            std::vector<uint8_t> bytes;
            if (w.size() != at + 3 || !parse_hex(w[at + 2], &bytes)) {
                *error = "not pairs of hexadecimal digits: " + l.text;
                return false;
            }
            int32_t n = int32_t(bytes.size());
            return Answer(t ? NqConfigTxnSetBinary(t, k, bytes.data(), n)
                            : NqConfigSetBinary(k, bytes.data(), n));
        }
        *error = "a value is int, string or data: " + l.text;
        return false;
    }

    bool List(const std::string& key) {
        int32_t count = 0;
        if (NqConfigCursor* c = NqConfigOpenCursor(key.c_str())) {
            char* name = nullptr;
            while (NqConfigCursorNextAlloc(c, &name)) {
                printf("%s\n", name);
                NqFree(name);
                count++;
            }
            NqConfigCloseCursor(c);
        }
        printf("end %d\n", count);
        return true;
    }

    bool Tx(const Line& l, std::string* error) {
        const auto& w = l.words;
        if (w[1] == "open" && w.size() == 2) {
            if (fTxn) return Answer(false);
            fTxn = NqConfigTxnOpen();
            return Answer(fTxn != nullptr);
        }
        if (w[1] == "commit" && w.size() == 2) {
            NqConfigTransaction* t = fTxn;
            fTxn = nullptr;
            return Answer(t && NqConfigTxnCommit(t));
        }
        if (w[1] == "rollback" && w.size() == 2) {
            if (fTxn) NqConfigTxnRollback(fTxn);
            bool had = fTxn != nullptr;
            fTxn = nullptr;
            return Answer(had);
        }
        if (w[1] == "set" && w.size() >= 4) {
            if (!fTxn) return Answer(false);
            return Set(fTxn, l, 2, error);
        }
        if (w[1] == "get" && w.size() == 3) {
            if (!fTxn) return Answer(false);
            return Get(fTxn, w[2]);
        }
        if (w[1] == "delete" && w.size() == 3)
            return Answer(fTxn && NqConfigTxnDelete(fTxn, w[2].c_str()));
        *error = "not a transaction operation: " + l.text;
        return false;
    }

    // "history NAME add|predict TEXT" on the field NAME's history (context "te_gen").
    bool History(const Line& l, std::string* error) {
        const auto& w = l.words;
        std::string text;
        if ((w[2] != "add" && w[2] != "predict") || !unescaped(l.rest(3), &text)) {
            *error = "history NAME add TEXT or history NAME predict TEXT: " + l.text;
            return false;
        }
        if (text.find('\0') != std::string::npos) text.resize(text.find('\0'));
        auto* history = new NqEntryHistory(w[1].c_str(), nullptr, NqEntryHistory::kDefaultMaximum);
        if (w[2] == "add") {
            bool ok = history->Add(text.c_str());
            history->Release();
            return Answer(ok);
        }
        auto* predictor = new NqAutofillTextPredictor(history);
        history->Release();
        NqStringBag matches;
        predictor->Predict(text.c_str(), int32_t(text.size()), &matches);
        predictor->Release();
        NqStringBag::Iterator it(matches);
        int32_t offset = 0, length = 0;
        while (const char* entry = it.next(&offset, &length))
            printf("%s\n", escaped(std::string(entry, size_t(length))).c_str());
        printf("end %d\n", matches.count());
        return true;
    }

    uint32_t fSink;
    NqConfigTransaction* fTxn = nullptr;
};

void deliver_events() {
    while (NqEvent_DispatchOne()) {
    }
    fflush(stdout);
}

// Runs the script's lines: 0, or 1 at the first line that is not an operation.
int run_script(const std::vector<std::string>& lines, const char* path) {
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqConfigAdminStart();
    auto* sink = new WatchSink;
    volatile int rc = 0;
    {
        Script script(sink->getSinkID());
        for (size_t n = 0; n < lines.size() && rc == 0; n++) {
            Line l;
            l.text = lines[n];
            l.words = browse_words(&l.text);
            if (browse_passed_over(l.words)) continue;
            std::string error;
            NQ_TRY(frame) {
                if (!script.Run(l, &error)) rc = 1;
            }
            NQ_CATCH(frame) {
                error = "the suite ran out of memory";
                rc = 1;
            }
            NQ_END_TRY
            deliver_events();
            if (rc) fprintf(stderr, "browse: %s:%zu: %s\n", path, n + 1, error.c_str());
            if (rc == 0 && NqFsHostCut()) rc = 3; // a write was refused: the handset went off
        }
    }
    deliver_events();
    sink->Release();
    NqConfigAdminStop();
    NqDB::CloseIdle(false); // the database's files are complete before they are copied out
    NqEvent_FlushSystemQueue();
    NqEvent_Stop();
    return rc;
}

int config(int argc, char** argv) {
    const char* root = nullptr;
    const char* script = nullptr;
    int32_t writes = -1;
    for (int i = 2; i < argc; i++) {
        if (!strcmp(argv[i], "--root") && i + 1 < argc) {
            root = argv[++i];
        } else if (!strcmp(argv[i], "--script") && i + 1 < argc) {
            script = argv[++i];
        } else if (!strcmp(argv[i], "--fail-after-writes") && i + 1 < argc) {
            if (!parse_int(argv[++i], &writes) || writes < 1) {
                fputs("browse: --fail-after-writes takes a count from 1\n", stderr);
                return 2;
            }
        } else {
            fprintf(stderr,
                    "browse: config takes --root DIR, --script FILE and --fail-after-writes K, "
                    "not %s\n",
                    argv[i]);
            return 2;
        }
    }
    if (!script) {
        fputs("browse: config needs --script FILE\n", stderr);
        return 2;
    }
    std::vector<std::string> lines;
    if (!browse_read_script(script, &lines)) return 2;
    char made[] = "/tmp/browse.XXXXXX";
    if (root) {
        struct stat st;
        if (stat(root, &st) != 0 || !S_ISDIR(st.st_mode)) {
            fprintf(stderr, "browse: %s is not a folder\n", root);
            return 2;
        }
    } else if (!mkdtemp(made)) {
        fprintf(stderr, "browse: cannot make a temporary folder: %s\n", strerror(errno));
        return 2;
    }
    std::vector<std::string> loaded;
    if (root && !browse_load_sys(root, &loaded)) {
        fprintf(stderr, "browse: cannot read the files of %s\n", root);
        return 2;
    }
    NqFsHostFailAfterWrites(writes);
    int rc = run_script(lines, script);
    if (rc != 3 && NqFsHostCut()) rc = 3;
    NqFsHostFailAfterWrites(-1);
    if (!root) {
        NqFsHostDropAll(); // nothing to keep
        rmdir(made);
    } else if (!browse_save_sys(root, loaded)) {
        fprintf(stderr, "browse: cannot write the files of %s\n", root);
        return 2;
    }
    return rc;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fputs(kUsage, stderr);
        return 2;
    }
    if (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h")) {
        fputs(kUsage, stdout);
        fputs(kBrowseNetUsage, stdout);
        fputs(kBrowseImageUsage, stdout);
        fputs(kBrowseContentUsage, stdout);
        fputs(kBrowseTransferUsage, stdout);
        fputs(kBrowseDownloadUsage, stdout);
        fputs(kBrowseFetchUsage, stdout);
        fputs(kBrowseCertUsage, stdout);
        fputs(kBrowseCacheUsage, stdout);
        fputs(kBrowseAlertUsage, stdout);
        fputs(kBrowseRequestUsage, stdout);
        fputs(kBrowseSmsUsage, stdout);
        fputs(kBrowsePageUsage, stdout);
        fputs(kBrowseDeckUsage, stdout);
        fputs(kBrowseProvUsage, stdout);
        fputs(kBrowseFormatUsage, stdout);
        fputs(kBrowseAppUsage, stdout);
        fputs(kBrowsePushUsage, stdout);
        return 0;
    }
    // The verbs beside config, each in a file of its own.
    static const struct {
        const char* name;
        int (*run)(int argc, char** argv);
    } kVerbs[] = {
        {"net", browse_net},
        {"store", browse_store},
        {"db", browse_db},
        {"bookmark", browse_bookmark},
        {"wmls", browse_wmls},
        {"image", browse_image},
        {"content", browse_content},
        {"transfer", browse_transfer},
        {"download", browse_download},
        {"fetch", browse_fetch},
        {"cert", browse_cert},
        {"cache", browse_cache},
        {"alert", browse_alert},
        {"prov", browse_prov},
        {"request", browse_request},
        {"sms", browse_sms},
        {"page", browse_page},
        {"deck", browse_deck},
        {"format", browse_format},
        {"app", browse_app},
        {"push-listen", browse_push_listen},
    };
    int (*verb)(int, char**) = nullptr;
    for (const auto& v : kVerbs)
        if (!strcmp(argv[1], v.name)) verb = v.run;
    if (!verb && strcmp(argv[1], "config") != 0) {
        fprintf(stderr, "browse: unknown verb %s (see --help)\n", argv[1]);
        return 2;
    }
    NqInitObject::InitToLevel(NqInitObject::kMemoryManager);
    NqExceptions_Init();
    NqMemoryManager_Init();
    int rc = verb ? verb(argc, argv) : config(argc, argv);
    NqMemoryManager_Term();
    NqExceptions_Term();
    return rc;
}
