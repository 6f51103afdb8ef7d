// The browser menu's page on the engine glue: the active page's record (URL, title, post data,
// variables) as the saved pages take it, the glue's page queries and engine commands.
#include "browser/apps/browsermenu/NaBrowserMenu.h"
#include "browser/apps/saveas/NaSaveAsService.h"
#include "browser/apps/snapshot/NaSnapshot.h"
#include "browser/engine/glue/tv_app.h"
#include "browser/engine/glue/tv_edit.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/engine/glue/tv_snapshot.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/transfer/nq_content_source.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"

namespace {

// Reads the active page through its page record; false when there is none.
template <typename Read> bool with_page(Read read) {
    TVSnapshotPage* page = TVSnapshotCapture();
    if (!page) return false;
    read(page);
    page->Release();
    return true;
}

bool glue_url(NqString* out) {
    out->set("");
    return with_page([out](TVSnapshotPage* p) { TVSnapshotGetUrl(p, out); });
}

void glue_title(NqString* out) {
    out->set("");
    with_page([out](TVSnapshotPage* p) { TVSnapshotGetTitle(p, out); });
}

NqMID* glue_post() {
    return TVGetBookmarkRequestData(TVGetActiveContext());
}

NqMID* glue_vars() {
    return TVGetBookmarkVars(TVGetActiveContext());
}

bool glue_markable() {
    return TVPageIsBookmarkable(TVGetActiveContext()) != 0;
}

bool glue_link(NqString* out) {
    out->set("");
    NqMID* url = TVGetFocusedLinkUrl(TVGetActiveContext());
    if (!url) return false;
    int32_t n = NqMidGetSize(url);
    const char* p = static_cast<const char*>(NqMidLock(url));
    int32_t length = 0;
    while (length < n && p[length])
        length++;
    out->setBytes(p, length);
    NqMidUnlock(url);
    NqMidUnref(url);
    return length > 0;
}

bool glue_complete() {
    return TVIsPageLoaded() != 0;
}

bool glue_internal(const char* url) {
    return url && TVUrlIsInternal(url) != 0;
}

bool glue_forward() {
    return TVCanGoForward() != 0;
}

bool glue_home() {
    return TVCanUseKey225() != 0;
}

bool glue_saved_pages() {
    return NaSnapshotItem::GetCount() > 0;
}

// The page record of the active page as the saved pages take it; nil without a page or for one
// that cannot be saved.
NqRefCnt* glue_capture() {
    TVSnapshotPage* page = TVSnapshotCapture();
    if (!page) return nullptr;
    if (TVSnapshotSavable(page)) return page; // the saved pages read it through the engine's table
    page->Release();
    return nullptr;
}

// A text handle's bytes up to its NUL.
void text_of(NqMID* m, NqString* out) {
    out->set("");
    int32_t n = m ? NqMidGetSize(m) : 0;
    const char* p = n > 0 ? static_cast<const char*>(NqMidLock(m)) : nullptr;
    int32_t length = 0;
    while (p && length < n && p[length])
        length++;
    if (p) out->setBytes(p, length);
    if (p) NqMidUnlock(m);
}

// The page's details from the engine's page information: the URL it came from (a saved page's
// as the page it was saved from), its content type and its title.
bool glue_details(NqString* url, NqString* type, NqString* name) {
    TVPageInfo* info = TVGetPageInfo(TVGetActiveContext());
    if (!info) return false;
    text_of(info->url, url);
    text_of(info->contentType, type);
    text_of(info->title, name);
    TVFreePageInfo(info);
    return !url->isEmpty();
}

// One item of the page as the save-as service takes it: its name, type and the bytes that came.
class PageItem : public NaSaveAsObject {
  public:
    PageItem(const NqString& name, const NqString& type, NqMID* data)
        : fName(name), fType(type), fData(data) {}
    ~PageItem() override { NqMidUnref(fData); }
    void getSuggestedName(NqString* out) override { out->set(fName.text()); }
    void getMimeType(NqString* out) override { out->set(fType.text()); }
    int32_t getSize() override { return NqMidGetSize(fData); }
    NqContentSource* openSource() override {
        return NqContentSource::CreateFromMID(fData, fType.text(), 0, true);
    }

  private:
    NqString fName, fType;
    NqMID* fData; // one reference
};

} // namespace

// The file name of an item's URL without its extension: the last path segment (before a query
// or fragment), cut at its last dot unless the dot begins it; empty for a URL ending in "/".
void NaPageItemName(const char* url, NqString* out) {
    const char* end = url;
    while (*end && *end != '?' && *end != '#')
        end++;
    const char* start = end;
    while (start > url && start[-1] != '/')
        start--;
    const char* dot = end;
    for (const char* p = start + 1; p < end; p++)
        if (*p == '.') dot = p;
    out->setBytes(start, int32_t(dot - start));
}

namespace {

// The page's pictures that arrived, offered in the save-as service's save-items view.
bool glue_items() {
    auto* list = new NaSaveAsObjectList;
    NqString url, type;
    NqMID* data = nullptr;
    for (int32_t n = 0; TVGetPageItem(n, &url, &type, &data); n++) {
        NqString name;
        NaPageItemName(url.text(), &name);
        if (name.isEmpty()) name.set("image");
        auto* item = new PageItem(name, type, data);
        list->append(item);
        item->Release();
    }
    bool shown = NaSaveAsService::ShowItems(list);
    list->Release();
    return shown;
}

void glue_find(const char* text) {
    TVFindText(text);
}

void glue_act(int32_t action) {
    switch (action) {
    case NaBrowserMenuPage::kReload:
        TVReload();
        break;
    case NaBrowserMenuPage::kForward:
        TVPostForwardKey();
        break;
    case NaBrowserMenuPage::kTop:
        TVPostBrowserKey(242);
        break;
    case NaBrowserMenuPage::kBottom:
        TVPostBrowserKey(243);
        break;
    case NaBrowserMenuPage::kCopyText:
        TVPostMenuEvent();
        break;
    case NaBrowserMenuPage::kRestart:
        // The fields' remembered entries of the browser go with the engine's state.
        NqTextEditView::ClearAutofill(kInputAutofillStore);
        TVRestartEngine();
        break;
    default:
        break; // the engine has no road for the others yet
    }
}

constexpr NaBrowserMenuPage kGluePage = {
    glue_url,      glue_title,    glue_post,    glue_vars, glue_markable,    glue_link,
    glue_complete, glue_internal, glue_forward, glue_home, glue_saved_pages, glue_capture,
    glue_details,  glue_items,    glue_find,    glue_act,
};

} // namespace

const NaBrowserMenuPage* NaBrowserMenu::GluePage() {
    return &kGluePage;
}
