// The category rows' preview images: a small most-recent-last cache of items per entries row,
// one outstanding request, delays on the suite's timers.
#include "browser/apps/ams/NqCategoryPreviewProxy.h"

#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/content/nq_folder.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/view/menu/NqMenuView.h"

namespace {
constexpr uint32_t kLongestDelay = 60000;

int32_t config_delay(const char* key, int32_t fallback) {
    int32_t v = 0;
    if (!NqConfigGetInt(key, &v)) return fallback;
    // Delays are milliseconds below a minute.
    return v < 0 ? 0 : v >= int32_t(kLongestDelay) ? int32_t(kLongestDelay) - 1 : v;
}

// Whether a is later than b on the wrapping millisecond clock.
bool later(uint32_t a, uint32_t b) {
    return int32_t(a - b) > 0;
}
} // namespace

NqCategoryPreviewProxy::NqCategoryPreviewProxy(NqDataSource* entries) : NqDataSourceProxy(entries) {
    NQ_ASSERT_MSG(entries != nullptr, "pData != nil");
}

NqCategoryPreviewProxy::~NqCategoryPreviewProxy() {
    if (fDelayTimer) NqEvent::CancelDelayed(fDelayTimer);
    attachListView(nullptr);
    dropAll();
}

void NqCategoryPreviewProxy::dropItem(int32_t index) {
    if (fCache[index].image) fCache[index].image->Release();
    fCache.RemoveAt(index);
}

void NqCategoryPreviewProxy::dropAll() {
    while (fCache.count() > 0) dropItem(fCache.count() - 1);
    fUpdated.SetCount(0);
}

int32_t NqCategoryPreviewProxy::findRow(int32_t row) {
    for (int32_t i = 0; i < fCache.count(); i++)
        if (fCache[i].row == row) return i;
    return -1;
}

int32_t NqCategoryPreviewProxy::findId(uint16_t id) {
    for (int32_t i = 0; id && i < fCache.count(); i++)
        if (fCache[i].requestId == id) return i;
    return -1;
}

void NqCategoryPreviewProxy::attachListView(NqMenuView* view) {
    if (fListView) NqEventSink::RemoveListener(fListView, this);
    fListView = view;
    if (fListView) NqEventSink::AddListener(fListView, this);
    fFirstVisible = fLastVisible = -1;
}

void NqCategoryPreviewProxy::setVisibleRows(int32_t first, int32_t count) {
    fGivenFirst = first;
    fGivenCount = count;
}

void NqCategoryPreviewProxy::schedule(int32_t kind) {
    if (fDelayUser < 0)
        fDelayUser = config_delay("app:files.ui.preview-ms-delay-after-user-action", 2000);
    if (fDelaySubsequent < 0)
        fDelaySubsequent = config_delay("app:files.ui.preview-ms-delay-subsequent", 500);
    if (fNextRequestTime == 0) kind = kUserAction;
    uint32_t delay = kind == kUserAction ? uint32_t(fDelayUser)
                     : kind == kSubsequent ? uint32_t(fDelaySubsequent)
                                           : 0;
    uint32_t at = NqTimer_Now() + delay;
    if (at == 0) at = 1; // 0 means never scheduled
    if (fNextRequestTime == 0 || later(at, fNextRequestTime)) fNextRequestTime = at;
}

void NqCategoryPreviewProxy::trim() {
    int32_t total = fOrder ? fOrder->getRowCount() : getRowCount();
    int32_t first, count;
    if (fListView) {
        NqMenuScrollState s{};
        fListView->getScrollState(&s);
        first = s.fTop;
        count = s.fVisibleRows;
    } else {
        first = fGivenFirst;
        count = fGivenCount < 0 ? total : fGivenCount;
    }
    if (first < 0) first = 0;
    if (first > total) first = total;
    int32_t last = first + count - 1;
    if (last >= total) last = total - 1;
    if (last < first - 1) last = first - 1;
    if (first == fFirstVisible && last == fLastVisible) return;
    fFirstVisible = first;
    fLastVisible = last;
    NqTArray<int32_t> rows;
    for (int32_t r = first; r <= last; r++) rows.Append(fOrder ? fOrder->mapRow(r) : r);
    for (int32_t i = fCache.count() - 1; i >= 0; i--) {
        if (fCache[i].requestId) continue;
        bool visible = false;
        for (int32_t k = 0; k < rows.count() && !visible; k++) visible = rows[k] == fCache[i].row;
        if (!visible) dropItem(i);
    }
}

NqImage* NqCategoryPreviewProxy::getImage(int32_t number, int32_t row) {
    if (number != 1 && number != 2) return NqDataSourceProxy::getImage(number, row);
    trim();
    int32_t at = findRow(row);
    if (at >= 0) {
        Item item = fCache[at];
        fCache.RemoveAt(at);
        fCache.Append(item);
    } else {
        while (fCache.count() >= kMaxItems) dropItem(0);
        fCache.Append(Item{nullptr, row, 0});
    }
    at = fCache.count() - 1;
    if (NqImage* image = fCache[at].image) {
        image->AddRef();
        return image;
    }
    if (fCache[at].requestId == 0 && !fRequestPending && fInFront) request(at);
    return NqDataSourceProxy::getImage(number, row);
}

