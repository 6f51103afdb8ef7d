// browse content: one file or URL through the content model on the host: its type and
// capability word, the push source's calls into a memory sink and the digest of the bytes the
// sink received; with --seek, the steps of a script on the content's seekable source.
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/framework/netinet/netinet_host_loop.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/apps/NqAppTable.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/content/nq_content_service.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/transfer/nq_content_source.h"
#include "tools/browse/browse_fetch.h"
#include "tools/browse/browse_files.h"
#include "tools/browse/browse_verbs.h"

const char kBrowseContentUsage[] =
    "       browse content [--root DIR] [--chunk N] [--seek SCRIPT] URL-OR-PATH\n"
    "       browse content app:\n"
    "\n"
    "content reads a file (PATH as the suite names it, taken from DIR/PATH on the host, or the\n"
    "        host file PATH without --root; it is the suite's /Other/NAME then) or fetches an\n"
    "        http URL through the content model and prints\n"
    "          type MIME (the file's by its extension, the response's Content-Type)\n"
    "          caps WORD (the content's capability word; a URL's push source alone: 1)\n"
    "          start, write N for each write offered, then end or error CODE: the push\n"
    "          source's calls into a memory sink preferring N bytes a write (--chunk; 0 none)\n"
    "          sha256 HEX of the bytes the sink received.\n"
    "        --seek runs SCRIPT on the seekable source instead: steps separated by blanks,\n"
    "        sOFFSET:WHENCE (a seek) and rLENGTH (a read), one line each:\n"
    "          seek OFFSET WHENCE = POSITION, read LENGTH = COUNT sha256 HEX.\n"
    "        app: prints the application folder document the content service generates.\n";

namespace {

std::string hex_sha256(const void* bytes, size_t length) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes, length, digest, &n, EVP_sha256(), nullptr);
    std::string out;
    char two[3];
    for (unsigned int i = 0; i < n; i++) {
        snprintf(two, sizeof two, "%02x", digest[i]);
        out += two;
    }
    return out;
}

// Prints what the source does to it; the digest when its bytes are handed over.
class Printer : public NqMemorySink {
  public:
    Printer(int32_t chunk, bool* over, std::string* type)
        : fChunk(chunk), fOver(over), fType(type) {}
    int32_t getChunkSize() override { return fChunk; }
    bool startType(const char* type) override {
        if (fType->empty()) *fType = type ? type : "";
        fLines.push_back("start");
        return NqMemorySink::startType(type);
    }
    bool write(const void* bytes, int32_t length, int32_t* written) override {
        fLines.push_back("write " + std::to_string(length));
        return NqMemorySink::write(bytes, length, written);
    }
    void error(int32_t code) override {
        fLines.push_back("error " + std::to_string(code));
        NqMemorySink::error(code);
    }
    void end() override {
        if (fLines.empty() || fLines.back().compare(0, 6, "error ") != 0) fLines.push_back("end");
        NqMemorySink::end();
    }
    int32_t onStatus(int32_t) override { return kStatusFail; }
    bool onData(const void* bytes, int32_t length) override {
        fLines.push_back("sha256 " + hex_sha256(bytes ? bytes : "", size_t(length)));
        *fOver = true;
        return true;
    }
    std::vector<std::string> fLines;

  private:
    int32_t fChunk;
    bool* fOver;
    std::string* fType;
};

int usage(const char* why) {
    fprintf(stderr, "browse: content %s (see --help)\n", why);
    return 2;
}

// A seek script's steps on the source.
int run_script(NqSeekableSource* source, const char* script) {
    std::vector<char> buffer;
    for (const char* p = script; *p;) {
        while (*p == ' ') p++;
        if (!*p) break;
        char kind = *p++;
        char* end = nullptr;
        long a = strtol(p, &end, 10);
        if (end == p) return usage("has a step without a number");
        p = end;
        if (kind == 's') {
            if (*p != ':') return usage("has a seek without :WHENCE");
            long whence = strtol(p + 1, &end, 10);
            if (end == p + 1) return usage("has a seek without WHENCE");
            p = end;
            printf("seek %ld %ld = %d\n", a, whence, int(source->seek(int32_t(a), int32_t(whence))));
        } else if (kind == 'r') {
            if (a < 0 || a > (1 << 24)) return usage("reads 0 to 16777216 bytes a step");
            buffer.assign(size_t(a) + 1, 0);
            int32_t n = source->read(buffer.data(), int32_t(a));
            printf("read %ld = %d sha256 %s\n", a, int(n),
                   hex_sha256(buffer.data(), size_t(n > 0 ? n : 0)).c_str());
        } else {
            return usage("knows the steps s and r only");
        }
        if (*p && *p != ' ') return usage("has a step that does not end");
    }
    return 0;
}

