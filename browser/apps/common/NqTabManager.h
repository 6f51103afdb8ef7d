// A row of tabs (a menu view fed by a data source) above one content view. The row shows when
// there is more than one tab (or any with show-single-tab); the content fills the rest below
// the content spacer. Left and right switch tabs when there are several; content changes may
// run a transition. Made by the view inflater for the element "tabmanager".
#pragma once

#include <cstdint>

#include "browser/framework/view/NqView.h"

class NqDataSource;
class NqMenuView;
class NqTransitionSet;

class NqTabManager : public NqView {
  public:
    enum ContentChange : int32_t { kAtOnce = 0, kForward = 1, kBackward = 2 };
    // A manager with its tab menu (one reference), nil when the menu cannot be made.
    static NqTabManager* Create();
    // The inflater's factory for the element name "tabmanager" (run with the launcher's level).
    // A manager whose tab menu comes with its inflation (or its first tabs).
    static NqTabManager* CreateForInflation();
    static void RegisterFactory();
    // Registers the factory unless this call made it registered before.
    static void RegisterFactoryOnce();
    static void UnregisterFactory();
    bool showsSingleTab() const { return fShowSingleTab; }
    uint8_t getContentSpacer() const { return fContentSpacer; }
    ~NqTabManager() override;

    // "show-single-tab" (boolean), "content-spacer" (pixels) and the "tabs" child, which the
    // tab menu inflates from.
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;
    // The view named "content" becomes the content.
    void inflateDone(const NqRODom* dom, const NqRODomNode* node) override;
    bool onKey(NqEvent* e) override;
    bool HandleEvent(NqEvent* e) override;
    void focusChanged(bool gained, NqView* other, int32_t reason) override;
    void sizeChanged() override;

    void setTabsDataSource(NqDataSource* source);
    // Shows the view (a reference taken) as the content; kind 0 at once, 1 and 2 with the
    // forward and backward transitions.
    void setContent(NqView* view, int32_t kind);
    NqView* getContent() const { return fContent; }
    NqMenuView* getTabMenu() const { return fTabMenu; }
    void setShowSingleTab(bool on);
    void setContentSpacer(uint8_t pixels);
    bool tabsVisible() const;
    void layoutChildren();

  private:
    NqTabManager();
    bool makeTabMenu();
    int32_t tabCount() const;
    NqMenuView* fTabMenu = nullptr;
    NqView* fContent = nullptr;
    NqTransitionSet* fTransitions = nullptr;
    bool fShowSingleTab = false;
    uint8_t fContentSpacer = 1;
    bool fTabsShown = false;
};
