#include "browser/apps/common/nq_app_resources.h"

#include <cstring>

#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/resource/nq_locale.h"

namespace {

// The pack stays open between uses: every label and notice of the applications is looked up
// when used, and opening the pack checks its whole image again. It is kept for one locale and
// one start of the memory manager (a pack of an ended heap went with it and is only
// forgotten), and let go before the toolkit stops, so the resources end with nothing open.
NqMutex gPackLock;
NqResources* gPack;
int32_t gPackLocale;
uint32_t gPackHeap;

void let_pack_go() {
    gPackLock.lock();
    NqResources* pack = gPack;
    bool live = pack && gPackHeap == NqMemoryManager_Generation();
    gPack = nullptr;
    gPackLock.unlock();
    if (live) NqRefCntLockedRelease(pack);
}

class AppPackInit : public NqInitObject {
  public:
    AppPackInit() : NqInitObject(kFirstToolkit) {}
    void Terminate() override { let_pack_go(); }
};
AppPackInit gAppPackInit;

} // namespace

NqResources* NqAppResourcesOpen() {
    int32_t locale = NqLocale::GetCurrent();
    uint32_t heap = NqMemoryManager_Generation();
    NqResources* stale = nullptr;
    gPackLock.lock();
    if (gPack && gPackHeap != heap) gPack = nullptr;
    if (gPack && gPackLocale != locale) {
        stale = gPack;
        gPack = nullptr;
    }
    if (!gPack) {
        gPack = NqResourceFactory::Open(&kNqAppResourceDescriptor);
        gPackLocale = locale;
        gPackHeap = heap;
    }
    NqResources* pack = gPack;
    if (pack) NqRefCntLockedAddRef(pack);
    gPackLock.unlock();
    if (stale) NqRefCntLockedRelease(stale);
    return pack;
}

NqImage* NqAppImage(uint32_t id) {
    NqResources* pack = NqAppResourcesOpen();
    if (!pack) return nullptr;
    NqImage* image = pack->getImage(id);
    pack->Release();
    return image;
}

void NqAppText(uint32_t id, NqString* out) {
    NqAppTextOr(id, "**not found**", out);
}

void NqAppTextOr(uint32_t id, const char* fallback, NqString* out) {
    NqResources* res = NqAppResourcesOpen();
    if (!res || !res->getString(id, out)) out->set(fallback);
    if (res) res->Release();
}

void NqAppFillText(NqString* out, const char* pattern, const char* const* args, int32_t count) {
    NqString result;
    int32_t used = 0;
    const char* p = pattern ? pattern : "";
    while (*p) {
        const char* q = p;
        while (*q && *q != '%')
            q++;
        result.appendBytes(p, int32_t(q - p));
        if (!*q) break;
        // Flags, width and precision of a conversion are skipped ("%03.3d").
        const char* c = q + 1;
        while (*c && strchr("0123456789.-+ #", *c))
            c++;
        if (*c == 's' || *c == 'd' || *c == 'u') {
            if (used < count && args[used]) result.append(args[used]);
            used++;
            p = c + 1;
        } else if (*c == '%') {
            result.appendAsciiChar('%');
            p = c + 1;
        } else {
            result.appendAsciiChar('%');
            p = q + 1;
        }
    }
    *out = result;
}

void NqAppFormat(NqString* out, uint32_t id, const char* const* args, int32_t count) {
    NqString pattern;
    NqAppText(id, &pattern);
    NqAppFillText(out, pattern.text(), args, count);
}
