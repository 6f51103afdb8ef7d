// The "textedit" scene: a white application with two one-line text fields, "edit" at (8, 40)
// and "pw" (a password field) at (8, 80), each 160x24, alpha mode, lower case, at most 20
// characters; "edit" is focused and editing, down and up move between them. With the scene
// options "edit" takes a format mask, or N lines of a line each (at most 20 characters a line).
// Every change event is reported as `text VIEW "TEXT" START LEN` (the selection), every move of
// the caret as `caret VIEW OFFSET LINE`, every mode change as `mode VIEW MODE LABEL`. The multi-tap inputers hold the T9 engine: on the handset over the
// device layer's databases, in uidemo over the ones its start hook sets.
#include <cstdio>
#include <cstring>

#include "browser/framework/demo/ui_scenes.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_text_inputer.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"

namespace uidemo {
namespace {

SceneStartHook g_textedit_start;

class TextEditApp : public NqApplication {
  public:
    TextEditApp() {
        setOpaque(true);
        setSoftKeyBarVisible(false);
        fEdit = make(40, false);
        NqRect r;
        fEdit->getBounds(&r);
        fPassword = make((r.bottom >> 16) + 16, true);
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
                scene_note("mode %s %d %s", name, view->getInputMode(), label.text());
            }
            NqString text;
            view->getText(0, -1, &text);
            int32_t start;
            int32_t count = view->getSelection(&start);
            scene_note("text %s \"%s\" %d %d", name, text.text(), start, count);
            int32_t line = view->getLineOf(start, 0);
            int32_t& last = view == fEdit ? fEditCaret[0] : fPasswordCaret[0];
            int32_t& lastLine = view == fEdit ? fEditCaret[1] : fPasswordCaret[1];
            if (start != last || line != lastLine) {
                last = start;
                lastLine = line;
                scene_note("caret %s %d %d", name, start, line);
            }
            return true;
        }
        return NqApplication::HandleEvent(e);
    }

  private:
    NqTextEditView* make(int32_t y, bool password) {
        auto* view = static_cast<NqTextEditView*>(NqTextEditView::Create(NqView::kVisible_Flag));
        int32_t lines = password ? 1 : scene_options().lines;
        view->setBoundsPixels(8, y, 160, 24);
        if (password) view->setSettings(NqTextEditView::kPassword_Setting);
        view->setInputModes(0x3); // both cases: the case below is the view's own
        view->setInputMode(NqTextInputer::kAlpha_Mode, false);
        view->setInputCase(NqTextInputer::kLower_Case);
        view->setMaxCharacters(20 * lines);
        if (lines > 1) view->setLineCount(lines);
        if (!password && scene_options().mask) view->setFormat(3, scene_options().mask, 0);
        adoptChild(view, -1);
        NqEventSink::AddListener(view, this);
        return view;
    }
    NqTextEditView* fEdit;
    NqTextEditView* fPassword;
    int32_t fEditCaret[2] = {-1, -1}, fPasswordCaret[2] = {-1, -1}; // offset, line
};

} // namespace

void set_textedit_start(SceneStartHook hook) {
    g_textedit_start = hook;
}

NqApplication* build_textedit() {
    if (g_textedit_start) g_textedit_start();
    return new TextEditApp;
}

void setup_textedit(NqAppContainer* ac) {
    NqApplication::setTitleVisible(ac->getApp(), false);
    auto* app = static_cast<TextEditApp*>(ac->getApp());
    app->setFocus(app->edit(), NqView::kDirectFocus);
    app->edit()->setFocusState(NqTextEditView::kEditing);
}

} // namespace uidemo
