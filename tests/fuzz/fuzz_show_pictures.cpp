// What the layout engine asks of show control's image loads in fuzz targets that run without an
// engine: pictures asked from the source the target installs on every load, the data held by
// the caller's record.
#include <initializer_list>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/show/show.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/framework/apps/nq_apps_neighbours.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {
ShowImageSource g_images = nullptr;
} // namespace

void ShowHostOpen(ShowSheetSource) {}

void ShowHostClose() {
    g_images = nullptr;
}

void ShowHostSetImageSource(ShowImageSource source) {
    g_images = source;
}

uint32_t BrowserLoadImage(uint32_t url, uint32_t, int32_t fetchNow, int32_t, ImageSource* source,
                          uint32_t, int32_t* status, const char*, int32_t) {
    source->url = url;
    if (!url) return *status = 4, 0;
    if (!fetchNow) return *status = 8, 0;
    if (!g_images) return *status = 4, 0;
    char type[128] = "";
    int32_t got = 4;
    uint32_t data = g_images(static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(url))), &got,
                             type, sizeof type);
    source->word = data;
    source->contentType = uint8_t(ContentTypeFromString(type));
    *status = got;
    return data;
}

void ImageSourceFree(ImageSource* source) {
    for (uint32_t* h : {&source->url, &source->icon, &source->word}) {
        if (*h) GlueMemRelease(word_ptr<NqMID>(*h));
        *h = 0;
    }
}
