// The reader of the agents' reply messages over any bytes, held in a block of exactly their
// size: a message whose offsets leave its bytes gives nothing; one that reads gives its data
// byte for byte, a header list and a length that is -1 or the total less the encoded headers.
#include <cstdint>
#include <cstring>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/request/request_wsp.h"
#include "browser/engine/framework/wsp/nags_reply.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "tests/fuzz/fuzz_mime_start.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_mime_start();
    NqMID* message = NqMidFromBytes(data, int32_t(size), 0);
    if (!message) return 0;
    const uint8_t* bytes = nullptr;
    const NagsReplyHead* head = NagsReplyRead(message, &bytes);
    int32_t status = 7, length = 7;
    NqMID *headers = message, *body = message;
    bool read = RequestWspDecodeReply(message, &status, &headers, &body, &length);
    fuzz_mime_check(!read || head);
    if (read) {
        fuzz_mime_check(headers && body && NqMidGetSize(body) == head->dataLength);
        fuzz_mime_check(memcmp(NqMidGetPtr(body), bytes + head->data, head->dataLength) == 0);
        fuzz_mime_check(length == -1 ||
                        (length >= 0 && length == head->total - int32_t(head->data)));
        NqMID* text = MimeHeaderToText(headers);
        NqMidUnref(text);
    } else {
        fuzz_mime_check(!headers && !body && length == -1);
    }
    MimeHeaderFree(headers);
    NqMidUnref(body);
    NqMidUnref(message);
    return 0;
}
