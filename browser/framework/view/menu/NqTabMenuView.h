// The tab menu (widget type 11, "tabmenu"): a menu view with a row of tabs on top. The tabs are
// a menu of their own over the labels of the mark-up's "default-data"; left and right move
// between them. Every tab after the first may name the data source of its content in a
// "tab-content-data" element; the first tab's content is the menu's own source. The owner
// follows the tab row (getTabMenu: its widget events of kTabMoved_WidgetEvent carry the new
// tab) and shows that tab's source (showTab, or getTabData into the menu).
#pragma once

#include <cstdint>

#include "browser/framework/view/menu/NqMenuView.h"

class NqTabMenuView : public NqMenuView {
  public:
    static constexpr int32_t kWidgetType = 11;
    explicit NqTabMenuView(uint32_t flags);
    ~NqTabMenuView() override;

    bool HandleEvent(NqEvent* e) override;
    bool onKey(NqEvent* e) override;
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;
    void sizeChanged() override;
    int32_t getTopReserve() override;

    // The tab row's selection, 0 without tabs.
    int32_t getSelectedTab();
    NqMenuView* getTabMenu() const { return fTabMenu; }
    int32_t getTabCount() const { return fTabCount; }
    // A tab's content source (no new reference), nil for none or a tab out of range.
    NqDataSource* getTabData(int32_t index) const;
    // Puts the tab's content source into the menu: false, and nothing changed, for an index
    // out of the table (an event's index is not trusted) or a tab without a source.
    bool showTab(int32_t index);
    // The widget event the tab row sends when its selection moves.
    static constexpr int32_t kTabMoved_WidgetEvent = 1;

  private:
    void releaseTabs();
    void placeTabs();
    NqMenuView* fTabMenu = nullptr;
    NqDataSource** fTabData = nullptr;
    int32_t fTabCount = 0;
};

// Made by the widget factory for type 11.
NqView* NqTabMenuView_New(uint32_t flags);