int content_of_file(const char* root, const char* path, int32_t chunk, const char* script) {
    std::string host, suite;
    if (root) {
        host = std::string(root) + path;
        suite = path;
    } else {
        host = path;
        const char* slash = strrchr(path, '/');
        suite = std::string("/Other/") + (slash ? slash + 1 : path);
    }
    FILE* probe = fopen(host.c_str(), "rb");
    if (!probe) {
        fprintf(stderr, "browse: cannot read %s\n", host.c_str());
        return 2;
    }
    fclose(probe);
    if (!browse_load_file(host.c_str(), suite.c_str())) {
        fprintf(stderr, "browse: the suite's file layer cannot hold %s\n", host.c_str());
        return 2;
    }
    NqContent* content = NqContent::CreateFromFile(suite.c_str(), nullptr, nullptr);
    if (!content) {
        fprintf(stderr, "browse: no content for %s\n", suite.c_str());
        return 2;
    }
    NqString type;
    content->getMimeType(&type);
    printf("type %s\n", type.isEmpty() ? "-" : type.text());
    printf("caps %u\n", unsigned(content->getCapabilities()));
    int rc = 0;
    if (script) {
        NqSeekableSource* source = content->getSeekableSource(2);
        if (!source) {
            fprintf(stderr, "browse: no seekable source for %s\n", suite.c_str());
            rc = 2;
        } else {
            rc = run_script(source, script);
            source->Release();
        }
    } else {
        NqContentSource* source = content->getSource(0);
        bool over = false;
        std::string seen;
        Printer* sink = new Printer(chunk, &over, &seen);
        sink->AddRef(); // kept for its lines past its own end
        if (source) source->start(sink);
        for (const std::string& line : sink->fLines) puts(line.c_str());
        sink->Release();
        if (source) source->Release();
    }
    content->Release();
    NqFsDelete(suite.c_str());
    return rc;
}

bool is_over(void* over) {
    return *static_cast<bool*>(over);
}

// A URL goes over the network road: the request manager, the proxy selection (one internet
// access point) and the HTTP client.
int content_of_url(const char* url, int32_t chunk) {
    std::string error;
    if (!browse_road_start(BrowseFetchOptions{}, &error)) {
        fprintf(stderr, "browse: %s\n", error.c_str());
        return 2;
    }
    NqContentSource* source = NqContentSource::CreateURL(url, (const char*)nullptr, 0, nullptr, 0);
    if (!source) {
        browse_road_stop();
        return usage("needs a URL or a path");
    }
    bool over = false;
    std::string type;
    Printer* sink = new Printer(chunk, &over, &type);
    sink->AddRef();
    source->start(sink);
    NetinetHostRun(is_over, &over);
    printf("type %s\n", type.empty() ? "-" : type.c_str());
    printf("caps %u\n", unsigned(NqContent::kCanSource));
    for (const std::string& line : sink->fLines) puts(line.c_str());
    source->Release();
    sink->Release();
    browse_road_stop();
    return over ? 0 : 1;
}

// The application folder of every application the table knows.
int app_folder() {
    std::vector<const char*> names;
    for (const NqAppTableRow* r = NqAppTable::First(); r; r = NqAppTable::Next(r))
        if (r->name && r->name()) names.push_back(r->name());
    NqMID* document = NqContentServiceAppFolder(names.data(), int32_t(names.size()));
    if (!document) return 2;
    fwrite(NqMidLock(document), 1, size_t(NqMidGetSize(document)), stdout);
    NqMidUnlock(document);
    putchar('\n');
    NqMidUnref(document);
    return 0;
}

} // namespace

int browse_content(int argc, char** argv) {
    const char* root = nullptr;
    const char* script = nullptr;
    const char* target = nullptr;
    long chunk = 0;
    for (int i = 2; i < argc; i++) {
        bool value = i + 1 < argc;
        if (!strcmp(argv[i], "--root") && value) {
            root = argv[++i];
        } else if (!strcmp(argv[i], "--seek") && value) {
            script = argv[++i];
        } else if (!strcmp(argv[i], "--chunk") && value) {
            char* end = nullptr;
            chunk = strtol(argv[++i], &end, 10);
            if (!*argv[i] || *end || chunk < INT32_MIN || chunk > INT32_MAX)
                return usage("takes a number after --chunk");
        } else if (argv[i][0] != '-' && !target) {
            target = argv[i];
        } else {
            return usage(("takes no " + std::string(argv[i])).c_str());
        }
    }
    if (!target) return usage("needs a URL or a path");
    if (!strcmp(target, "app:")) return app_folder();
    bool url = !strncmp(target, "http://", 7) || !strncmp(target, "https://", 8);
    if (url && script) return usage("seeks in files only");
    if (url && root) return usage("takes --root for files only");
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqSysEvents_Start();
    NqConfigAdminStart();
    NqContent_Start();
    int rc = url ? content_of_url(target, int32_t(chunk))
                 : content_of_file(root, target, int32_t(chunk), script);
    NqContent_Stop();
    NqConfigAdminStop();
    NqSysEvents_Stop();
    NqEvent_FlushSystemQueue();
    NqEvent_Stop();
    return rc;
}
