// The "views" scene: five focusable boxes on a white application layer, a dialog over the
// dimmer on 5, back pops it, 8 toggles the third box buffered at alpha 128.
#include "browser/framework/demo/ui_scenes.h"

#include <cstdio>
#include <cstring>

#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqAppContainer.h"

namespace uidemo {
// ui_scene_textedit.cpp
NqApplication* build_textedit();
void setup_textedit(NqAppContainer* ac);
// ui_scene_softkeys.cpp
NqApplication* build_softkeys();
void setup_softkeys(NqAppContainer* ac);
// ui_scene_menu.cpp
NqApplication* build_menu();
void setup_menu(NqAppContainer* ac);
// ui_scene_animate.cpp
NqApplication* build_animate();
void setup_animate(NqAppContainer* ac);
// ui_scene_image.cpp
NqApplication* build_image();
void setup_image(NqAppContainer* ac);
// ui_scene_textview.cpp
NqApplication* build_textview();
void setup_textview(NqAppContainer* ac);
// ui_scene_dialogs.cpp
NqApplication* build_dialogs();
void setup_dialogs(NqAppContainer* ac);
// ui_scene_inflate.cpp
NqApplication* build_inflate();
void setup_inflate(NqAppContainer* ac);
NqApplication* build_picker();
void setup_picker(NqAppContainer* ac);
NqApplication* build_finder();
void setup_finder(NqAppContainer* ac);
namespace {

constexpr uint16_t kBackKey = 229;

class Box : public NqView {
  public:
    Box(const char* name, uint32_t colour)
        : NqView(kVisible_Flag | kCanFocus_Flag), fColour(colour) {
        snprintf(fName, sizeof fName, "%s", name);
        setOpaque(true);
    }
    void onDraw(NqCanvas* canvas) override {
        NqRect r;
        getLocalBounds(&r);
        canvas->drawRect(r, fColour);
        if (getLayerFocus() != this) return;
        constexpr int32_t k2 = 2 << 16;
        NqRect edge;
        edge.set(r.left, r.top, r.right, r.top + k2);
        canvas->drawRect(edge, 0xFF000000);
        edge.set(r.left, r.bottom - k2, r.right, r.bottom);
        canvas->drawRect(edge, 0xFF000000);
        edge.set(r.left, r.top + k2, r.left + k2, r.bottom - k2);
        canvas->drawRect(edge, 0xFF000000);
        edge.set(r.right - k2, r.top + k2, r.right, r.bottom - k2);
        canvas->drawRect(edge, 0xFF000000);
    }
    bool onKey(NqEvent* e) override {
        uint16_t key = NqBaseKeyEvent::GetKey(e);
        if (key >= '0' && key <= '9' && key != '5' && key != '8') {
            NqKeyEvent* ke = NqKeyEvent::Cast(e);
            scene_note("key %s %u %u %u", fName, key, ke->getRepeatCount(),
                       ke->getPressState() == NqKeyEvent::kLongPress ? 1u : 0u);
            return true;
        }
        return NqView::onKey(e);
    }
    bool HandleEvent(NqEvent* e) override {
        if (e->getType() == kKeyUp_NqEvent) {
            scene_note("keyup %s %u", fName, NqBaseKeyEvent::GetKey(e));
            return true;
        }
        return NqView::HandleEvent(e);
    }
    void focusChanged(bool gained, NqView* other, int32_t reason) override {
        if (gained) scene_note("focus %s", fName);
        NqView::focusChanged(gained, other, reason);
    }

