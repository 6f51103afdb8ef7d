// The "textview" scene: under the title bar "Demo", a text view at (0, 20) of 176 x 60 on white
// (black 12-pixel text, no margins) showing the scene's text (--text, --wrap 0|1) with the
// built-in emoticon set. Every emoticon
// drawn is reported as `emot CODEPOINT X Y W H` (screen pixels); 5 opens the emoticon picker
// (the emoticon input mode's cells) and the chosen emoticon is appended to the text.
#include <cstring>

#include "browser/framework/demo/ui_scenes.h"
#include "browser/framework/emoticon/NqEmotDrawHelper.h"
#include "browser/framework/emoticon/NqEmotMgr.h"
#include "browser/framework/emoticon/NqEmotPickerDataSource.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/widgets/NqTextView.h"

namespace uidemo {
namespace {

constexpr uint16_t kPicked = 1;
const char kPickParam[] = "uidemo-emoticon";

class TextViewApp : public NqApplication {
  public:
    TextViewApp() {
        setOpaque(true);
        setSoftKeyBarVisible(false);
        fText = NqTextView::Create(kVisible_Flag);
        fText->setBoundsPixels(0, 20, 176, 60);
        fText->setBackColor(0xFFFFFFFF);
        fText->setTextColor(0xFF000000);
        fText->setTextSize(12 << 16);
        fText->setMargins(0, 0);
        fText->setWrap(scene_options().wrap);
        fText->getEmotHelper()->setDrawnHook(drawn, this);
        adoptChild(fText, -1);
        fText->setText(scene_options().text ? scene_options().text : "", 1);
    }
    void onDraw(NqCanvas* canvas) override {
        NqRect r;
        getLocalBounds(&r);
        canvas->drawRect(r, 0xFFFFFFFF);
    }
    bool onKey(NqEvent* e) override {
        if (NqBaseKeyEvent::GetKey(e) == '5') {
            openPicker();
            return true;
        }
        return NqApplication::onKey(e);
    }
    bool HandleEvent(NqEvent* e) override {
        if (e->getType() == kCustom_NqEvent && e->getFast16() == kPicked) {
            const char* picked = e->findString(kPickParam);
            scene_note("pick %s", picked ? "emoticon" : "-1");
            if (picked) {
                NqString text;
                fText->getText(&text);
                text.append(picked);
                fText->setText(text.text(), 1);
            }
            return true;
        }
        return NqApplication::HandleEvent(e);
    }

  private:
    // The emoticon input mode's picker; the first alternative of the chosen text is appended.
    void openPicker() {
        NqEvent* reply = new NqEvent(kCustom_NqEvent, getSinkID());
        reply->setFast16(kPicked);
        NqEmotPicker_Open(5, reply, kPickParam);
    }
    static void drawn(void* data, uint32_t code, const NqRect& device) {
        (void)data;
        scene_note("emot %X %d %d %d %d", code, device.left >> 16, device.top >> 16,
                   (device.right - device.left + 0x8000) >> 16,
                   (device.bottom - device.top + 0x8000) >> 16);
    }
    NqTextView* fText;
};

} // namespace

NqApplication* build_textview() {
    return new TextViewApp;
}

void setup_textview(NqAppContainer* ac) {
    ac->getApp()->setTitle("Demo");
}

} // namespace uidemo
