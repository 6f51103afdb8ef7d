// The L2CAP receive queue of a channel record and the stack-buffer helpers of the natives.
#include <string.h>

#include "bluetooth/btreq.h"
#include "kits/btstack/btstack.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/mem/heap.h"

namespace {

BtRxNode* first(BtRequest* r) {
    return word_ptr<BtRxNode>(r->rx_chains);
}

void drop_first(BtRequest* r) {
    BtRxNode* n = first(r);
    r->rx_chains = n->next;
    r->rx_bytes -= n->bytes;
    sb_free(word_ptr<StackBuf>(n->chain));
    efree(n);
}

} // namespace

void l2cap_queue_data(BtRequest* r, StackBuf* chain) {
    u32 n = sb_chain_length(chain);
    while (r->rx_bytes > L2CAP_RX_LIMIT && first(r))
        drop_first(r);
    bool taken = false;
    if (n && r->rx_bytes + n <= L2CAP_RX_LIMIT) {
        auto* node = static_cast<BtRxNode*>(emallocz(sizeof(BtRxNode)));
        if (node && !is_error_ptr(node)) {
            node->chain = ptr_word(chain);
            node->bytes = n;
            u32* link = &r->rx_chains;
            while (*link)
                link = &word_ptr<BtRxNode>(*link)->next;
            *link = ptr_word(node);
            r->rx_bytes += n;
            taken = true;
        }
    }
    if (!taken) sb_free(chain);
    if (n) sem_set_count(word_ptr<Semaphore>(r->receive_sem), 0); // every reader wakes
}

u32 l2cap_take(BtRequest* r, u8* out, u32 length) {
    BtRxNode* n = first(r);
    if (!n) return 0;
    u32 got = sb_copy_out(word_ptr<StackBuf>(n->chain), 0, out, length);
    drop_first(r);
    return got;
}

u32 l2cap_take_all(BtRequest* r, u8* out, u32 length) {
    u32 done = 0;
    while (done < length && first(r)) {
        BtRxNode* n = first(r);
        StackBuf* chain = word_ptr<StackBuf>(n->chain);
        u32 got = sb_copy_out(chain, 0, out + done, length - done);
        done += got;
        if (got == n->bytes) {
            drop_first(r);
        } else {
            sb_take_head(chain, got);
            n->bytes -= got;
            r->rx_bytes -= got;
        }
    }
    return done;
}

void l2cap_drop_all(BtRequest* r) {
    while (first(r))
        drop_first(r);
}

StackBuf* bt_buf_from_bytes(const u8* data, u32 length, u32 copy) {
    if (length > 0xFFFF) return nullptr;
    if (copy) {
        StackBuf* b = sb_alloc(length);
        if (length) memcpy(sb_data(b), data, length);
        return b;
    }
    StackBuf* b = sb_alloc(0);
    b->data = ptr_word(data);
    b->length = u16(length);
    return b;
}

StackBuf* bt_buf_flatten(const StackBuf* chain) {
    u32 n = sb_chain_length(chain);
    if (n > 0xFFFF) return nullptr;
    StackBuf* b = sb_alloc(n);
    sb_copy_out(chain, 0, sb_data(b), n);
    return b;
}
