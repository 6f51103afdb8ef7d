// The reader of the reply messages the WSP agents hand the request manager: the WSP status as
// HTTP, the content type and headers as a MIME header list, the data, the announced length.
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/request/request_wsp.h"
#include "browser/engine/framework/wsp/nags_reply.h"
#include "browser/engine/framework/wsphttp/wsp_convert.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"

bool RequestWspDecodeReply(NqMID* message, int32_t* status, NqMID** headers, NqMID** body,
                           int32_t* length) {
    *status = 0;
    *headers = nullptr;
    *body = nullptr;
    *length = -1;
    const uint8_t* bytes = nullptr;
    const NagsReplyHead* head = NagsReplyRead(message, &bytes);
    if (!head) return false;
    *status = WspStatusToHttp(head->status);
    *headers = WspDecodeHeaders(bytes + head->contentType, head->contentTypeLength,
                                bytes + head->headers, head->headersLength);
    *body = NqMidFromBytes(bytes + head->data, head->dataLength, 3);
    // The gateway's total counts the encoded headers as well; a total that does not even hold
    // them is no length.
    if (head->total >= int32_t(head->data)) *length = head->total - int32_t(head->data);
    if (!*headers || !*body) {
        MimeHeaderFree(*headers);
        NqMidUnref(*body);
        *headers = nullptr;
        *body = nullptr;
        return false;
    }
    return true;
}
