// The copy of a context stack (commit and rollback). Every allocation of the copy may run the
// memory reclaimers, and history trimming may then drop whole entries from either end of the
// source, or activations from either end of one entry. The copy follows: after each allocation
// it reads the source's trim counters again (the stack's for entries, each entry's own for its
// activations) and drops the same entries and activations from what it has copied, so that it
// ends equal to the source in its final state. The entry being copied has its "new" flag
// cleared meanwhile, so that trimming cannot drop it whole.
#include "browser/engine/browser/context/nav_stack_access.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/core/nq_assert.h"
#include "ruda/arm/cpu.h"

namespace {

class StackCopy {
  public:
    StackCopy(NqMID* ctx, bool fromStable) : ctx_(ctx), stable_(fromStable) {}

    NqMID* run() {
        if (!source()) return nullptr;
        sample();
        int32_t n = NavStackLength(source());
        result_ = GlueMemAlloc(n * int32_t(sizeof(NavContextEntry)), 0);
        capacity_ = n;
        follow();
        while (copied_ < NavStackLength(source()) && copied_ < capacity_)
            copy_entry(copied_);
        return finish();
    }

  private:
    NqMID* source() const { return nav_stack(ctx_, stable_); }

    void sample() {
        nav_trims(ctx_, stable_, &bottom_, &top_);
        length_ = NavStackLength(source());
    }

    NavContextEntry* copies() { return static_cast<NavContextEntry*>(GlueMemLock(result_)); }
    void done_with_copies() { GlueMemUnlock(result_); }

    // After an allocation: the entries the source lost from its bottom leave the copy too; the
    // copied entries lose the activations their source entries lost; the entry under way
    // shifts down with the source.
    void follow() {
        uint16_t bottom, top;
        nav_trims(ctx_, stable_, &bottom, &top);
        int32_t length = NavStackLength(source());
        int32_t fromBottom = uint16_t(bottom - bottom_), fromTop = uint16_t(top - top_);
        if (length != length_)
            NQ_ASSERT_MSG(fromBottom + fromTop + length == length_ && fromBottom + fromTop > 0,
                          "deltaTop + deltaBottom + newLength == oldLength");
        bottom_ = bottom;
        top_ = top;
        length_ = length;
        int32_t drop = fromBottom < copied_ ? fromBottom : copied_;
        if (drop) {
            NavContextEntry* list = copies();
            for (int32_t i = 0; i < drop; i++)
                NavEntryRelease(&list[i]);
            nq_memmove(list, list + drop, size_t(copied_ - drop) * sizeof *list);
            nq_memset(list + copied_ - drop, 0, size_t(drop) * sizeof *list);
            done_with_copies();
            copied_ -= drop;
        }
        if (inEntry_) entryIndex_ -= fromBottom;
        for (int32_t i = 0; i < copied_; i++) {
            NavContextEntry src;
            if (!nav_entry(source(), i, &src)) continue;
            NavContextEntry* list = copies();
            NavContextEntry e = list[i];
            done_with_copies();
            follow_activations(&e, src, NavActivationsLength(word_ptr<NqMID>(e.activations)));
            list = copies();
            list[i] = e;
            done_with_copies();
        }
    }

    // Cuts the copied activations of e (count of them copied so far) as its source entry was
    // cut since e's counts were taken; answers the count left.
    int32_t follow_activations(NavContextEntry* e, const NavContextEntry& src, int32_t count) {
        int32_t fromBottom = src.bottomTrims - e->bottomTrims;
        int32_t fromTop = src.topTrims - e->topTrims;
        e->bottomTrims = src.bottomTrims;
        e->topTrims = src.topTrims;
        NqMID* activations = word_ptr<NqMID>(e->activations);
        for (int32_t k = 0; k < fromBottom && count > 0; k++, count--) {
            NavActivation a;
            nav_activation(activations, 0, &a);
            activations = nav_remove_element(activations, int32_t(sizeof a), 0);
            NavActivationRelease(&a);
        }
        // The source's top activations went: what was copied of them goes too.
        int32_t sourceCount = NavActivationsLength(word_ptr<NqMID>(src.activations));
        for (int32_t k = 0; k < fromTop && count > sourceCount; k++) {
            NavActivation a;
            nav_activation(activations, count - 1, &a);
            activations = nav_remove_element(activations, int32_t(sizeof a), count - 1);
            NavActivationRelease(&a);
            count--;
        }
        e->activations = ptr_word(activations);
        return count;
    }

    void set_source_flag(int32_t index, uint8_t bit, bool on) {
        NavContextEntry e;
        if (!nav_entry(source(), index, &e)) return;
        e.flags = uint8_t(on ? e.flags | bit : e.flags & ~bit);
        nav_put_entry(source(), index, &e);
    }

