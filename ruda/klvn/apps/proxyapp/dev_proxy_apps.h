// The device's hand-offs of URLs between the suite and the handset's Java side: URLs the Java
// side opens in the suite, and the "rtsp" and "mailto" schemes the suite hands back.
#pragma once

#include <cstdint>

class NqEvent;

// Opens the URL in the suite: "app:browser" goes to that service as a request, any other URL
// to the browser invocation service. Nil, and any URL while the suite's heap is not running, is
// ignored.
void DevOpenURL(const char* url);

// Starts the cycle proxy application: a request to the service "Veltra_Cycle_Proxy_App". True
// when the registry took it; otherwise the request is deleted. False while the suite's heap is
// not running.
bool DevLaunchCycleProxy();

// The scheme handlers (service procedures of the suite's registry): "rtsp" hands
// "rtsp:" + the URL's text to the Java side and answers 1, "mailto" takes the request and does
// nothing; both for requests and previews (kinds 1 and 2) only, 0 for other kinds.
bool DevHandleRtspScheme(uint16_t kind, const char* url, NqEvent* response, int32_t* result,
                         NqEvent* request);
bool DevHandleMailtoScheme(uint16_t kind, const char* url, NqEvent* response, int32_t* result,
                           NqEvent* request);
// Registers both with the registry (the content level of the start-up does this).
void DevRegisterSchemeHandlers();
