// Access-key targets after the walk: the bindings that name their target by id are resolved
// against the focusable boxes laid out, in slot order, one slot per box; then the twelve target
// words go to the draw list.
#include <cstring>

#include "browser/engine/browser/neighbours/engine_glue.h"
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

void AccessKeysClear(LayoutAccessKeys* keys) {
    if (keys) memset(keys, 0, sizeof *keys);
}

void AccessKeysRelease(LayoutAccessKeys* keys) {
    if (!keys) return;
    for (uint32_t& n : keys->name) {
        if (n) GlueMemRelease(word_ptr<NqMID>(n));
        n = 0;
    }
}

void AccessKeysMerge(LayoutAccessKeys* to, const LayoutAccessKeys* from) {
    if (!to || !from) return;
    for (int32_t i = 0; i < kSlots; i++) {
        if (from->name[i]) {
            if (to->name[i] && to->name[i] != from->name[i])
                LayoutAssert("currKeys->myFors[j] == ((void *)0) || currKeys->myFors[j] == forMID", 0);
            to->name[i] = from->name[i];
            to->target[i] = from->target[i];
        } else if (from->target[i]) {
            to->target[i] = from->target[i];
        }
    }
}

void AccessKeyInit(LayoutAutoKey* keys) {
    if (!keys) return;
    memset(keys, 0, sizeof *keys);
    keys->key = '1';
}

void AccessKeyNext(LayoutAutoKey* keys) {
    if (!keys) return;
    if (keys->skipNext) {
        keys->skipNext = 0;
        return;
    }
    keys->links++;
    keys->key++;
    if (keys->key > '9') keys->key = '0' + (keys->key - '9' - 1) % 10;
}

int32_t AccessKeySlot(char key) {
    return key >= '0' && key <= '9' ? key - '0' : key == '*' ? 10 : key == '#' ? 11 : -1;
}

bool AccessKeySet(int32_t slot, LayoutAccessKeys* keys, uint32_t name, uint32_t element,
                  bool testOnly) {
    if (!keys || slot < 0 || slot >= kSlots || keys->target[slot] || keys->name[slot]) return false;
    if (testOnly) return true;
    if (name) {
        GlueMemRetain(word_ptr<NqMID>(name));
        keys->name[slot] = name;
        keys->target[slot] = 1;
    } else {
        keys->target[slot] = element;
    }
    return true;
}

namespace {

// The slots of one alternative ("1 2"): its keys (a key named twice counts once), or false when
// a key is not a single key character or its slot is taken.
bool alternative_slots(const char* from, const char* to, const LayoutAccessKeys* keys,
                       int32_t* slots, int32_t* count) {
    *count = 0;
    const char* p = from;
    while (p < to) {
        while (p < to && (*p == ' ' || *p == '\t'))
            p++;
        if (p >= to) break;
        const char* start = p;
        while (p < to && *p != ' ' && *p != '\t')
            p++;
        int32_t slot = p - start == 1 ? AccessKeySlot(*start) : -1;
        if (slot < 0 || keys->target[slot] || keys->name[slot]) return false;
        bool named = false;
        for (int32_t i = 0; i < *count; i++)
            if (slots[i] == slot) named = true;
        if (!named) slots[(*count)++] = slot; // at most the 12 slots
    }
    return *count > 0;
}

} // namespace

void AccessKeyParse(LayoutNode* node, LayoutState* state, const char* keys) {
    if (!node || !state || !keys) return;
    // A link to "#ID" of this page names its target; any other binding is the element.
    char href[256];
    uint32_t name = 0;
    if (LayoutProperty(state, node->desc, kPropHref, href, sizeof href) && href[0] == '#' &&
        href[1]) {
        NqMID* m = GlueMemNewFromBytes(href + 1, int32_t(strlen(href + 1)) + 1);
        if (!m) return;
        name = ptr_word(m);
    }
    // Alternatives are separated by ',', the keys of one by blanks: the first alternative whose
    // keys are all free is bound.
    for (const char* p = keys; *p;) {
        const char* end = strchr(p, ',');
        if (!end) end = p + strlen(p);
        int32_t slots[kSlots], count = 0;
        if (alternative_slots(p, end, &state->accessKeys, slots, &count)) {
            for (int32_t i = 0; i < count; i++)
                AccessKeySet(slots[i], &state->accessKeys, name, uint32_t(node->desc), false);
            break;
        }
        p = *end ? end + 1 : end;
    }
    if (name) GlueMemRelease(word_ptr<NqMID>(name)); // each slot holds its own reference
}
