// A text field from any mark-up and any events: the input's first part (up to a NUL) is a
// document whose root is inflated as the field ("textedit" attributes) and whose "texteditview"
// child, when present, is read as the handset's element; the rest is a stream of three-byte
// steps (key press, long press, character, command, wait) sent to the field while it is always
// editing. After each step the text must be valid UTF-8 and within the field's maximum.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "browser/framework/event/nq_text_inputer.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"
#include "kits/t9/t9.h"
#include "ruda/klvn/devlayer/input/dev_t9_core.h"
#include "ruda/port/types.h"

#include "tests/fuzz/nq_textedit_fuzz_setup.h"

namespace {

void check(NqTextEditView* v) {
    NqString text;
    v->getText(0, -1, &text);
    if (!valid_utf8(reinterpret_cast<const uint8_t*>(text.text()), text.length())) __builtin_trap();
    if (v->getMaxCharacters() >= 0 && v->getLength() > v->getMaxCharacters()) __builtin_trap();
    if (int32_t(strlen(text.text())) != text.length()) __builtin_trap(); // no NUL inside
}

void run_events() {
    for (int32_t i = 0; i < 64 && NqEvent_DispatchOne(); i++) {
    }
}

void step(NqTextEditView* v, uint8_t kind, uint8_t a, uint8_t b) {
    static const uint16_t kKeys[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '*', '#',
                                     32,  210, 211, 226, 227, 224, 231, 232, 233, 212, 213};
    static const uint32_t kCommands[] = {NqTextEditView::kCut_Cmd,     NqTextEditView::kCopy_Cmd,
                                         NqTextEditView::kPaste_Cmd,   NqTextEditView::kSetMode_Cmd,
                                         NqTextEditView::kSetModeOnly_Cmd,
                                         NqTextEditView::kCycleMode_Cmd,
                                         NqTextEditView::kLanguage_Cmd,
                                         NqTextEditView::kGridPicker_Cmd,
                                         NqTextEditView::kInsertText_Cmd, 2, 7, 8, 15};
    uint16_t key = kKeys[a % (sizeof kKeys / sizeof kKeys[0])];
    switch (kind % 5) {
    case 0: {
        NqKeyEvent down(key, v->getSinkID());
        NqEventSink::Dispatch(v, &down);
        NqKeyUpEvent up(key, v->getSinkID());
        NqEventSink::Dispatch(v, &up);
        break;
    }
    case 1: {
        NqKeyEvent down(key, v->getSinkID());
        NqEventSink::Dispatch(v, &down);
        NqKeyEvent held(key, v->getSinkID(), NqKeyEvent::kLongPress, 0, 6);
        NqEventSink::Dispatch(v, &held);
        NqKeyUpEvent up(key, v->getSinkID());
        NqEventSink::Dispatch(v, &up);
        break;
    }
    case 2: {
        NqUnicodeEvent e(uint32_t(a) << 8 | b, v->getSinkID());
        NqEventSink::Dispatch(v, &e);
        break;
    }
    case 3: {
        NqCmdEvent e(kCommands[a % (sizeof kCommands / sizeof kCommands[0])], b, v->getSinkID());
        if (b & 1) e.addString("NqAlphaNumTI-insert-text-reply-id", "x\xC3\xA9");
        if (b & 2) e.addInt("nq-te-change-language", b);
        NqEventSink::Dispatch(v, &e);
        if (NqTextInputer* inputer = v->getInputer()) NqEventSink::Dispatch(inputer, &e);
        break;
    }
    default:
        g_now += uint32_t(a) * 16;
        NqTimer_FireDue();
        break;
    }
    run_events();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    size_t markup = 0;
    while (markup < size && data[markup])
        markup++;
    NqTextEditView::ResetHandsetSettings();
    {
        NqRODom dom(reinterpret_cast<const char*>(data), int32_t(markup), nullptr, true);
        const NqRODomNode* root = dom.valid() ? dom.getRootNode() : nullptr;
        if (root)
            if (const NqRODomNode* h = NqRODom::findChildElement(root, "texteditview"))
                NqTextEditView::ParseHandsetSettings(&dom, h);
        auto* v = static_cast<NqTextEditView*>(NqTextEditView::Create(NqView::kVisible_Flag));
        v->setSizePixels(120, 40);
        NQ_TRY(frame) {
            if (root) v->inflate(&dom, root);
            v->setAlwaysEditing(true);
            check(v);
            for (size_t i = markup + 1; i + 3 <= size; i += 3) {
                step(v, data[i], data[i + 1], data[i + 2]);
                check(v);
            }
        }
        NQ_CATCH(frame) {
            // A refused engine start: the field is checked as it stands.
            check(v);
        }
        NQ_END_TRY
        v->Release();
    }
    run_events();
    NqTextEditView::ResetHandsetSettings();
    NqUISkin::Shutdown();
    if (!NqHeapCheck() || !NqMidIntegrityCheck()) __builtin_trap();
    return 0;
}