  private:
    char fName[8] = {};
    uint32_t fColour;
};

class Dialog : public NqViewLayer {
  public:
    Dialog() : NqViewLayer(kVisible_Flag | kCanFocus_Flag) {
        setOpaque(true);
        setBoundsPixels(28, 74, 120, 60);
        setSoftKeyBarVisible(false);
    }
    void onDraw(NqCanvas* canvas) override {
        NqRect r;
        getLocalBounds(&r);
        canvas->drawRect(r, 0xFF808080);
    }
    bool onKey(NqEvent* e) override {
        if (NqBaseKeyEvent::GetKey(e) != kBackKey) return NqViewLayer::onKey(e);
        NqApplication::popLayer(this, this);
        return true;
    }
};

class ViewsApp : public NqApplication {
  public:
    ViewsApp() {
        setOpaque(true);
        static const uint32_t kColours[5] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,
                                             0xFF00FFFF};
        for (int32_t i = 0; i < 5; i++) {
            char name[8] = "box0";
            name[3] = char('0' + i);
            Box* b = new Box(name, kColours[i]);
            b->setBoundsPixels(8, 8 + 40 * i, 160, 32);
            adoptChild(b, -1);
        }
        setSoftKeyBarVisible(false);
    }
    void onDraw(NqCanvas* canvas) override {
        NqRect r;
        getLocalBounds(&r);
        canvas->drawRect(r, 0xFFFFFFFF);
    }
    bool onKey(NqEvent* e) override {
        uint16_t key = NqBaseKeyEvent::GetKey(e);
        if (key == '5') {
            Dialog* d = new Dialog;
            d->SetProperty("uidemo-dlg", 1);
            NqApplication::pushLayer(this, d, NqAppContainer::kDialog_LayerType);
            d->Release();
            return true;
        }
        if (key == '8') {
            NqView* box2 = getChild(2);
            box2->setBuffered(!box2->isBuffered(), 128);
            return true;
        }
        return NqApplication::onKey(e);
    }
};

NqApplication* build_views() {
    return new ViewsApp;
}

void setup_views(NqAppContainer* ac) {
    NqApplication::setTitleVisible(ac->getApp(), false);
    ac->getApp()->setFocus(ac->getApp()->getChild(0), NqView::kDirectFocus);
}

const Scene kScenes[] = {
    {"views", "five focusable boxes, a dialog over the dimmer (5, back), box2 buffered (8)",
     build_views, setup_views},
    {"softkeys", "OK and Cancel on the soft keys; 3 adds Edit and Send behind Options",
     build_softkeys, setup_softkeys},
    {"menu", "a list menu of --items N rows in --style WORD; * inserts above the selection, # "
             "removes it",
     build_menu, setup_menu},
    {"dialogs", "a notice (1), a progress dialog (2), a radio group (3), a grid picker (4)",
     build_dialogs, setup_dialogs},
    {"textedit", "two one-line fields in alpha mode, edit and the password field pw; down and up "
                 "move between them",
     build_textedit, setup_textedit},
    {"textview", "a text view of --text TEXT (--wrap 0|1) with emoticons under the title Demo; 5 "
                 "opens the emoticon picker",
     build_textview, setup_textview},
    {"animate", "a red box moved, grown, faded or wiped in over 1000 ms (--kind, --ease)",
     build_animate, setup_animate},
    {"image", "the picture of --file PATH through the image service in an image view over the "
              "screen (--fit 1 stretches it), animations looping; each frame change told",
     build_image, setup_image},
    {"inflate", "a layout inflated from --file LAYOUT.xml (else a text view, a tab menu and a list "
                "menu); left and right move between the tabs",
     build_inflate, setup_inflate},
    {"picker", "a modal menu picker over --items N rows with --initial K; select picks, back "
               "cancels",
     build_picker, setup_picker},
    {"finder", "the file finder opening --url URL (else the picture of --file, else "
               "resource:home); * and # zoom a picture, the direction keys pan it, clear goes back",
     build_finder, setup_finder},
};

} // namespace

SceneOptions& scene_options() {
    static SceneOptions options;
    return options;
}

const Scene* scenes(int32_t* count) {
    *count = int32_t(sizeof kScenes / sizeof kScenes[0]);
    return kScenes;
}

const Scene* find_scene(const char* name) {
    for (const Scene& s : kScenes)
        if (strcmp(s.name, name) == 0) return &s;
    return nullptr;
}

} // namespace uidemo
