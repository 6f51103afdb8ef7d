// The engine's resources: its texts and built-in icons in the resource image built with the
// library (res/engine_texts.txt and the icons res/gen_engine_res.py draws). The image is part
// of the program, so a text found stays valid however many are asked for after it; the reader
// is opened for each look-up and released again (no reader stays open past the suite's end).
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/glue/tv_icons.h"
#include "browser/engine/uitext/uitext_glue.h"
#include "browser/framework/resource/nq_resources.h"

extern const NqResImage kTVEngineRes;

namespace {

// The reader of the image for one look-up.
class EngineResources {
  public:
    EngineResources() : fResources(NqResourceFactory::OpenROM(&kTVEngineRes)) {}
    ~EngineResources() {
        if (fResources) fResources->Release();
    }
    NqResources* operator->() const { return fResources; }
    explicit operator bool() const { return fResources != nullptr; }

  private:
    NqResources* fResources;
};

} // namespace

const char* TVGetResource(int32_t number) {
    EngineResources r;
    NqResHandle h = r && number > 0 ? r->getHandle(uint32_t(number)) : NqResHandle{0, 0};
    if (h.isEmpty()) return "";
    NqString type;
    r->getResourceType(h, &type);
    if (nq_strcmp(type.text(), "string") != 0) return "";
    // An uncompressed entry of an image in memory locks in place: the text outlives the lock.
    const auto* text = static_cast<const char*>(r->lock(h));
    if (text) r->unlock(h);
    return text ? text : "";
}

NqMID* GlueResourceText(int32_t number) {
    const char* text = TVGetResource(number);
    return GlueMemNewFromBytes(text, int32_t(nq_strlen(text)) + 1);
}

NqMID* TVIconLoad(int32_t number) {
    if (!TVIconCheckNumber(number)) return nullptr;
    EngineResources r;
    if (!r) return nullptr;
    NqResHandle h = r->getHandle(uint32_t(number));
    int32_t size = h.isEmpty() ? 0 : r->getResourceSize(h);
    if (size <= 0) return nullptr;
    NqMID* m = GlueMemAlloc(size, 0);
    if (!m) return nullptr;
    bool ok = r->read(h, GlueMemLock(m));
    GlueMemUnlock(m);
    if (!ok) {
        GlueMemRelease(m);
        return nullptr;
    }
    return m;
}
