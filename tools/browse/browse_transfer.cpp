// browse transfer: one transfer from a file or URL into a memory sink, a file or a file of the
// image category, with the transfer events as the listener receives them.
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "browser/engine/framework/netinet/netinet_host_loop.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/storage/posix/nq_category.h"
#include "browser/framework/transfer/nq_transfer.h"
#include "tools/browse/browse_fetch.h"
#include "tools/browse/browse_files.h"
#include "tools/browse/browse_verbs.h"

const char kBrowseTransferUsage[] =
    "       browse transfer [--root DIR] [--chunk N] [--fail-status S] SOURCE SINK\n"
    "\n"
    "transfer moves SOURCE (a path as for content, or an http URL) into SINK (memory, a path of\n"
    "        the suite, or category:image: a new file in the first folder of the image\n"
    "        category) as a transfer of the suite and prints\n"
    "          transfer ID\n"
    "          event CODE [ARG] for each transfer event the listener receives (0 start,\n"
    "          1 data with the size, 2 end, 3 error with the code, 5 cancel)\n"
    "          file PATH (the sink's file; also copied to DIR/PATH with --root) and\n"
    "          sha256 HEX of the bytes the sink kept.\n"
    "        --chunk N: the sink prefers N bytes a write (0 none). --fail-status S: the first\n"
    "        run of the source is cut after its first write with status S (27 restarts).\n";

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

int usage(const char* why) {
    fprintf(stderr, "browse: transfer %s (see --help)\n", why);
    return 2;
}

std::string file_sha256(const char* path) {
    int32_t fd = NqFsOpen(path, kNqFsReadOnly);
    if (fd < 0) return "-";
    std::string bytes;
    char chunk[4096];
    int32_t n;
    while ((n = NqFsRead(fd, chunk, int32_t(sizeof chunk))) > 0) bytes.append(chunk, size_t(n));
    NqFsClose(fd);
    return hex_sha256(bytes.data(), bytes.size());
}

// Collects the bytes of a memory sink.
class Collector : public NqMemorySink {
  public:
    bool onData(const void* bytes, int32_t length) override {
        fBytes.assign(static_cast<const char*>(bytes ? bytes : ""), size_t(length));
        return true;
    }
    std::string fBytes;
};

// The sink of the transfer: makes its real sink at each start (a restart drops the first one
// and what it wrote), prefers the asked chunk and restarts on an interrupted network transfer.
class Target : public NqContentSink {
  public:
    Target(const char* spec, int32_t chunk) : fChunk(chunk) { fSpec = spec; }
    ~Target() override { drop(); }
    int32_t getChunkSize() override { return fChunk; }
    bool start(MimeHeaderList* headers, NqContentSource* source) override {
        drop();
        char* type = nullptr;
        if (headers && MimeHeaderGetString(headers, kHeaderContentType, &type) < 0) type = nullptr;
        std::string t = type ? type : "";
        if (type) MimeHeaderFreeString(type);
        size_t semi = t.find(';');
        if (semi != std::string::npos) t.resize(semi);
        if (fSpec == "memory") {
            fCollector = new Collector;
            fCollector->AddRef(); // ours past its own end
            fInner = fCollector;
        } else if (fSpec == "category:image") {
            // A new name in the first folder of the image category.
            NqString folder, path;
            NqCategory* images = NqCategory::Create(NqCategoryFilter{kNqCategoryImages, 57});
            bool found = images && images->nextEntry(&folder, nullptr);
            if (images) NqCategory::Destroy(images);
            if (found && NqCategory::MakeUniquePath(folder.text(), fName.c_str(), t.c_str(), &path,
                                                    false, 0))
                fFile = NqContentSink::CreateFileAtPath(path.text(), 0);
            fInner = fFile;
        } else {
            fFile = NqContentSink::CreateFileAtPath(fSpec.c_str(), 0);
            fInner = fFile;
        }
        if (!fInner) return false;
        fInner->AddRef();
        return fInner->start(headers, source);
    }
    bool startType(const char* type) override {
        MimeHeaderList* headers = MimeHeaderNew();
        if (type) MimeHeaderSetString(headers, kHeaderContentType, type);
        bool ok = start(headers, nullptr);
        MimeHeaderFree(headers);
        return ok;
    }
    bool write(const void* bytes, int32_t length, int32_t* written) override {
        return fInner && fInner->write(bytes, length, written);
    }
    void end() override {
        if (fInner) fInner->end();
        fEnded = true;
    }
    void error(int32_t code) override {
        if (fInner) fInner->error(code);
    }
    int32_t onStatus(int32_t status) override {
        return status == kNqErrInterrupted ? kStatusContinue : kStatusFail;
    }
    void print(const char* root) {
        if (!fEnded) return;
        if (fCollector) {
            printf("sha256 %s\n", hex_sha256(fCollector->fBytes.data(), fCollector->fBytes.size()).c_str());
        } else if (fFile) {
            const char* path = fFile->getFileName();
            printf("file %s\n", path);
            printf("sha256 %s\n", file_sha256(path).c_str());
            if (root) browse_save_file(path, (std::string(root) + path).c_str());
        }
    }
    std::string fName = "transfer.bin";

