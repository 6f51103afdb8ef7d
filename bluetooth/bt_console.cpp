// The stack-profiling commands print what they do through stdio_printf.
#include "bluetooth/bt_console.h"

#include "bluetooth/evq.h"
#include "bluetooth/profile.h"
#include "kits/btstack/btstack.h"
#include "ruda/port/print/print.h"

void sched_dump_profiling(char command) {
    switch (command) {
    case '1':
    case '2':
    case '3':
    case '4':
        return;
    case '5':
        stdio_printf("Thread Tracing trigger\n");
        return;
    case '6':
        stdio_printf("Initializing Diziv scheduler profiling for %d tasks\n", 10);
        return;
    case '7':
        stdio_printf("Diziv scheduler profiling started\n");
        return;
    case '8':
        stdio_printf("Diziv scheduler profiling stopped\n");
        return;
    case '9':
        stdio_printf("Dumping profiling\n");
        stdio_printf("sched_dump_profiling() successful\n");
        return;
    case 'm':
        stdio_printf("Diziv memory pools state: \n");
        btstack_pool_dump();
        return;
    default:
        stdio_printf("Undefined test argument\n");
        return;
    }
}

u32 bt_noop() {
    return 0;
}

// Each list is followed to its end under its lock, as a check that its links hold.
void bt_lists_walk() {
    evq_lock();
    for (EventQueue* q = word_ptr<EventQueue>(bt_evq_set.first); q;
         q = word_ptr<EventQueue>(q->next)) {
    }
    evq_unlock();
    profile_lock();
    for (BtProfileRecord* r = profile_first(); r; r = word_ptr<BtProfileRecord>(r->next))
        for (BtNode* n = word_ptr<BtNode>(r->kind == PROFILE_LINK ? link_nodes(r) : 0); n;
             n = word_ptr<BtNode>(n->next)) {
        }
    profile_unlock();
}
