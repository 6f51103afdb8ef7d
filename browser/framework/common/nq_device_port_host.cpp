// The host build's answer for locale display names, which the booted system asks of the Java
// side: none.
#include "browser/framework/common/nq_device_port.h"

bool DevLocaleGetDisplayName(int32_t, NqString*) {
    return false;
}
