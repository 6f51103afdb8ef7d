// Message compose requests: what the applications' "send" commands ask of the messaging
// service "msg" (served outside the suite). A request is a service request for "msg:compose?"
// whose details travel as event parameters, set in this order: "method" (0 address, 1 compose,
// 2 full, 3 send), "msgtypes" (bit n for message type n), then those given of "to", "cc",
// "bcc", "subject", "body", "attachment" (a counted object) and "headers" (a copy of the
// caller's list).
#pragma once

#include <cstdint>

class NqEvent;
class NqMetaData;
class NqRefCnt;
class NqServiceEvent;

class NaComposeService {
  public:
    enum Method : int32_t { kAddress = 0, kCompose = 1, kFull = 2, kSend = 3 };
    enum MsgType : int32_t { kAny_MsgType = 1 };
    static constexpr const char kService[] = "msg";

    // A request for the target sink (no response event) for the compose URL.
    static NqServiceEvent* NewRequest(uint32_t target);
    // Builds and sends a request; nil texts are left out. The request takes over the caller's
    // reference on the attachment; the headers are copied.
    static void Compose(uint32_t target, const char* to, const char* cc, const char* bcc,
                        const char* subject, const char* body, NqRefCnt* attachment,
                        int32_t msgTypes, int32_t method, const NqMetaData* headers);
    // A comma-separated list of type names as a mask; an empty text or one that begins with a
    // comma is reported and answers 0; the list ends at the first empty name.
    static int32_t ParseMsgTypes(const char* text);
    // The value of a type name (an unknown name is reported and answers 0).
    static int32_t MsgTypeFromName(const char* name);
};
