// Per-process statics: every Java process keeps its own copy of the non-final static fields of
// each class it uses, made from the class's template on first use; final statics are shared.
#include <cstring>

#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/vmclass.h"
#include "ruda/arm/sched/group.h"
#include "ruda/port/mem/heap.h"

namespace {

u32 bucket_of(const ObjHandle* clazz) {
    return (ptr_word(clazz) / 8) % 31;
}

JProcStaticsNode* node_at(u32 word) {
    return word_ptr<JProcStaticsNode>(word);
}

} // namespace

u32* jproc_words(ThreadGroup* group) {
    return group->vm_words;
}

JProcStatics* vm_newJProcStatics() {
    auto* table = static_cast<JProcStatics*>(emallocz(sizeof(JProcStatics)));
    if (is_error_ptr(table)) return nullptr;
    // The node at the table itself reads the table's last-hit word as its class: no class.
    table->last_hit = ptr_word(table);
    return table;
}

void vm_freeJProcStatics(JProcStatics* table) {
    if (!table) return;
    for (u32& head : table->buckets) {
        while (head) {
            JProcStaticsNode* node = node_at(head);
            head = node->next;
            efree(node);
        }
    }
    efree(table);
}

u32* vm_processStatics(ObjHandle* clazz) {
    VmClass* c = class_of_handle(clazz);
    ThreadGroup* group = group_current();
    JProcStatics* table = group ? jproc_statics(group) : nullptr;
    if (!c->static_size || !table) return word_ptr<u32>(c->statics);
    // One processor runs every thread, and a node leaves its table only when the collector
    // drops its unreachable class: the last hit can be read without the lock.
    JProcStaticsNode* hit = node_at(table->last_hit);
    if (hit->clazz == ptr_word(clazz)) return hit->statics;
    lock_acquire(&table->lock);
    u32* head = &table->buckets[bucket_of(clazz)];
    for (u32 w = *head; w; w = node_at(w)->next) {
        if (node_at(w)->clazz == ptr_word(clazz)) {
            table->last_hit = w;
            lock_release(&table->lock);
            return node_at(w)->statics;
        }
    }
    auto* node = static_cast<JProcStaticsNode*>(emallocz(8 + c->static_size));
    if (is_error_ptr(node)) {
        lock_release(&table->lock);
        vm_throwOutOfMemoryError();
        return nullptr;
    }
    vm_countStat(nullptr, kStatStatics);
    node->clazz = ptr_word(clazz);
    memcpy(node->statics, word_ptr<u32>(c->statics), c->static_size);
    node->next = *head;
    *head = ptr_word(node);
    table->last_hit = ptr_word(node);
    lock_release(&table->lock);
    return node->statics;
}

void vm_dropProcessStatics(JProcStatics* table, ObjHandle* clazz) {
    if (!table) return;
    lock_acquire(&table->lock);
    for (u32* link = &table->buckets[bucket_of(clazz)]; *link; link = &node_at(*link)->next) {
        JProcStaticsNode* node = node_at(*link);
        if (node->clazz != ptr_word(clazz)) continue;
        *link = node->next;
        if (table->last_hit == ptr_word(node)) table->last_hit = ptr_word(table);
        efree(node);
        break;
    }
    lock_release(&table->lock);
}

void vm_forEachProcessStatics(JProcStatics* table, void (*visit)(JProcStaticsNode*, void*),
                              void* arg) {
    if (!table) return;
    for (u32 head : table->buckets)
        for (u32 w = head; w; w = node_at(w)->next)
            visit(node_at(w), arg);
}

u32* vm_staticFieldAddress(const VmField* field) {
    auto* clazz = word_ptr<ObjHandle>(field->clazz);
    VmClass* c = class_of_handle(clazz);
    if (field->access & kAccFinal) return word_ptr<u32>(c->final_statics) + field->position;
    u32* area = vm_processStatics(clazz);
    return area ? area + field->position : nullptr;
}

void vm_getStatic32(const VmField* field, u32* out) {
    if (u32* slot = vm_staticFieldAddress(field)) *out = slot[0];
}

void vm_getStatic64(const VmField* field, u32 out[2]) {
    if (u32* slot = vm_staticFieldAddress(field)) {
        out[0] = slot[0];
        out[1] = slot[1];
    }
}

void vm_putStatic32(const VmField* field, u32 value) {
    if (u32* slot = vm_staticFieldAddress(field)) slot[0] = value;
}

void vm_putStatic64(const VmField* field, u32 low, u32 high) {
    if (u32* slot = vm_staticFieldAddress(field)) {
        slot[0] = low;
        slot[1] = high;
    }
}