  private:
    void drop() {
        // A sink started again before its end: its first run is given up.
        if (fInner && !fEnded) fInner->error(kNqErrInterrupted);
        if (fInner) fInner->Release();
        if (fCollector) fCollector->Release();
        fInner = nullptr;
        fCollector = nullptr;
        fFile = nullptr;
    }

    std::string fSpec;
    int32_t fChunk;
    NqContentSink* fInner = nullptr;
    Collector* fCollector = nullptr;
    NqFileSink* fFile = nullptr;
    bool fEnded = false;
};

// Passes a source's calls on to the transfer; the first run is cut after its first write with
// the status asked for.
class CutOnce : public NqContentSource {
  public:
    CutOnce(NqContentSource* inner, int32_t status) : fInner(inner), fStatus(status) {}
    ~CutOnce() override { fInner->Release(); }
    bool start(NqContentSink* sink) override;
    int32_t cancel() override { return fInner->cancel(); }
    NqContentSource* fInner;
    int32_t fStatus;
};

class Tap : public NqContentSink {
  public:
    Tap(NqContentSink* to, CutOnce* owner) : fTo(to), fOwner(owner) { fTo->AddRef(); }
    ~Tap() override { fTo->Release(); }
    int32_t getChunkSize() override { return fTo->getChunkSize(); }
    bool start(MimeHeaderList* h, NqContentSource* s) override { return !fCut && fTo->start(h, s); }
    bool startType(const char* t) override { return !fCut && fTo->startType(t); }
    bool write(const void* bytes, int32_t length, int32_t* written) override {
        if (fCut) return false;
        bool ok = fTo->write(bytes, length, written);
        if (ok && fOwner->fStatus) {
            int32_t status = fOwner->fStatus;
            fOwner->fStatus = 0;
            fCut = true;
            // The write was taken; the source is stopped and its later calls are dropped.
            fOwner->fInner->cancel();
            fTo->error(status);
        }
        return ok;
    }
    void setInfo(uint32_t info) override {
        if (!fCut) fTo->setInfo(info);
    }
    void end() override {
        if (!fCut) fTo->end();
    }
    void error(int32_t code) override {
        if (!fCut) fTo->error(code);
    }
    int32_t onStatus(int32_t status) override { return fTo->onStatus(status); }

  private:
    NqContentSink* fTo;
    CutOnce* fOwner;
    bool fCut = false;
};

bool CutOnce::start(NqContentSink* sink) {
    Tap* tap = new Tap(sink, this);
    bool ok = fInner->start(tap);
    tap->Release();
    return ok;
}

// Prints the transfer events as they come.
class Printer : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        NqTransfer* t = NqTransfer::FromEvent(e);
        if (!t) return false;
        uint16_t code = t->getTransferType();
        if (code == NqTransfer::kEventData)
            printf("event 1 %d\n", int(t->getSize()));
        else if (code == NqTransfer::kEventError)
            printf("event 3 %d\n", int(t->getError()));
        else
            printf("event %u\n", unsigned(code));
        if (code == NqTransfer::kEventEnd) fOver = fOk = true;
        if (code == NqTransfer::kEventError || code == NqTransfer::kEventCancelTransfer) fOver = true;
        return true;
    }
    bool fOver = false;
    bool fOk = false;
};

