// Show control's part for the style module in its least form until it lands: sheets come from a
// fetcher the host installs (browse page's GET), each URL fetched once and kept; the changed
// mark and the relayouts asked are recorded for the tests. Waits for the browser engine core and
// the WML interface manager, WMLScript and engine glue.
#include <cstring>
#include <string>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/css/css_neighbours.h"
#include "browser/engine/framework/request/url.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

CssSheetFetcher g_fetcher = nullptr;
std::string g_base;
int32_t g_fetches = 0;
int32_t g_relayouts = 0;
int32_t g_changed = 0;
constexpr int32_t kKept = 16;
struct Kept {
    std::string url;
    uint32_t text; // handle, or 0 for a sheet that could not be fetched
} g_kept[kKept];
int32_t g_keptCount = 0;

uint32_t copy(uint32_t text) {
    if (!text) return 0;
    const char* p = static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(text)));
    NqMID* m = GlueMemNewFromBytes(p, int32_t(strlen(p)) + 1);
    return m ? ptr_word(m) : 0;
}

} // namespace

uint32_t ShowLoadStyleSheet(const char* relativeUrl, int32_t fetch, int32_t* status) {
    if (status) *status = 4;
    if (!relativeUrl || !*relativeUrl) return 0;
    // Resolved against the page base, as the page's images are.
    std::string resolved(kUrlMax, '\0');
    const char* url = relativeUrl;
    if (!g_base.empty() && UrlIsRelative(relativeUrl) &&
        UrlResolve(resolved.data(), g_base.c_str(), relativeUrl) > 0)
        url = resolved.c_str();
    for (int32_t i = 0; i < g_keptCount; i++)
        if (g_kept[i].url == url) {
            if (status) *status = g_kept[i].text ? 2 : 3;
            return copy(g_kept[i].text);
        }
    if (!fetch) {
        if (status) *status = 8;
        return 0;
    }
    if (!g_fetcher) return 0;
    g_fetches++;
    int32_t got = 0;
    uint32_t text = g_fetcher(url, &got);
    if (status) *status = text ? 2 : got;
    if (g_keptCount == kKept) return text; // not kept: the caller's
    g_kept[g_keptCount++] = {url, text};
    return copy(text);
}

int32_t ShowStyleSheetsChanged() {
    return g_changed;
}

void ShowSetStyleSheetsChanged(int32_t changed) {
    g_changed = changed;
}

int32_t ShowStyleSheetRequests() {
    return 0;
}

const char* ShowPageBaseUrl() {
    return g_base.c_str();
}

uint32_t ShowShownContext() {
    return 0;
}

void UICardRelayout(uint32_t) {
    g_relayouts++;
}

void css_standin_set_fetcher(CssSheetFetcher fetcher) {
    g_fetcher = fetcher;
}

void css_standin_set_base(const char* url) {
    g_base = url ? url : "";
}

int32_t css_standin_fetches() {
    return g_fetches;
}

int32_t css_standin_relayouts() {
    return g_relayouts;
}

void css_standin_reset() {
    for (int32_t i = 0; i < g_keptCount; i++)
        if (g_kept[i].text) GlueMemRelease(word_ptr<NqMID>(g_kept[i].text));
    g_keptCount = 0;
    g_fetcher = nullptr;
    g_base.clear();
    g_fetches = g_relayouts = g_changed = 0;
}
