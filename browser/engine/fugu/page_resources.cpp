// The resource list of a card window: the pictures and objects a layout loaded, one entry per
// URL, for the page's information and for saving the page.
#include "browser/engine/fugu/layout.h"

#include <cstring>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/uiobject.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

LayoutWindow* window_record(uint32_t window) {
    return window ? static_cast<LayoutWindow*>(NqMidGetPtr(word_ptr<NqMID>(window))) : nullptr;
}

PageResource* entries(LayoutWindow* w) {
    return w && w->resources
               ? static_cast<PageResource*>(NqMidGetPtr(word_ptr<NqMID>(w->resources)))
               : nullptr;
}

bool same_text(uint32_t a, uint32_t b) {
    if (!a || !b) return false;
    const char* x = static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(a)));
    const char* y = static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(b)));
    int32_t n = NqMidGetSize(word_ptr<NqMID>(a)), m = NqMidGetSize(word_ptr<NqMID>(b));
    return x && y && strncmp(x, y, size_t(n < m ? n : m)) == 0 &&
           strnlen(x, size_t(n)) == strnlen(y, size_t(m));
}

uint32_t retained(uint32_t h) {
    if (h) GlueMemRetain(word_ptr<NqMID>(h));
    return h;
}

} // namespace

void PageAddResource(uint32_t window, uint32_t url, uint32_t text, int32_t size, int32_t flag) {
    LayoutWindow* w = window_record(window);
    if (!w || !url) return;
    PageResource* e = entries(w);
    for (int32_t i = 0; e && i < w->resourceCount; i++) {
        if (!same_text(e[i].url, url)) continue;
        e[i].size = size;
        e[i].flag = flag;
        if (!e[i].text) e[i].text = retained(text);
        return;
    }
    // The list grows by one entry into a new block; it stays as it was when none is to be had.
    const int32_t bytes = int32_t(sizeof(PageResource)) * (w->resourceCount + 1);
    NqMID* grown = GlueMemAlloc(bytes, kGlueMemTry);
    if (!grown) return;
    w = window_record(window); // the record may have moved while the block was made
    if (w->resources) {
        memcpy(NqMidGetPtr(grown), entries(w), sizeof(PageResource) * size_t(w->resourceCount));
        GlueMemRelease(word_ptr<NqMID>(w->resources));
    }
    w->resources = ptr_word(grown);
    e = entries(w);
    e[w->resourceCount] = PageResource{retained(url), retained(text), size, flag};
    w->resourceCount++;
}

int32_t PageResourceCount(uint32_t window) {
    const LayoutWindow* w = window_record(window);
    return w ? w->resourceCount : 0;
}

bool PageResourceAt(uint32_t window, int32_t index, PageResource* out) {
    LayoutWindow* w = window_record(window);
    if (!w || index < 0 || index >= w->resourceCount) return false;
    *out = entries(w)[index];
    return true;
}

void PageResourcesClear(uint32_t window) {
    LayoutWindow* w = window_record(window);
    if (!w) return;
    PageResource* e = entries(w);
    for (int32_t i = 0; e && i < w->resourceCount; i++) {
        if (e[i].url) GlueMemRelease(word_ptr<NqMID>(e[i].url));
        if (e[i].text) GlueMemRelease(word_ptr<NqMID>(e[i].text));
    }
    if (w->resources) GlueMemRelease(word_ptr<NqMID>(w->resources));
    w->resources = 0;
    w->resourceCount = 0;
}

void LayoutWindowFree(uint32_t* window) {
    if (!window || !*window) return;
    PageResourcesClear(*window);
    ObjectWindowOwnerFree(&static_cast<LayoutWindow*>(NqMidGetPtr(word_ptr<NqMID>(*window)))->objects);
    GlueMemRelease(word_ptr<NqMID>(*window));
    *window = 0;
}
