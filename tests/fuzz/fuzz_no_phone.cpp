// The phone glue of fuzz targets over the engine: the device's home page; no call is placed
// and no application raised.
#include <cstdint>
#include <cstring>

void TVPhoneGetHomeUrl(char* buffer, int32_t* length) {
    static const char kHome[] = "device:home";
    if (buffer) memcpy(buffer, kHome, sizeof kHome);
    *length = int32_t(sizeof kHome);
}

int32_t TVPhoneMakeCall(const char*) {
    return 0;
}

void TVPhoneRaiseBrowser(int32_t) {} // no browser application to bring to the front
