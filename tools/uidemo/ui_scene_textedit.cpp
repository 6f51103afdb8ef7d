// The "textedit" scene: a white application with two one-line text fields, "edit" at (8, 40)
// and "pw" (a password field) at (8, 80), each 160x24, alpha mode, lower case, at most 20
// characters; "edit" is focused and editing, down and up move between them. Every change event
// is reported as `text VIEW "TEXT" START LEN` (the selection), every mode change as
// `mode VIEW MODE LABEL`. The multi-tap inputers hold the T9 engine, which runs here over the
// build's English database and a user database in memory.
#include <cstdio>
#include <cstring>

#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_text_inputer.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"
#include "kits/t9/t9.h"
#include "ruda/klvn/devlayer/input/dev_t9_core.h"
#include "tools/uidemo/ui_harness.h"
#include "tools/uidemo/ui_scenes.h"

// The build's database (uidemo's own build names it; UIDEMO_T9_LDB in the environment wins).
#ifndef UIDEMO_T9_LDB
#define UIDEMO_T9_LDB "images/t9/english.ldb"
#endif

namespace uidemo {
namespace {

alignas(8) uint8_t g_ldb[1 << 20];
uint32_t g_ldb_size;
alignas(8) uint8_t g_udb[kT9UdbSize];

uint32_t open_udb(uint8_t** buffer) {
    *buffer = g_udb;
    return 0;
}

uint32_t load_ldb(T9Record*, uint32_t, const uint8_t** buffer, uint32_t*) {
    *buffer = g_ldb;
    return g_ldb_size & 0xFFFF;
}

void start_t9() {
    if (!g_ldb_size) {
        const char* path = getenv("UIDEMO_T9_LDB");
        if (!path) path = UIDEMO_T9_LDB;
        if (FILE* f = fopen(path, "rb")) {
            g_ldb_size = uint32_t(fread(g_ldb, 1, sizeof g_ldb, f));
            fclose(f);
        } else {
            fprintf(stderr, "uidemo: no T9 database at %s\n", path);
        }
    }
    DevT9Hooks = {open_udb, nullptr, load_ldb, nullptr};
}

class TextEditApp : public NqApplication {
  public:
    TextEditApp() {
        setOpaque(true);
        setSoftKeyBarVisible(false);
        fEdit = make(40, false);
        fPassword = make(80, true);
    }
    ~TextEditApp() override {
        NqEventSink::RemoveListener(fEdit, this);
        NqEventSink::RemoveListener(fPassword, this);
    }
    NqTextEditView* edit() const { return fEdit; }
    void onDraw(NqCanvas* canvas) override {
        NqRect r;
        getLocalBounds(&r);
        canvas->drawRect(r, 0xFFFFFFFF);
    }
    bool HandleEvent(NqEvent* e) override {
        if (NqTextEditView::AsChangeEvent(e)) {
            NqTextEditView* view = NqTextEditView::GetChangeView(e);
            const char* name = view == fEdit ? "edit" : "pw";
            uint32_t flags = NqTextEditView::GetChangeFlags(e);
            if (flags & NqTextEditView::kMode_Change) {
                NqString label;
                view->getModeLabel(0, &label);
                harness_note("mode %s %d %s", name, view->getInputMode(), label.text());
            }
            NqString text;
            view->getText(0, -1, &text);
            int32_t start;
            int32_t count = view->getSelection(&start);
            harness_note("text %s \"%s\" %d %d", name, text.text(), start, count);
            return true;
        }
        return NqApplication::HandleEvent(e);
    }

  private:
    NqTextEditView* make(int32_t y, bool password) {
        auto* view = static_cast<NqTextEditView*>(NqTextEditView::Create(NqView::kVisible_Flag));
        view->setBoundsPixels(8, y, 160, 24);
        if (password) view->setSettings(NqTextEditView::kPassword_Setting);
        view->setInputModes(0x3); // both cases: the case below is the view's own
        view->setInputMode(NqTextInputer::kAlpha_Mode, false);
        view->setInputCase(NqTextInputer::kLower_Case);
        view->setMaxCharacters(20);
        adoptChild(view, -1);
        NqEventSink::AddListener(view, this);
        return view;
    }
    NqTextEditView* fEdit;
    NqTextEditView* fPassword;
};

} // namespace

NqApplication* build_textedit() {
    start_t9();
    return new TextEditApp;
}

void setup_textedit(NqAppContainer* ac) {
    NqApplication::setTitleVisible(ac->getApp(), false);
    auto* app = static_cast<TextEditApp*>(ac->getApp());
    app->setFocus(app->edit(), NqView::kDirectFocus);
    app->edit()->setFocusState(NqTextEditView::kEditing);
}

} // namespace uidemo
