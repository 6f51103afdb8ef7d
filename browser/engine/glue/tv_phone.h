// The phone glue: the home page, service URLs handed to the suite, phone calls, the character
// set of engine text and the device hooks of this build.
#pragma once

#include <cstdint>

// The home page URL: the browser application's own, else the default proxy's home page, else
// "device:home". *length gets its length + 1; a buffer (null: only measured) of at least that
// many bytes gets it with its NUL.
void TVPhoneGetHomeUrl(char* buffer, int32_t* length);
// Offers a URL to the suite's services: "device:home/bookmark..." as "bookmarks:..." first;
// "wtai", "tel" and "internal" URLs are never offered. 1 with *out 0 when a service took it.
int32_t TVPhoneOpenServiceUrl(const char* url, int32_t unused, int32_t* out);
// 1 when the device layer took the call, else 0 (declared for the engine in engine_glue.h).
int32_t TVPhoneMakeCall(const char* number);
// Brings the browser application to the front (kind 2 only, while it exists); other kinds do
// nothing.
void TVPhoneRaiseBrowser(int32_t kind);
// Starts a suite download of the URL resolved against the base (null: taken as it stands): 1
// when it started, 0 when the URL does not resolve within 1024 bytes or the download refuses it.
int32_t TVPhoneStartDownload(const char* relative, const char* base);
// The character set of all engine text: 106, UTF-8.
int32_t TVNativeCharset();
// Device hooks of this build: the first argument unchanged, and nothing.
int32_t TVPhonePassThrough(int32_t value);
void TVPhoneNoOp();