    NqMID* duplicate(uint32_t word) {
        if (!word) return nullptr;
        NqMID* from = word_ptr<NqMID>(word);
        GlueMemRetain(from); // trimming may release its holder during the allocation
        int32_t size = GlueGetMIDSize(from);
        NqMID* copy = GlueMemAlloc(size, 0);
        nq_memcpy(GlueMemLock(copy), GlueMemLock(from), size_t(size));
        GlueMemUnlock(from);
        GlueMemUnlock(copy);
        GlueMemRelease(from);
        follow();
        return copy;
    }

    void copy_entry(int32_t index) {
        NavContextEntry src;
        if (!nav_entry(source(), index, &src)) return;
        inEntry_ = true;
        entryIndex_ = index;
        bool wasNew = src.flags & kEntryNew;
        set_source_flag(index, kEntryNew, false);
        NavContextEntry e;
        nq_memset(&e, 0, sizeof e);
        e.bottomTrims = src.bottomTrims;
        e.topTrims = src.topTrims;
        e.wordA = src.wordA;
        e.wordB = src.wordB;
        e.flags =
            uint8_t((src.flags & (kEntryPopByIndex | kEntryHidden)) | (wasNew ? kEntryNew : 0));
        e.variables = ptr_word(duplicate(src.variables));
        nav_entry(source(), entryIndex_, &src);
        e.appEntry = ptr_word(duplicate(src.appEntry));
        nav_entry(source(), entryIndex_, &src);
        copy_activations(&e, &src);
        set_source_flag(entryIndex_, kEntryNew, wasNew);
        inEntry_ = false;
        NavContextEntry* list = copies();
        list[copied_++] = e;
        done_with_copies();
    }

    void copy_activations(NavContextEntry* e, NavContextEntry* src) {
        int32_t n = NavActivationsLength(word_ptr<NqMID>(src->activations));
        if (!n) return;
        NqMID* activations = GlueMemAlloc(n * int32_t(sizeof(NavActivation)), 0);
        e->activations = ptr_word(activations);
        int32_t count = 0;
        for (;;) {
            follow();
            nav_entry(source(), entryIndex_, src);
            count = follow_activations(e, *src, count);
            int32_t available = NavActivationsLength(word_ptr<NqMID>(src->activations));
            if (count >= available || count >= n || !e->activations) break;
            NavActivation a;
            nav_activation(word_ptr<NqMID>(src->activations), count, &a);
            NavActivationRetain(&a);
            uint32_t dataB = a.dataB;
            a.dataB = 0;
            nav_put_activation(word_ptr<NqMID>(e->activations), count, &a);
            count++;
            if (dataB) { // data B is a copy of its own: an allocation
                NqMID* copy = duplicate(dataB);
                nav_entry(source(), entryIndex_, src);
                count = follow_activations(e, *src, count);
                NavActivation mine;
                if (count > 0 &&
                    nav_activation(word_ptr<NqMID>(e->activations), count - 1, &mine) &&
                    mine.id == a.id) {
                    mine.dataB = ptr_word(copy);
                    nav_put_activation(word_ptr<NqMID>(e->activations), count - 1, &mine);
                } else if (copy) {
                    GlueMemRelease(copy); // its activation was trimmed meanwhile
                }
            }
        }
        // The copy's array was allocated for the source's first count; unused slots go.
        activations = word_ptr<NqMID>(e->activations);
        if (count == 0) {
            if (activations) GlueMemRelease(activations);
            e->activations = 0;
        } else if (NavActivationsLength(activations) > count) {
            GlueMemResize(activations, count * int32_t(sizeof(NavActivation)), 0);
        }
    }

    NqMID* finish() {
        if (copied_ == 0) {
            GlueMemRelease(result_);
            return nullptr;
        }
        if (copied_ < capacity_)
            GlueMemResize(result_, copied_ * int32_t(sizeof(NavContextEntry)), 0);
        return result_;
    }

    NqMID* ctx_;
    bool stable_;
    NqMID* result_ = nullptr;
    int32_t capacity_ = 0;
    int32_t copied_ = 0;
    uint16_t bottom_ = 0, top_ = 0;
    int32_t length_ = 0;
    bool inEntry_ = false;
    int32_t entryIndex_ = 0;
};

} // namespace

NqMID* NavStackCopy(NqMID* ctx, bool fromStable) {
    if (!NQ_CHECK(ctx != nullptr)) return nullptr;
    StackCopy copy(ctx, fromStable);
    return copy.run();
}
