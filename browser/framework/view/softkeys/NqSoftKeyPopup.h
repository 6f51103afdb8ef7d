// The soft-key popup: the entries that did not fit on the soft keys, listed by a menu view over
// a soft-key data source in a dialog frame that slides up from the bottom edge; cascades open
// one level at a time (a menu per level, sliding over the one before), and the popup closes
// with a reason (0 chosen, 1 dismissed, 2 left at the first level).
#pragma once

#include <cstdint>

#include "browser/framework/view/NqView.h"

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

    // What a host tool sees: "open" and "close" with the reason.
    using Observer = void (*)(const char* what, int32_t reason);
    static void SetObserver(Observer observer);

    static constexpr int32_t kRowHeight = 16;

  private:
    struct Level {
        NqSoftKeys* fSet;
        int32_t fSelected;
    };
    // Builds the top level's menu; the previous one slides out (or goes at once).
    void showTop(bool opening);
    void layoutFrame();

    Level fStack[kMaxLevels];
    int32_t fLevels = 0;
    int32_t fIndexes[4] = {-1, -1, -1, -1};
    NqEvent* fCloseEvent;
    char* fParam = nullptr;
    NqViewLayer* fLayer = nullptr;
    NqView* fFrame = nullptr;
    NqAppContainer* fAC = nullptr;
    NqMenuView* fMenu = nullptr;       // the top level's, held by this view
    NqSKDataSource* fSource = nullptr; // the top menu's rows, one reference
    bool fClosing = false;
};
