// Fuzz targets that carry the HTTP proxy members without the content type table send no Accept
// header of their own: the request's headers go out as given, and every response type is taken.
#include <cstdint>

#include "browser/engine/framework/request/request_action.h"

void RequestBuildAccept(uint8_t, NqMID*) {}
bool RequestAcceptable(const RequestParams*, const RequestResult*) {
    return true;
}
int32_t ResponseTypeNumber(NqMID*) {
    return 0;
}
