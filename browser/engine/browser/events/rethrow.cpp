// An exception that a context did not catch goes to the context that encloses it: a child of
// the current context hands it to the spawn element of the current context's deck that opened
// the child, whose catch and onthrow take it (NavApplyResult's task event), and the child ends.
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/events/card_events.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "ruda/arm/cpu.h"

namespace {

// The navigation words of a child: the parent's spawn element and the length of its deck.
enum { kSpawnTag = 0, kSpawnDeckLength = 1 };

// The slot of ctx among the current context's children, -1 when it is none of them.
int32_t child_slot(NqMID* ctx) {
    for (int32_t slot = 0; slot < kMaxChildrenIMID; slot++)
        if (NavContextGetChild(slot) == ctx) return slot;
    return -1;
}

uint32_t retained(NqMID* mid) {
    if (mid) GlueMemRetain(mid);
    return ptr_word(mid);
}

} // namespace

void NavContextSetSpawnTag(NqMID* child, WBXMLDesc spawn, uint32_t deckLength) {
    NavContext* c = child ? NavContextLock(child) : nullptr;
    if (!c) return;
    c->navWords[kSpawnTag] = uint32_t(spawn);
    c->navWords[kSpawnDeckLength] = deckLength;
    NavContextUnlock(child);
}

void NavRethrow(NqMID* ctx, NqMID* name, NqMID* values, int32_t) {
    if (!ctx || !name || !NavContextIsLive(ctx)) return;
    NqMID* parent = NavContextCurrent();
    int32_t slot = parent && parent != ctx ? child_slot(ctx) : -1;
    if (slot < 0) return; // the outermost context: nothing encloses it
    NavContext* c = NavContextLock(ctx);
    WBXMLDesc spawn = WBXMLDesc(c->navWords[kSpawnTag]);
    uint32_t length = c->navWords[kSpawnDeckLength];
    bool owned = c->flags & kCtxSecondFlag; // the slot holds the child's reference
    NavContextUnlock(ctx);

    // The parent's task event for the spawn element; the record holds references of its own,
    // for the child (which may own the name and the values) ends first.
    NavTaskRecord r;
    nq_memset(&r, 0, sizeof r);
    r.taskAction = kActionOnThrow;
    r.eventTag = spawn;
    r.eventDeckLength = length;
    r.taskEventExceptionNameMID = retained(name);
    r.eventValues = retained(values);
    r.resultFlags = kResultNoEnter;
    NavContextRetain(parent);
    NavContextSetChild(slot, nullptr, owned ? 1 : 0);
    // Without a spawn element (a child no task of the deck opened) the parent only settles.
    NavApplyResult(parent, &r);
    NavTaskRecordRelease(&r);
    NavContextRelease(parent);
}
