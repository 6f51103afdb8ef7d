// Services: named receivers of service requests, registered in the global list of named event
// handlers and found by service name, URL scheme or MIME type (a full type falls back to its
// family, "image/png" to "image/"). Four kinds: an application launched for the request, a
// factory that names the sink for it, a procedure that answers it, and a content handler that
// turns content into other content. Beside them: the device content list (MIME types the
// handset handles, with capability flags) and the content-type detectors.
#pragma once

#include <cstdint>

class NqEvent;
class NqContent;

class NqService {
  public:
    using FactoryProc = uint32_t (*)(int32_t verb, const char* name, void* factory,
                                     NqEvent* request);
    // (message, URL path, response (the procedure's when it answers true), result, request).
    using Proc = bool (*)(uint16_t message, const char* path, NqEvent* response, int32_t* result,
                          NqEvent* request);
    using ContentProc = NqContent* (*)(uint16_t message, NqContent* content, NqEvent* request);
    // (data, length, confidence: 0 recognised, 1 too little data, 2 not this type).
    using Detector = const char* (*)(const void* data, int32_t length, int32_t* confidence);

    static bool RegisterApp(const char* service, const char* appName);
    static bool RegisterFactory(const char* service, FactoryProc factory);
    static bool RegisterProc(const char* service, Proc proc);
    static bool RegisterContentHandler(const char* type, bool doNotList, uint32_t flags,
                                       ContentProc proc);
    static bool RegisterAppForType(const char* type, const char* appName, bool doNotList,
                                   uint32_t flags);
    static bool RegisterFactoryForType(const char* type, FactoryProc factory, bool doNotList,
                                       uint32_t flags);
    static bool UnregisterContentHandler(const char* type);
    static bool IsRegistered(const char* name);

    // Dispatch answers whether a service took the request (else the caller keeps it); Send and
    // SendURL take the request and answer an untaken one with result 0.
    static bool Dispatch(const char* name, NqEvent* request);
    static void Send(const char* name, NqEvent* request);
    static bool DispatchURL(const char* url, NqEvent* request);
    static void SendURL(const char* url, NqEvent* request);
    // Requests built here; when not taken the response stays the caller's.
    static bool RequestURL(const char* url, NqEvent* response = nullptr,
                           const char* base = nullptr);
    static bool RequestPreviewURL(const char* url, NqEvent* response, const char* base);
    static bool RequestWithContent(const char* name, NqContent* content, NqEvent* response);
    static bool RequestPreviewWithContent(const char* name, NqContent* content, NqEvent* response);
    static void PostQuit(uint32_t fast32, uint32_t target);

    static uint32_t GetContentTypeFlags(const char* mimeType);
    static int32_t GetDevContentCount();
    static const char* GetDevContentName(int32_t index);
    static uint32_t GetDevContentFlags(int32_t index);
    static bool FindDevContent(const char* name, int32_t* index);

    static void RegisterDetector(Detector detector);
    static const char* DetectContentType(const void* data, int32_t length, int32_t* confidence);

    static void RegisterBuiltins();
};

// The services' start (the built-in registrations) and stop (the device content list and the
// detectors emptied).
void NqService_Start();
void NqService_Stop();
