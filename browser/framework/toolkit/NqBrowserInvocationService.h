// Requests to the browser from any application of the suite: service requests to the service
// "NqBrowserInvocationService" whose named parameters say what to open, post or show. Handles
// and objects given are referenced by the request, not copied. Each request function answers
// whether a service took the request; one nobody takes is deleted.
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_mid.h"

class NqEvent;
class NqMetaData;
class NqRefCnt;
class NqString;

class NqBrowserInvocationService {
  public:
    enum Action : int32_t {
        kOpenURL = 1,
        kShowURL = 2,
        kShowMultipart = 3,
        kShowContent = 4,
        kPostURL = 5,
    };

    static bool OpenURL(const char* url, uint32_t context, const char* title);
    static bool OpenURLResetState(const char* url, uint32_t context, const char* title);
    static bool ShowURL(const char* url, uint32_t context, const char* title);
    static bool ShowURLWithSoftkeys(const char* url, uint32_t context, const char* title,
                                    NqRefCnt* softkeys, NqMID* appIdMID, NqMID* providerIdMID);
    // Soft keys need a receiver (refused without one).
    static bool ShowMultipart(NqMID* multipartMID, uint32_t context, const char* url,
                              const char* title, NqRefCnt* softkeys, uint32_t softkeyReceiverID,
                              NqMID* documentMID);
    // The content, its type and its absolute URL are required.
    static bool ShowContent(NqMID* contentMID, const char* type, const char* absUrl,
                            NqMID* mimeHeadersMID);
    static bool PostURL(const char* url, bool spawn, uint32_t context, const char* title,
                        NqMID* wmlVarsMID, NqMID* postDataMID, bool multipart);

    static void SetVars(NqEvent* event, NqMID* wmlVarsMID, NqMID* postDataMID);
    static void GetVars(const NqEvent* event, NqMID** wmlVarsMID, NqMID** postDataMID);
    static bool GetVarsData(const NqEvent* event, const NqMetaData** vars);
    static bool GetUrlPost(const NqEvent* event, NqString* out);
    static bool GetUrlRef(const NqEvent* event, NqString* out);
    static bool IsMmsPost(const NqEvent* event);
};
