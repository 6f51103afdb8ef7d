// The "inflate" scene: a layout's mark-up (--file, else a stack layout of a text view, a tab
// menu and a list menu) inflated into the application, which tells every view built in
// document order ("view ID TYPE X Y W H", pixels in its parent, after the layout), each pair
// connected ("listen FROM TO") and the problems found ("problems N FIRST"); the tab menu's tab
// row moving shows the new tab's rows ("tab INDEX ROWS").
// The "picker" scene: a modal menu picker over --items N rows "Item K" with --initial K,
// telling "picked ROW" or "cancelled" from its response event.
#include <cstdio>
#include <cstring>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/demo/ui_scenes.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqViewInflate.h"
#include "browser/framework/view/menu/NqModalMenuPicker.h"
#include "browser/framework/view/menu/NqTabMenuView.h"
#include "browser/framework/view/widget/NqViewLayout.h"

namespace uidemo {
namespace {

const char kLayout[] =
    "<view id='root' width='176' height='180'>"
    "<stack-layout align='full'/>"
    "<text id='title' height='20'>Inflated</text>"
    "<tabmenu id='tabs' height='80' can-focus='true'>"
    "<box type='normal' width='40' height='16'><text/></box>"
    "<box type='selected' width='40' height='16'><rect width='-1' style='solid'"
    " color='#ff0000ff'/><text color='#ffffffff'/></box>"
    "<default-data><data label='One'/><data label='Two'/></default-data>"
    "<tab-content-menu><box type='normal' height='16'><text/></box>"
    "<box type='selected' height='16'><text/></box>"
    "<default-data><data label='One A'/><data label='One B'/></default-data>"
    "</tab-content-menu>"
    "<tab-content-data><default-data><data label='Two A'/><data label='Two B'/>"
    "<data label='Two C'/></default-data></tab-content-data>"
    "</tabmenu>"
    "<menu id='list' height='60'><box type='normal' height='16'><text/></box>"
    "<box type='selected' height='16'><text/></box>"
    "<listen-to id='tabs'/></menu>"
    "</view>";

constexpr int32_t kMaxViews = 256;

// Remembers every view it builds with its element name and id, and tells the pairs.
class TellingInflater : public NqViewInflate {
  public:
    NqView* createView(const NqRODom* dom, const NqRODomNode* element) override {
        NqView* v = NqViewInflate::createView(dom, element);
        if (v && fCount < kMaxViews) {
            const char* id = NqRODom::GetAttr(element, "id");
            fBuilt[fCount++] = Built{v, NqString(NqRODom::GetName(element)),
                                     NqString(id && *id ? id : "-")};
        }
        return v;
    }
    void listenerConnected(NqEventSink* listener, const char* name, NqView*) override {
        scene_note("listen %s %s", idOf(listener), name);
    }
    const char* idOf(const NqEventSink* sink) const {
        for (int32_t i = 0; i < fCount; i++)
            if (static_cast<const NqEventSink*>(fBuilt[i].view) == sink) return fBuilt[i].id.text();
        return "?";
    }
    const char* typeOf(const NqView* v) const {
        for (int32_t i = 0; i < fCount; i++)
            if (fBuilt[i].view == v) return fBuilt[i].type.text();
        return "";
    }
    void tellViews() const {
        for (int32_t i = 0; i < fCount; i++) {
            const NqView* v = fBuilt[i].view;
            scene_note("view %s %s %d %d %d %d", fBuilt[i].id.text(), fBuilt[i].type.text(),
                       v->getX() >> 16, v->getY() >> 16, v->getWidth() >> 16,
                       v->getHeight() >> 16);
        }
    }