int run(const char* root, const char* from, const char* to, int32_t chunk, int32_t failStatus) {
    bool url = !strncmp(from, "http://", 7) || !strncmp(from, "https://", 8);
    std::string suite;
    NqContentSource* source = nullptr;
    const char* slash = strrchr(from, '/');
    std::string name = slash && slash[1] ? slash + 1 : "transfer.bin";
    if (url) {
        size_t q = name.find_first_of("?#");
        if (q != std::string::npos) name.resize(q);
        // A URL goes over the network road (request manager, proxy selection, HTTP client).
        std::string error;
        if (!browse_road_start(BrowseFetchOptions{}, &error)) {
            fprintf(stderr, "browse: %s\n", error.c_str());
            return 2;
        }
        source = NqContentSource::CreateURL(from, (const char*)nullptr, 0, nullptr, 0);
    } else {
        std::string host = root ? std::string(root) + from : std::string(from);
        suite = root ? std::string(from) : "/Other/" + name;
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
        source = NqContentSource::CreateFile(suite.c_str(), true);
    }
    if (!source) {
        fprintf(stderr, "browse: no source for %s\n", from);
        browse_road_stop();
        return 2;
    }
    if (failStatus) source = new CutOnce(source, failStatus);
    int32_t total = -1;
    if (!url) {
        NqFsStatus status;
        if (NqFsStat(suite.c_str(), &status) == kNqFsErrOk) total = status.size;
    }
    Target* sink = new Target(to, chunk);
    sink->fName = name.empty() ? "transfer.bin" : name;
    Printer* printer = new Printer;
    int16_t id = NqTransfer::NewTransfer(source, total, sink, name.c_str(), printer->getSinkID(), true);
    printf("transfer %d\n", int(id));
    if (id && url)
        NetinetHostRun([](void* p) { return static_cast<Printer*>(p)->fOver; }, printer);
    while (id && !printer->fOver && NqEvent_DispatchOne()) {
    }
    while (NqEvent_DispatchOne()) {
    }
    sink->print(root);
    bool ok = printer->fOk;
    printer->Release();
    sink->Release();
    source->Release();
    if (!suite.empty()) NqFsDelete(suite.c_str());
    browse_road_stop();
    return ok ? 0 : 1;
}

bool number(const char* text, long low, long high, long* out) {
    char* end = nullptr;
    *out = strtol(text, &end, 10);
    return *text && !*end && *out >= low && *out <= high;
}

} // namespace

int browse_transfer(int argc, char** argv) {
    const char* root = nullptr;
    const char* from = nullptr;
    const char* to = nullptr;
    long chunk = 0, fail = 0;
    for (int i = 2; i < argc; i++) {
        bool value = i + 1 < argc;
        if (!strcmp(argv[i], "--root") && value) {
            root = argv[++i];
        } else if (!strcmp(argv[i], "--chunk") && value) {
            if (!number(argv[++i], 0, 65536, &chunk)) return usage("takes 0 to 65536 after --chunk");
        } else if (!strcmp(argv[i], "--fail-status") && value) {
            if (!number(argv[++i], -2000, 1000, &fail) || fail == 0)
                return usage("takes a nonzero status after --fail-status");
        } else if (argv[i][0] != '-' && !from) {
            from = argv[i];
        } else if (argv[i][0] != '-' && !to) {
            to = argv[i];
        } else {
            return usage(("takes no " + std::string(argv[i])).c_str());
        }
    }
    if (!from || !to) return usage("needs a SOURCE and a SINK");
    if (strcmp(to, "memory") != 0 && strcmp(to, "category:image") != 0 && to[0] != '/')
        return usage("takes memory, category:image or a path of the suite as its SINK");
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqSysEvents_Start();
    NqConfigAdminStart();
    NqContent_Start();
    NqTransfer_Start();
    int rc = run(root, from, to, int32_t(chunk), int32_t(fail));
    NqTransfer_Stop();
    NqContent_Stop();
    NqConfigAdminStop();
    NqSysEvents_Stop();
    NqEvent_FlushSystemQueue();
    NqEvent_Stop();
    return rc;
}
