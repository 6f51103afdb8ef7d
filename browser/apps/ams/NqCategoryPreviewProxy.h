// Preview images of the visible file rows of a category folder: a proxy over the rows that
// answers the preview image numbers (1 and 2) with images fetched one at a time from the
// services of the rows' URLs, spaced out in time ("app:files.ui.preview-ms-delay-subsequent"
// between two requests, "app:files.ui.preview-ms-delay-after-user-action" after the selection
// moved), most recently asked first, at most kMaxItems kept. Rows that leave the screen lose
// their pending previews unless already requested.
#pragma once

#include <cstdint>

#include "browser/framework/common/nq_array.h"
#include "browser/framework/content/nq_data_source.h"

class NqImage;
class NqMenuView;

class NqCategoryPreviewProxy : public NqDataSourceProxy {
  public:
    static constexpr int32_t kMaxItems = 50;
    // The proxy's own command events (fast16): a preview answer (fast32 the request id) and
    // the end of a delay.
    enum : uint16_t { kPreviewAnswer = 0, kDelayExpired = 1 };
    enum : int32_t { kUserAction = 0, kSubsequent = 1 };

    explicit NqCategoryPreviewProxy(NqDataSource* entries);
    ~NqCategoryPreviewProxy() override;

    NqImage* getImage(int32_t number, int32_t row) override;
    bool HandleEvent(NqEvent* event) override;

    void attachListView(NqMenuView* view);
    // Maps shown rows to rows of the entries (the sorter over this proxy); no reference.
    void setOrderSource(NqDataSourceProxy* order) { fOrder = order; }
    void setInFront(bool inFront);
    // The shown rows on screen when no list view tells them.
    void setVisibleRows(int32_t first, int32_t count);
    // The selection moved (the list view's selection event, or the owner's without one).
    void selectionChanged(int32_t row);
    // How many preview items are kept, and whether a request is outstanding (diagnostics).
    int32_t itemCount() const { return fCache.count(); }
    bool requestPending() const { return fRequestPending; }

    NqCategoryPreviewProxy(const NqCategoryPreviewProxy&) = delete;
    NqCategoryPreviewProxy& operator=(const NqCategoryPreviewProxy&) = delete;

  protected:
    uint16_t fNextRequestId = 1;

  private:
    struct Item {
        NqImage* image;
        int32_t row;
        uint16_t requestId;
    };
    void schedule(int32_t kind);
    void request(int32_t index);
    void requestNext();
    void announce();
    void trim();
    void answer(uint16_t id, NqEvent* event);
    void dropItem(int32_t index);
    void dropAll();
    int32_t findRow(int32_t row);
    int32_t findId(uint16_t id);
    void sourceEvent(int32_t code, int32_t row, int32_t span);

    NqTArray<Item> fCache;
    NqTArray<uint16_t> fUpdated;
    NqMenuView* fListView = nullptr;
    NqDataSourceProxy* fOrder = nullptr;
    uint32_t fNextRequestTime = 0;
    int32_t fFirstVisible = -1, fLastVisible = -1;
    int32_t fGivenFirst = 0, fGivenCount = -1;
    int32_t fLastSelection = -1;
    int32_t fDelayUser = -1, fDelaySubsequent = -1;
    uint32_t fDelayTimer = 0;
    bool fRequestPending = false;
    bool fInFront = true;
};
