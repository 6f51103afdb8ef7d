// The references of java.lang.ref that marking discovered: soft ones keep their referents unless
// soft references are being cleared; weak ones (and soft ones being cleared) whose referent is
// not marked lose it; the others (final and phantom references) keep their referents alive. The
// references cleared or kept so become pending for the Java reference handler: they are put in
// front of Reference.pending, linked through their word 2, under the reference lock.
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/gc/collector.h"
#include "jvm/runtime/heap/heapspace.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/port/print/print.h"

namespace {

constexpr u32 kReferent = 0, kDiscovered = 2;

bool is_instance_of(const ObjHandle* h, ObjHandle* clazz) {
    if (!clazz) return false;
    for (auto* c = instance_class(h); c; c = word_ptr<ObjHandle>(class_of_handle(c)->superclass))
        if (c == clazz) return true;
    return false;
}

u32* words_of(u32 h) {
    return object_data(word_ptr<ObjHandle>(h));
}

struct List {
    u32 head = 0;
    void push(u32 h) {
        words_of(h)[kDiscovered] = head;
        head = h;
    }
};

bool marked(u32 h) {
    return h && gc_isMarked(word_ptr<ObjHandle>(h));
}

// The references of a list whose referents are marked are dropped from it; the others lose
// their referents (clear) or have them marked and traced (keep), and go on to the pending list.
void gc_processReferenceList(const List& list, bool clear, List* pending) {
    for (u32 r = list.head; r;) {
        u32 next = words_of(r)[kDiscovered];
        words_of(r)[kDiscovered] = 0;
        u32 referent = words_of(r)[kReferent];
        if (!marked(referent)) {
            if (clear) {
                words_of(r)[kReferent] = 0;
            } else {
                gc_markChild(referent, r, kGcReference);
                gc_completeMarking();
            }
            pending->push(r);
        }
        r = next;
    }
}

} // namespace

bool gc_processReferences(bool clear_soft) {
    if (clear_soft) kprintf("GC: Clearing soft reference...\n");
    ObjHandle* soft = vm_wellKnownClass("java/lang/ref/SoftReference");
    ObjHandle* weak = vm_wellKnownClass("java/lang/ref/WeakReference");
    u32 end = gc_references.sentinel ? ptr_word(gc_references.sentinel) : 1;
    List pending;
    // Keeping a referent alive may discover more references: until none is left.
    while (gc_discovered != end) {
        List weak_list, strong_list;
        while (gc_discovered != end) {
            u32 r = gc_discovered;
            gc_discovered = words_of(r)[kDiscovered];
            words_of(r)[kDiscovered] = 0;
            auto* h = word_ptr<ObjHandle>(r);
            if (is_instance_of(h, soft) && !clear_soft) {
                gc_markChild(words_of(r)[kReferent], r, kGcReference);
                gc_completeMarking();
            } else if (is_instance_of(h, soft) || is_instance_of(h, weak)) {
                weak_list.push(r);
            } else {
                strong_list.push(r);
            }
        }
        gc_processReferenceList(weak_list, true, &pending);
        gc_processReferenceList(strong_list, false, &pending);
    }
    if (!pending.head) return false;
    u32* slot = gc_references.pending_slot;
    if (!slot) {
        // No reference handler to hand them to: they stay as they are, cleared or kept.
        for (u32 r = pending.head; r;) {
            u32 next = words_of(r)[kDiscovered];
            words_of(r)[kDiscovered] = 0;
            r = next;
        }
        return false;
    }
    u32 last = pending.head;
    while (words_of(last)[kDiscovered])
        last = words_of(last)[kDiscovered];
    words_of(last)[kDiscovered] = *slot;
    *slot = pending.head;
    return true;
}

ObjHandle* gc_takePendingReference() {
    u32* slot = gc_references.pending_slot;
    u32* lock = gc_references.lock_slot;
    if (!slot) return nullptr;
    ObjHandle* lock_object = lock && gc_isValidHandle(*lock) ? word_ptr<ObjHandle>(*lock) : nullptr;
    if (lock_object) mon_enter(object_monitor(lock_object));
    ObjHandle* head = word_ptr<ObjHandle>(*slot);
    if (head) {
        *slot = words_of(ptr_word(head))[kDiscovered];
        words_of(ptr_word(head))[kDiscovered] = 0;
    }
    if (lock_object) mon_exit(object_monitor(lock_object));
    return head;
}
