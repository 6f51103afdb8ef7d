// The soft-key popup: the entries that did not fit on the soft keys, listed by a menu view over
// a soft-key data source in a dialog frame that slides up from the bottom edge; cascades open
// one level at a time (a menu per level, sliding over the one before) or, on a handset with
// "cascading-popup", side by side (a dialog frame per level, each deeper one 6 pixels further
// up and left), and the popup closes with a reason (0 chosen, 1 dismissed, 2 left at the first
// level). Its size, alignment, soft keys and title bar come from the popup description.
#pragma once

#include <cstdint>

#include "browser/framework/view/NqView.h"
#include "browser/framework/view/softkeys/NqSoftKeyPopupDesc.h"

class NqMenuView;
class NqSKDataSource;
class NqSoftKeys;
class NqSKItem;
class NqViewLayer;
class NqAppContainer;

class NqSoftKeyPopup : public NqView {
  public:
    enum CloseReason : int32_t { kChosen = 0, kDismissed = 1, kLeft = 2 };
    static constexpr uint32_t kOK_Command = 0x736B6F6B; // 'skok'
    static constexpr uint32_t kNo_Command = 0x736B6E6F; // 'skno'
    static constexpr int32_t kMaxLevels = 8;

    NqSoftKeyPopup(NqSoftKeys* set, const int32_t* indexes, NqEvent* closeEvent, const char* param);
    ~NqSoftKeyPopup() override;
    // Opens a popup over the set in the current application; false when nothing can be listed.
    static bool Open(NqSoftKeys* set, const int32_t* indexes, NqEvent* closeEvent,
                     const char* param);
    static int32_t OpenCount(NqAppContainer* ac);

    bool HandleEvent(NqEvent* event) override;
    bool onKey(NqEvent* keyEvent) override;
    bool getScrollIndicator(uint32_t* bits) override;

    void push(NqSoftKeys* set);
    void pop();
    void choose();
    void close(int32_t reason);
    int32_t depth() const { return fLevels; }
    // The selected row of the top menu, -1 for none.
    int32_t selected() const;
    NqView* frame() const { return fFrame; }
    NqViewLayer* popupLayer() const { return fLayer; }
    // The entries listed at the top level, in order.
    int32_t countRows() const;
    NqSKItem* rowAt(int32_t row) const;
    NqMenuView* menu() const { return fMenu; }
    // The box of a level (its dialog frame): level 0 is frame(); deeper ones exist only side by
    // side.
    NqView* levelBox(int32_t level) const;
    NqView* titleView() const { return fTitle; }
    const NqSoftKeyPopupDesc& description() const { return fDesc; }
    // Places a level's box in the area: limited to the area, aligned, and at depth d > 0 moved
    // by -6 pixels per depth in x and y, never beyond the area's left and top edges (there it
    // shrinks instead).
    static void Place(const NqSoftKeyPopupDesc& desc, const NqRect& area, NqView* box,
                      int32_t depth);
    static constexpr int32_t kCascadeStep = 6;

    // What a host tool sees: "open" and "close" with the reason.
    using Observer = void (*)(const char* what, int32_t reason);
    static void SetObserver(Observer observer);

    static constexpr int32_t kRowHeight = 16;

  private:
    struct Level {
        NqSoftKeys* fSet;
        int32_t fSelected;
        // Side by side only: the level's menu, its rows (one reference) and its box in the layer
        // (nil for level 0, whose box is the frame).
        NqMenuView* fMenu;
        NqSKDataSource* fSource;
        NqView* fBox;
    };
    // Builds the top level's menu; the previous one slides out (or goes at once), or stays
    // beside it when cascades open side by side.
    void showTop(bool opening);
    NqMenuView* makeMenu(NqSKDataSource* source);
    void buildCascade(Level& level, NqMenuView* previous);
    void layoutFrame();
    void placeLevels();
    void dialogArea(NqRect* out) const;
    void frameInsets(int32_t* l, int32_t* t, int32_t* r, int32_t* b) const;

    Level fStack[kMaxLevels];
    int32_t fLevels = 0;
    int32_t fIndexes[4] = {-1, -1, -1, -1};
    NqEvent* fCloseEvent;
    char* fParam = nullptr;
    NqViewLayer* fLayer = nullptr;
    NqView* fFrame = nullptr;
    NqAppContainer* fAC = nullptr;
    NqMenuView* fMenu = nullptr;       // the top level's, held by this view
    NqSKDataSource* fSource = nullptr; // the top menu's rows (one reference unless side by side)
    NqView* fTitle = nullptr;          // held by the frame
    uint32_t fTitleID = 0;
    uint32_t fRootLayerID = 0; // the layer of the root set, listened to
    int32_t fTitleGap = 0;
    NqSoftKeyPopupDesc fDesc;
    bool fCascading = false;
    bool fClosing = false;
};

// A level's dialog frame, opaque where the skin's frame covers its box (one reference).
NqView* NqSoftKeyPopup_CreateFrame();
// The popup's title bar from a description's "titlebar" element (one reference).
NqView* NqSoftKeyPopup_CreateTitleView(const NqRODom* dom, const NqRODom::Node* element);
