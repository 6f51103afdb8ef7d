// Reply messages for the request manager.
#include "browser/engine/framework/wsp/nags_reply.h"

#include <cstring>

#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

NqMID* NagsReplyNew(NqMID* action, uint8_t type, uint8_t status, int32_t total,
                    const uint8_t* bytes, int32_t length, const uint16_t offsets[6]) {
    if (length < 0 || length > 0xFFFF) return nullptr;
    for (int32_t i = 0; i < 6; i += 2)
        if (int32_t(offsets[i]) + offsets[i + 1] > length) return nullptr;
    NqMID* m = NqMidAlloc(int32_t(sizeof(NagsReplyHead)) + length, 2);
    if (!m) return nullptr;
    auto* head = static_cast<NagsReplyHead*>(NqMidGetPtr(m));
    memset(head, 0, sizeof *head);
    head->action = ptr_word(action);
    head->type = type;
    head->status = status;
    head->total = total;
    head->contentType = offsets[0];
    head->contentTypeLength = offsets[1];
    head->headers = offsets[2];
    head->headersLength = offsets[3];
    head->data = offsets[4];
    head->dataLength = offsets[5];
    if (length) memcpy(head + 1, bytes, size_t(length));
    return m;
}

const NagsReplyHead* NagsReplyRead(NqMID* message, const uint8_t** bytes) {
    int32_t size = NqMidGetSize(message);
    if (!message || size < int32_t(sizeof(NagsReplyHead))) return nullptr;
    auto* head = static_cast<const NagsReplyHead*>(NqMidGetPtr(message));
    int32_t length = size - int32_t(sizeof(NagsReplyHead));
    if (int32_t(head->contentType) + head->contentTypeLength > length ||
        int32_t(head->headers) + head->headersLength > length ||
        int32_t(head->data) + head->dataLength > length)
        return nullptr;
    if (bytes) *bytes = reinterpret_cast<const uint8_t*>(head + 1);
    return head;
}
