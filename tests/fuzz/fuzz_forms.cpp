// Form commits and post data on fuzzed control sets: the input makes a draw list of text
// entries, check boxes, radios, hidden fields, options of every presentation and nested
// selects with fuzzed names, values, form keys and flags, then commits it with post data (with
// and without a form filter) and into the list's own variables item by item, and runs the list
// variable operations on fuzzed tokens. Every body is whole pairs joined by '&' with one kind
// per field, and every handle comes back.
#include <cstdint>
#include <cstring>
#include <string>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/fugu/clip.h"
#include "browser/engine/fugu/drawvars.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "tests/fuzz/nq_fuzz_core.h"

#include "tests/fuzz/fuzz_layout_glue.h"

namespace {

using nq_fuzz::check;

struct Reader {
    const uint8_t* p;
    size_t n;
    uint8_t byte() {
        if (!n) return 0;
        n--;
        return *p++;
    }
    // A short text up to a 0xFF byte (or the end), NUL-free.
    std::string text() {
        std::string s;
        while (n && *p != 0xFF && s.size() < 40) {
            char c = char(byte());
            s += c ? c : '0';
        }
        byte();
        return s;
    }
};

uint32_t handle_of(const std::string& s) {
    NqMID* m = GlueMemNewFromBytes(s.c_str(), int32_t(s.size()) + 1);
    return m ? ptr_word(m) : 0;
}

const uint8_t kKinds[] = {kKindInput, kKindCheckbox, kKindRadio, kKindHiddenInput, kKindItem,
                          kKindSelect, kKindSubmit, kKindReset, kKindHiddenSubmit};
const uint8_t kCodes[] = {7, 8, 9, 11, 12, 14, 18, 0};

void fill(DrawList* list, Reader* r, int depth) {
    int count = r->byte() % 12;
    for (int i = 0; i < count && r->n; i++) {
        uint8_t kind = kKinds[r->byte() % sizeof kKinds];
        if (kind == kKindSelect && depth > 1) kind = kKindItem;
        uint32_t h = DrawableNew(nullptr, kind, 0);
        if (!h) return;
        auto* d = static_cast<Drawable*>(NqMidGetPtr(word_ptr<NqMID>(h)));
        uint8_t flags = r->byte();
        d->form = (flags & 1) ? uint32_t(r->byte()) << 4 : 0;
        d->fieldFlags = uint8_t(r->byte() & (kFieldSecureUrl | kFieldFile | kFieldPicked | kFieldEditing));
        d->on = (flags >> 1) & 1;
        if (flags & 4) d->flags |= kDrawDisabled;
        if (flags & 8) d->name = handle_of(r->text());
        if (flags & 16) d->value = handle_of(r->text());
        d->presentation = kCodes[r->byte() % sizeof kCodes];
        d->optionIndex = r->byte();
        if (kind == kKindSelect) {
            DrawList* nested = DrawListNew(100, 0);
            if (nested) {
                nested->mode = 5;
                fill(nested, r, depth + 1);
                nested->current = int16_t(nested->count ? r->byte() % nested->count : -1);
                d->nested = ptr_word(nested);
            }
        }
        DrawListAppend(list, h);
    }
    list->focus = int16_t(list->count ? r->byte() % list->count : -1);
}

void check_body(const PostSlots& post) {
    if (!post.body) return;
    const char* b = static_cast<const char*>(NqMidGetPtr(post.body));
    const char* k = static_cast<const char*>(NqMidGetPtr(post.kinds));
    size_t fields = 0;
    for (const char* c = k; *c; c++) {
        check(*c == 'f' || *c == 'n');
        fields++;
    }
    // Every name and value is escaped: '=' and '&' come only from the pairs.
    size_t amps = 0;
    for (const char* c = b; *c; c++) amps += *c == '&';
    check(*b == 0 || amps + 1 <= fields);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nq_fuzz::start_core();
    if (size < 2 || size > 4096) return 0;
    Reader r{data, size};
    int32_t before = layout_standin_tracked();
    DrawList* list = DrawListNew(176, 208);
    check(list != nullptr);
    list->variables = ptr_word(VarsSetValueStr(nullptr, "seed", "x"));
    list->fieldValues = ptr_word(VarsSetValueStr(nullptr, "seed", "y"));
    fill(list, &r, 0);
    for (uint32_t filter : {0u, uint32_t(data[0]) << 4}) {
        PostSlots post;
        PostSlotsInit(&post);
        NqMID* live = VarsSetValueStr(nullptr, "l", "1");
        NqMID* form = nullptr;
        int32_t rc = DrawVarsCommitList(list, nullptr, &live, &form, filter, &post);
        check(rc == 0 || rc == kPostDataTooLarge);
        check_body(post);
        PostSlotsFree(&post);
        if (live) NqMidUnref(live);
        if (form) NqMidUnref(form);
    }
    for (int32_t i = 0; i < list->count; i++) DrawVarsCommitItem(list, i, nullptr);
    // List variables with fuzzed tokens.
    std::string a = r.text(), b = r.text();
    NqMID* plain = VarsSetValueStr(nullptr, "g", a.c_str());
    DrawVarsAddToListAndPost(b.c_str(), "g", &plain, nullptr, nullptr, 0);
    bool token = !b.empty() && b.find(';') == std::string::npos; // a value that is one token
    check(!token || DrawVarsHasToken(VarsFindValueAny(plain, "g"), b.c_str()));
    DrawVarsRemoveFromList(b.c_str(), "g", &plain, 0);
    const char* left = VarsFindValueAny(plain, "g");
    check(!left || !token || !DrawVarsHasToken(left, b.c_str()));
    NqMidUnref(plain);
    // Find in page over fuzzed texts: a match is always inside its drawable's text.
    DrawList* texts = DrawListNew(176, 208);
    check(texts != nullptr);
    for (int i = 0; i < 4 && r.n; i++) {
        uint32_t h = DrawableNew(nullptr, kKindText, 0);
        if (!h) break;
        static_cast<Drawable*>(NqMidGetPtr(word_ptr<NqMID>(h)))->text = handle_of(r.text());
        DrawListAppend(texts, h);
    }
    std::string find = r.text();
    for (int step = 0; step < 6; step++) {
        bool forward = (data[step % size] & 1) != 0;
        bool found = FindText(texts, step ? nullptr : find.c_str(), 1, forward ? 1 : 0);
        if (found) {
            int32_t i = texts->clip.selStart[0], o = texts->clip.selStart[1];
            Drawable* d = DrawListLockItem(texts, i);
            check(d && o >= 0 && size_t(o) + find.size() <= strlen(static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(d->text)))));
        }
    }
    texts->clip.clipMax = data[0];
    if (ClipBegin(texts, 0)) {
        ClipMarkStart(texts);
        for (int step = 0; step < 8; step++) ClipExtend(texts, data[step % size] & 2);
        check(ClipCopyText(texts, nullptr) <= texts->clip.clipMax || texts->clip.selLength == 0 ||
              ClipCopyText(texts, nullptr) == texts->clip.selLength);
        ClipEnd(texts);
    }
    DrawListFree(texts);
    uint32_t saved = DrawVarsSaveCardState(list, nullptr, 1);
    DrawVarsFreeCardState(saved);
    DrawListFree(list);
    check(layout_standin_tracked() == before);
    return 0;
}