void NqCategoryPreviewProxy::request(int32_t index) {
    NQ_ASSERT_MSG(fInFront && !fRequestPending, "fInFront && !fRequestPending");
    if (fNextRequestTime == 0) schedule(kUserAction);
    uint32_t now = NqTimer_Now();
    if (later(fNextRequestTime, now)) {
        uint32_t delay = fNextRequestTime - now;
        NQ_ASSERT_MSG(delay < kLongestDelay, "delay < 1000ul * 60");
        if (delay >= kLongestDelay) delay = kLongestDelay - 1;
        NqEvent* e = new NqEvent(kCmd_NqEvent, getSinkID());
        e->setFast16(kDelayExpired);
        fDelayTimer = NqEvent::PostDelayedTo(e, int32_t(delay), getSinkID());
        fRequestPending = true;
        return;
    }
    uint16_t id = fNextRequestId;
    fNextRequestId = id == 0xFFFF ? 1 : uint16_t(id + 1);
    fCache[index].requestId = id;
    NqString url;
    if (!NqDataSourceProxy::getString(&url, NqFolderEntry::kURLString, fCache[index].row) ||
        url.isEmpty())
        return;
    schedule(kSubsequent);
    NqEvent* response = new NqEvent(kCmd_NqEvent, getSinkID());
    response->setFast16(kPreviewAnswer);
    response->setFast32(id);
    if (NqService::RequestPreviewURL(url.text(), response, nullptr)) fRequestPending = true;
    else delete response;
}

void NqCategoryPreviewProxy::requestNext() {
    while (!fRequestPending && fInFront) {
        int32_t at = -1;
        for (int32_t i = fCache.count() - 1; i >= 0 && at < 0; i--)
            if (fCache[i].requestId == 0) at = i;
        if (at < 0) return;
        request(at);
    }
}

void NqCategoryPreviewProxy::announce() {
    for (int32_t i = 0; i < fUpdated.count(); i++) {
        int32_t at = findId(fUpdated[i]);
        if (at < 0) continue;
        sourceChanged(NqDataSourceEvent::kChange, fCache[at].row);
        schedule(kSubsequent);
    }
    fUpdated.SetCount(0);
}

void NqCategoryPreviewProxy::answer(uint16_t id, NqEvent* event) {
    int32_t at = findId(id);
    if (at >= 0) {
        auto* content = static_cast<NqContent*>(event->findRefCnt(kServiceContent));
        NqImage* image = content ? content->getImage() : nullptr;
        NqImageSize size{};
        if (image && image->getSize(&size)) {
            if (fCache[at].image) fCache[at].image->Release();
            fCache[at].image = image;
            fUpdated.Append(id);
            if (fInFront) announce();
        } else if (image) {
            image->Release();
        }
    }
    fRequestPending = false;
    schedule(kSubsequent);
    if (fInFront) requestNext();
}

void NqCategoryPreviewProxy::selectionChanged(int32_t row) {
    if (row == fLastSelection) return;
    schedule(kUserAction);
    fLastSelection = row;
}

void NqCategoryPreviewProxy::setInFront(bool inFront) {
    fInFront = inFront;
    if (!inFront) return;
    schedule(kUserAction);
    if (!fRequestPending) requestNext();
    announce();
}

void NqCategoryPreviewProxy::sourceEvent(int32_t code, int32_t row, int32_t span) {
    switch (code) {
    case NqDataSourceEvent::kInsert:
    case NqDataSourceEvent::kInsertRange:
        for (int32_t i = 0; i < fCache.count(); i++)
            if (fCache[i].row >= row) fCache[i].row += span;
        break;
    case NqDataSourceEvent::kRemove: {
        int32_t at = findRow(row);
        if (at >= 0) dropItem(at);
        for (int32_t i = 0; i < fCache.count(); i++)
            if (fCache[i].row > row) fCache[i].row--;
        break;
    }
    case NqDataSourceEvent::kChange: break;
    default: dropAll(); break;
    }
    fFirstVisible = fLastVisible = -1;
}

bool NqCategoryPreviewProxy::HandleEvent(NqEvent* event) {
    if (event->getType() == kCmd_NqEvent && event->getSinkID() == getSinkID()) {
        if (event->getFast16() == kPreviewAnswer) {
            answer(uint16_t(event->getFast32()), event);
        } else if (event->getFast16() == kDelayExpired) {
            fDelayTimer = 0;
            fRequestPending = false;
            if (fInFront) {
                requestNext();
                announce();
            }
        }
        return true;
    }
    if (NqDataSourceEvent* d = NqDataSourceEvent::FromEvent(event)) {
        sourceEvent(d->getCode(), d->getRow(), d->getSpan());
        return NqDataSourceProxy::HandleEvent(event);
    }
    if (event->getType() == kWidget_NqEvent && fListView && event->getFast16() == 1) {
        selectionChanged(fListView->getSelection());
        return false;
    }
    return NqDataSourceProxy::HandleEvent(event);
}
