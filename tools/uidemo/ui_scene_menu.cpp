// The "menu" scene: a list menu at (0, 0), 176x80, over a white application, showing "Item K"
// rows (white with black text; the selected row blue with white text). * inserts a row above
// the selection, # removes the selected row; every selection change is reported as
// "select menu INDEX TOP".
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/view/widget/NqViewLayout.h"
#include "tools/uidemo/ui_harness.h"
#include "tools/uidemo/ui_scenes.h"

namespace uidemo {
namespace {

class Rows : public NqDataSource {
  public:
    explicit Rows(int32_t n) : fNext(n) {
        for (int32_t i = 0; i < n; i++)
            fRows.push_back("Item " + std::to_string(i));
    }
    int32_t getRowCount() override { return int32_t(fRows.size()); }
    int32_t getFieldCount(int32_t kind) override {
        return kind == kAllFields || kind == kStringFields ? 1 : 0;
    }
    bool getString(NqString* out, int32_t number, int32_t row) override {
        if (number != 0 || row < 0 || row >= getRowCount()) return false;
        out->set(fRows[size_t(row)].c_str());
        return true;
    }
    void insert(int32_t row) {
        fRows.insert(fRows.begin() + row, "Item " + std::to_string(fNext++));
        tell(NqDataSourceEvent::kInsert, row);
    }
    void remove(int32_t row) {
        fRows.erase(fRows.begin() + row);
        tell(NqDataSourceEvent::kRemove, row);
    }

  private:
    void tell(int32_t code, int32_t row) {
        NqDataSourceEvent e(code, row);
        NqEventSink::SendToListeners(this, &e);
    }
    std::vector<std::string> fRows;
    int32_t fNext;
};

const char kMarkup[] =
    "<menu scroll-style='%s' scrollbar-style='none' zoom-style='none' index-numbers='false'>"
    "<box type='normal' height='20'>"
    "<rect width='-1' style='solid' color='#ffffffff'/><text color='#ff000000'/></box>"
    "<box type='selected' height='20'>"
    "<rect width='-1' style='solid' color='#ff0000ff'/><text color='#ffffffff'/></box>"
    "</menu>";

class MenuApp : public NqApplication {
  public:
    MenuApp() {
        setOpaque(true);
        setSoftKeyBarVisible(false);
        fRows = new Rows(scene_options().items);
        fMenu = new NqMenuView(fRows, NqView::kVisible_Flag);
        char text[sizeof kMarkup + 16];
        snprintf(text, sizeof text, kMarkup, scene_options().style);
        NqRODom dom(text, int32_t(strlen(text)), nullptr, true);
        fMenu->inflate(&dom, dom.getRootNode());
        fMenu->setBoundsPixels(0, 0, 176, 80);
        adoptChild(fMenu, -1);
        NqEventSink::AddListener(fMenu, this);
    }
    ~MenuApp() override {
        NqEventSink::RemoveListener(fMenu, this);
        fRows->Release();
    }
    NqMenuView* menu() const { return fMenu; }
    void onDraw(NqCanvas* canvas) override {
        NqRect r;
        getLocalBounds(&r);
        canvas->drawRect(r, 0xFFFFFFFF);
    }
    bool onKey(NqEvent* e) override {
        uint16_t key = NqBaseKeyEvent::GetKey(e);
        int32_t sel = fMenu->getSelection();
        if (key == '*') {
            fRows->insert(sel < 0 ? 0 : sel);
            return true;
        }
        if (key == '#') {
            if (sel >= 0) fRows->remove(sel);
            return true;
        }
        return NqApplication::onKey(e);
    }
    bool HandleEvent(NqEvent* e) override {
        if (e->getType() == NqWidgetEvent::kType && NqWidgetEvent::TypeOf(e) == 1) {
            NqMenuScrollState s;
            fMenu->getScrollState(&s);
            harness_note("select menu %d %u", NqWidgetEvent::FromEvent(e)->getIndex(), s.fTop);
            return true;
        }
        return NqApplication::HandleEvent(e);
    }

  private:
    Rows* fRows;
    NqMenuView* fMenu;
};

} // namespace

NqApplication* build_menu() {
    return new MenuApp;
}

void setup_menu(NqAppContainer* ac) {
    NqApplication::setTitleVisible(ac->getApp(), false);
    MenuApp* app = static_cast<MenuApp*>(ac->getApp());
    app->setFocus(app->menu(), NqView::kDirectFocus);
}

} // namespace uidemo
