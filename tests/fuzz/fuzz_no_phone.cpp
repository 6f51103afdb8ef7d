// The phone glue of fuzz targets over the engine: the device's home page, and no call is placed.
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
