// The engine's resources: its texts and built-in icons in the resource image built with the
// library (res/engine_texts.txt and the icons res/gen_engine_res.py draws). The image is part
// of the program: it is checked once and read in place, without a reader or an allocation (the
// layout asks for its texts also where the suite's memory does not run, as in the host tools),
// so a text found stays valid however many are asked for after it.
#include <cstring>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/glue/tv_icons.h"
#include "browser/engine/uitext/uitext_glue.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/resource/ores_format.h"
#include "browser/engine/glue/tv_glue.h"
#include "ruda/klvn/devlayer/dev_attributes.h"

extern const NqResImage kTVEngineRes;

namespace {

struct Found {
    const uint8_t* data;
    uint32_t size;
    const char* type;
};

const uint8_t* image() {
    return static_cast<const uint8_t*>(kTVEngineRes.fData);
}

uint32_t word(uint64_t pos) {
    uint32_t v;
    memcpy(&v, image() + pos, 4);
    return v; // the image and the handset are little-endian
}

bool fetch(void*, uint32_t pos, void* out, uint32_t n) {
    if (uint64_t(pos) + n > kTVEngineRes.fSize) return false;
    memcpy(out, image() + pos, n);
    return true;
}

// The image's layout, checked at the first look-up (a version-2 image: ids by the fixed table).
const OresLayout* layout() {
    static OresLayout checked;
    static int state = 0; // 0 not yet, 1 good, -1 bad
    if (state == 0) {
        OresSource source{nullptr, fetch, kTVEngineRes.fSize};
        state = ores_check(source, &checked) && checked.version == 2 && checked.idTable ? 1 : -1;
    }
    return state == 1 ? &checked : nullptr;
}

bool find(uint32_t id, Found* out) {
    const OresLayout* l = layout();
    if (!l || id == 0) return false;
    int64_t lo = 0, hi = int64_t(l->count) - 1;
    while (lo <= hi) {
        int64_t mid = (lo + hi) / 2;
        uint32_t at = word(l->idTable + 8 * uint64_t(mid));
        if (at == id) {
            uint32_t index = word(l->idTable + 8 * uint64_t(mid) + 4);
            uint64_t pos = ores_entry_pos(index, word(4 * (uint64_t(index) + 3)));
            uint32_t group = word(pos + 4);
            uint64_t groupPos =
                ores_group_pos(l->entries, group, word(4 * (uint64_t(l->entries) + 4 + group)));
            out->data = image() + pos + 8;
            out->size = word(pos);
            out->type = reinterpret_cast<const char*>(image() + groupPos + 12);
            return true;
        }
        if (at < id)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return false;
}

} // namespace

const char* TVGetResource(int32_t number) {
    Found f;
    if (number <= 0 || !find(uint32_t(number), &f) || nq_strcmp(f.type, "string") != 0 ||
        f.size == 0 || f.data[f.size - 1] != 0)
        return "";
    return reinterpret_cast<const char*>(f.data);
}

const uint8_t* TVResourceData(int32_t id, int32_t* size) {
    Found f;
    bool text = id > 0 && find(uint32_t(id), &f) && nq_strcmp(f.type, "string") == 0 && f.size > 0 &&
                f.data[f.size - 1] == 0;
    if (size) *size = text ? int32_t(f.size) : 0;
    return text ? f.data : nullptr;
}

const char* TVGetLocaleName() {
    const char* tag = DevLocaleGetTag();
    return tag ? tag : "";
}

NqMID* GlueResourceText(int32_t number) {
    const char* text = TVGetResource(number);
    return GlueMemNewFromBytes(text, int32_t(nq_strlen(text)) + 1);
}

NqMID* TVResourceImageLoad(int32_t id) {
    Found f;
    if (id <= 0 || !find(uint32_t(id), &f) || nq_strcmp(f.type, "image/bmp") != 0 || f.size == 0)
        return nullptr;
    return GlueMemNewFromBytes(f.data, int32_t(f.size));
}

NqMID* TVIconLoad(int32_t number) {
    Found f;
    if (!TVIconCheckNumber(number) || !find(uint32_t(number), &f) ||
        nq_strcmp(f.type, "image/bmp") != 0 || f.size == 0)
        return nullptr;
    return GlueMemNewFromBytes(f.data, int32_t(f.size));
}
