// Access-key targets after the walk: the bindings that name their target by id are resolved
// against the focusable boxes laid out, in slot order, one slot per box; then the twelve target
// words go to the draw list.
#include <cstring>

#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int32_t kSlots = 12;

// The element a box stands for when it can take a key, else 0.
uint32_t key_element(const Drawable* d) {
    switch (d->type) {
    case 3: // key box: the element recorded in its part
        return d->linkElement;
    case 10: // highlight box: only a focusable one
        return (d->flags & kDrawFocusable) ? d->linkElement : 0;
    case kKindInput: case kKindButton: case kKindCheckbox: case kKindRadio: case kKindReset:
    case kKindSubmit: case kKindSelect: case kKindItem: case kKindButtonBox:
        return (d->flags & kDrawFocusable) ? d->element : 0;
    default:
        return 0;
    }
}

} // namespace

void LayoutResolveAccessKeys(DrawList* list, LayoutState* state) {
    if (!list) return;
    LayoutAccessKeys* keys = &state->accessKeys;
    bool named = false;
    for (int32_t i = 0; i < kSlots; i++)
        if (keys->name[i]) named = true;
    for (int32_t b = 0; named && b < list->count; b++) {
        Drawable* d = DrawListLockItem(list, b);
        uint32_t element = d ? key_element(d) : 0;
        DrawListUnlockItem(list, b);
        if (!element) continue;
        char id[256];
        if (!LayoutProperty(state, int32_t(element), kPropId, id, sizeof id)) continue;
        for (int32_t i = 0; i < kSlots; i++) {
            if (keys->target[i] != 1 || !keys->name[i]) continue;
            const char* name = static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(keys->name[i])));
            if (strcmp(name, id) != 0) continue;
            keys->target[i] = element;
            break; // one slot per box
        }
    }
    memcpy(list->accessKeys, keys->target, sizeof list->accessKeys);
}
