// browse cache: the segmented HTTP cache on the host, one command a line. The cache file
// "/sys/cache" is DIR/sys/cache, read before the script and written back after it.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/cache/nq_cache.h"
#include "browser/framework/storage/db/nq_dbstore.h"
#include "tools/browse/browse_files.h"
#include "tools/browse/browse_verbs.h"
#include "tools/browse/browse_words.h"

const char kBrowseCacheUsage[] =
    "       browse cache [--root DIR] --script FILE\n"
    "\n"
    "cache   opens the cache (\"/sys/cache\", DIR/sys/cache when DIR is given; 6 segments,\n"
    "        segment 0 of 16 bytes and 3 of 72, 128 entries) and runs FILE, one command a line:\n"
    "          hash KEY                     hash KEY 0xHEX slot N\n"
    "          put URL SEG TEXT             ok | fail (the segment written, the entry flushed;\n"
    "                                       TEXT: the rest of the line)\n"
    "          get URL SEG                  URL SEG TEXT | none\n"
    "          delete URL                   ok | fail\n"
    "          list                         entry SLOT URL for each entry in table order, then\n"
    "                                       end COUNT\n";

namespace {

const char kPath[] = "/sys/cache";
constexpr uint8_t kSizes[] = {16, 0, 0, 72, 0, 0};

bool segment_number(const std::string& s, int32_t* seg) {
    if (s.size() != 1 || s[0] < '0' || s[0] > '5') return false;
    *seg = s[0] - '0';
    return true;
}

NqMID* key_of(const std::string& url) {
    NqMID* m = NqMidNew(int32_t(url.size() + 1));
    memcpy(NqMidLock(m), url.c_str(), url.size() + 1);
    NqMidUnlock(m);
    return m;
}

// One line: false when it is no command.
bool run_line(NqCache* cache, const std::vector<std::string>& w, const std::string& text) {
    int32_t seg = 0;
    if (w[0] == "hash" && w.size() == 2) {
        uint32_t h = NqCache::Hash(w[1].c_str());
        printf("hash %s 0x%x slot %u\n", w[1].c_str(), h, h & uint32_t(cache->tableSize() - 1));
    } else if (w[0] == "put" && w.size() >= 3 && segment_number(w[2], &seg)) {
        // The text is the rest of the line after the segment number.
        size_t at = text.find(w[2], text.find(w[1]) + w[1].size()) + 1;
        std::string body = at < text.size() ? text.substr(at + (text[at] == ' ')) : "";
        NqCache::Entry* e = cache->find(w[1].c_str());
        if (!e) e = cache->newEntry(key_of(w[1]));
        bool ok = e && cache->writeSegment(e, seg, body.data(), int32_t(body.size())) &&
                  cache->flushEntry(e);
        printf("%s\n", ok ? "ok" : "fail");
    } else if (w[0] == "get" && w.size() == 3 && segment_number(w[2], &seg)) {
        NqCache::Entry* e = cache->find(w[1].c_str());
        NqMID* data = e ? cache->getSegment(e, seg) : nullptr;
        if (!data) {
            printf("none\n");
        } else {
            std::string s(size_t(NqMidGetSize(data)), '\0');
            NqMidRead(data, 0, int32_t(s.size()), s.data());
            NqMidUnref(data);
            printf("%s %d %s\n", w[1].c_str(), int(seg), s.c_str());
        }
    } else if (w[0] == "delete" && w.size() == 2) {
        NqCache::Entry* e = cache->find(w[1].c_str());
        if (e) cache->deleteEntry(e);
        printf("%s\n", e ? "ok" : "fail");
    } else if (w[0] == "list" && w.size() == 1) {
        int32_t n = 0;
        for (NqCache::Entry* e = cache->first(); e; e = cache->next(e)) {
            char key[1100];
            int32_t got = cache->getKey(e, key, sizeof key - 1);
            key[got > 0 ? got : 0] = 0;
            printf("entry %d %s\n", int(cache->slotOf(e)), key);
            n++;
        }
        printf("end %d\n", int(n));
    } else {
        return false;
    }
    return true;
}

// One line inside an exception frame: false when it is no command or threw.
bool run_guarded(NqCache* cache, const std::vector<std::string>& words, const std::string& text) {
    volatile bool ok = false;
    NQ_TRY(frame) {
        ok = run_line(cache, words, text);
    }
    NQ_CATCH(frame) {
        ok = false;
    }
    NQ_END_TRY
    return ok;
}

} // namespace

int browse_cache(int argc, char** argv) {
    const char* root = nullptr;
    const char* script = nullptr;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--root"))
            root = argv[i + 1];
        else if (!strcmp(argv[i], "--script"))
            script = argv[i + 1];
        else
            script = nullptr, i = argc;
    }
    if (!script || argc % 2) {
        fputs("browse: cache takes [--root DIR] --script FILE\n", stderr);
        return 2;
    }
    std::vector<std::string> lines;
    if (!browse_read_script(script, &lines)) return 2;
    std::string file = root ? std::string(root) + "/sys/cache" : "";
    if (root) {
        mkdir((std::string(root) + "/sys").c_str(), 0777);
        if (!browse_load_file(file.c_str(), kPath)) {
            fprintf(stderr, "browse: cannot read %s\n", file.c_str());
            return 2;
        }
    }
    int rc = 0;
    {
        NqCache cache("cache", 6, kSizes, 128);
        for (size_t n = 0; n < lines.size() && rc == 0; n++) {
            std::string text = lines[n];
            std::vector<std::string> words = browse_words(&text);
            if (browse_passed_over(words)) continue;
            if (!run_guarded(&cache, words, text)) rc = 1;
            fflush(stdout);
            if (rc) fprintf(stderr, "browse: %s:%zu: not a command: %s\n", script, n + 1, text.c_str());
        }
    }
    NqDBStore_Stop();
    if (root && !browse_save_file(kPath, file.c_str())) {
        fprintf(stderr, "browse: cannot write %s\n", file.c_str());
        return 2;
    }
    return rc;
}