  private:
    struct Built {
        NqView* view; // no reference: the views live in the tree
        NqString type, id;
    };
    Built fBuilt[kMaxViews];
    int32_t fCount = 0;
};

class InflateApp : public NqApplication {
  public:
    InflateApp() {
        setOpaque(true);
        setSoftKeyBarVisible(false);
    }
    ~InflateApp() override {
        if (fTabs && fTabs->getTabMenu()) NqEventSink::RemoveListener(fTabs->getTabMenu(), this);
    }
    void onDraw(NqCanvas* canvas) override {
        NqRect r;
        getLocalBounds(&r);
        canvas->drawRect(r, 0xFFFFFFFF);
    }
    void build() {
        const SceneOptions& o = scene_options();
        const char* text = o.markup ? o.markup : kLayout;
        int32_t length = o.markup ? o.markupLength : int32_t(strlen(kLayout));
        NqView* root = fInflater.inflateText(text, length);
        if (fInflater.problemCount())
            scene_note("problems %d %s", fInflater.problemCount(), fInflater.firstProblem());
        if (!root) {
            scene_note("inflate failed");
            return;
        }
        adoptChild(root, -1);
        fInflater.tellViews();
        NqView* tabs = fInflater.findView("tabs");
        // The tab menu by its element name (the built-in "tabmenu" makes NqTabMenuView).
        if (tabs && strcmp(fInflater.typeOf(tabs), "tabmenu") == 0) {
            fTabs = static_cast<NqTabMenuView*>(tabs);
            if (fTabs->getTabMenu()) NqEventSink::AddListener(fTabs->getTabMenu(), this);
        }
        if (NqView* first = root->firstFocusable(true)) setFocus(first, NqView::kDirectFocus);
    }
    bool HandleEvent(NqEvent* e) override {
        if (fTabs && e->getType() == NqWidgetEvent::kType &&
            NqWidgetEvent::TypeOf(e) == NqTabMenuView::kTabMoved_WidgetEvent &&
            e->getFast32() == fTabs->getTabMenu()->getSinkID()) {
            int32_t tab = NqWidgetEvent::FromEvent(e)->getIndex();
            fTabs->showTab(tab);
            NqDataSource* shown = fTabs->getDataSource();
            scene_note("tab %d %d", tab, shown ? shown->getRowCount() : 0);
            return true;
        }
        return NqApplication::HandleEvent(e);
    }

  private:
    TellingInflater fInflater;
    NqTabMenuView* fTabs = nullptr;
};

constexpr uint16_t kPickedEvent = 0x7F01;

class PickerApp : public NqApplication {
  public:
    PickerApp() {
        setOpaque(true);
        setSoftKeyBarVisible(false);
    }
    void onDraw(NqCanvas* canvas) override {
        NqRect r;
        getLocalBounds(&r);
        canvas->drawRect(r, 0xFFFFFFFF);
    }
    void show() {
        int32_t n = scene_options().items;
        char** texts = new char*[size_t(n > 0 ? n : 1)];
        for (int32_t i = 0; i < n; i++) {
            texts[i] = new char[16];
            snprintf(texts[i], 16, "Item %d", i);
        }
        NqModalMenuPicker::PickString(texts, n, new NqEvent(kPickedEvent, getSinkID()), "row",
                                      scene_options().initial);
        for (int32_t i = 0; i < n; i++)
            delete[] texts[i];
        delete[] texts;
    }
    bool HandleEvent(NqEvent* e) override {
        if (e->getType() != kPickedEvent) return NqApplication::HandleEvent(e);
        int32_t row;
        if (e->findInt("row", &row))
            scene_note("picked %d", row);
        else
            scene_note("cancelled");
        return true;
    }
};

} // namespace

NqApplication* build_inflate() {
    return new InflateApp;
}

void setup_inflate(NqAppContainer* ac) {
    NqApplication::setTitleVisible(ac->getApp(), false);
    static_cast<InflateApp*>(ac->getApp())->build();
}

NqApplication* build_picker() {
    return new PickerApp;
}

void setup_picker(NqAppContainer* ac) {
    NqApplication::setTitleVisible(ac->getApp(), false);
    static_cast<PickerApp*>(ac->getApp())->show();
}

} // namespace uidemo
