// What a soft-key popup looks like, read from the popup description (framework resource 1131,
// compiled mark-up): its preferred size, alignment in the dialog area, the intents and labels of
// its own two soft keys, icons, the menu's row count, properties of its layer and a title bar.
// Attributes that are absent keep the defaults below; no description at all keeps them all.
#pragma once

#include <cstdint>

#include "browser/framework/common/xml/nq_rodom.h"

class NqEventSink;

struct NqSoftKeyPopupDesc {
    static constexpr uint32_t kResourceID = 1131;
    static constexpr int32_t kLabelBytes = 64;
    enum Align : int32_t { kStart = 0, kCenter = 1, kEnd = 2 };

    int32_t fWidth = 0, fHeight = 0; // 16.16, 0: the menu's own preferred size
    int32_t fHAlign = kEnd;          // left, centre, right
    int32_t fVAlign = kEnd;          // top, centre, bottom
    int32_t fOkIntent = 18;
    int32_t fCloseIntent = 4;
    char fOkLabel[kLabelBytes] = {};    // empty: the standard label of the intent
    char fCloseLabel[kLabelBytes] = {}; // empty: the standard label of the intent
    bool fDisableIcons = false;
    bool fUsePreferredSize = false;
    int32_t fMenuRowCount = 0; // 0: as many rows as the entries need

    // Reads the root element's attributes; false (defaults kept) for a missing root.
    bool read(const NqRODom* dom, const NqRODom::Node* root);
};

// The description held in a DOM: from the system resources, else empty.
class NqSoftKeyPopupDescDom {
  public:
    NqSoftKeyPopupDescDom();
    ~NqSoftKeyPopupDescDom();
    const NqRODom* dom() const { return &fDom; }
    const NqRODom::Node* root() const { return fDom.valid() ? fDom.getRootNode() : nullptr; }
    // Every "view-dict" child {name, integer value} becomes a property of the sink.
    void applyViewDict(NqEventSink* sink) const;
    const NqRODom::Node* titleBar() const;

  private:
    NqRODom fDom;
};
