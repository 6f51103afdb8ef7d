// The default request headers as a WSP header block, for the session's connect.
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/wsphttp/wsp_convert.h"
#include "browser/framework/memory/nq_mid.h"

NqMID* RequestDefaultHeadersWsp() {
    NqMID* list = RequestDefaultHeaders();
    NqMID* encoded = WspEncodeHeaders(list);
    MimeHeaderFree(list);
    return encoded;
}
