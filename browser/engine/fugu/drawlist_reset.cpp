// DrawListResetForm: a reset button's form takes its page values again. Only the controls of
// that form change (text inputs their initial text, check boxes and radio buttons their initial
// state); the controls of other forms and outside any form keep what the user did.
#include <cstring>

#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/drawvars.h"
#include "browser/engine/fugu/layout.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

int32_t DrawListResetForm(DrawList* list, uint32_t form, WBXMLDoc* doc) {
    if (!list || !form || !doc) return 0;
    // The page's values, never the variables the user's entries set.
    NqMID* none = nullptr;
    FormContext ctx{doc, list->style, &none, &none};
    int32_t changed = 0;
    for (int32_t i = 0; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        if (d && d->form == form && d->element) {
            if (d->type == kKindInput) {
                NqMID* v = DrawVarsGetInitialValue(d, &ctx, nullptr, nullptr, 0, 1);
                const char* text = v ? static_cast<const char*>(NqMidLock(v)) : "";
                NqMID* copy = GlueMemNewFromBytes(text, int32_t(strlen(text)) + 1);
                if (v) {
                    NqMidUnlock(v);
                    NqMidUnref(v);
                }
                if (d->value) GlueMemRelease(word_ptr<NqMID>(d->value));
                d->value = copy ? ptr_word(copy) : 0;
                changed++;
            } else if (d->type == kKindCheckbox || d->type == kKindRadio) {
                int32_t on = 0;
                DrawVarsGetInitialValue(d, &ctx, &on, nullptr, 0, 1);
                if (d->on != uint8_t(on)) changed++;
                d->on = uint8_t(on);
            }
        }
        DrawListUnlockItem(list, i);
    }
    return changed;
}
