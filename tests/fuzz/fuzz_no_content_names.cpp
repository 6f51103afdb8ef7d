// Request-road targets without the content type table: no type has a name.
#include "browser/engine/framework/content/content_types.h"

const char* ContentTypeToString(int32_t) {
    return "";
}
