// Service requests: events of type 18 whose 16-bit payload is the message, with the response
// to post back, the result, content and the parts of a URL as named parameters.
#pragma once

#include <cstdint>

#include "browser/framework/event/nq_event.h"

class NqContent;

extern const char kServiceResponse[];       // "gServiceResponse"
extern const char kServiceResult[];         // "gServiceResult"
extern const char kServiceContent[];        // "gServiceContent"
extern const char kServiceContentLength[];  // "gServiceContentLength"
extern const char kServiceURL[];            // "gServiceURL"
extern const char kServiceURLScheme[];      // "gServiceURLScheme"
extern const char kServiceURLPath[];        // "gServiceURLPath"
extern const char kServiceURLQuery[];       // "gServiceURLQuery"
extern const char kServiceURLQueryParams[]; // "gServiceURLQueryParams"

class NqServiceEvent : public NqEvent {
  public:
    enum Message : uint16_t {
        kNoMessage = 0,
        kRequest = 1,
        kRequestPreview = 2,
        kQuit = 3,
        kReply = 4
    };
    // The most query parameters a URL may carry; a query with more is refused.
    static constexpr int32_t kMaxQueryParams = 64;

    // A request (kRequest or kRequestPreview); the response (may be nil) is the event's.
    NqServiceEvent(uint16_t message, NqEvent* response, uint32_t fast32, uint32_t target);
    // A message without response (kNoMessage or kQuit).
    NqServiceEvent(uint16_t message, uint32_t fast32, uint32_t target);

    static NqServiceEvent* FromEvent(NqEvent* event);
    bool isServiceEvent() const { return getType() == kService_NqEvent; }
    uint16_t getMessage() const;
    // Detaches the response: the caller owns it.
    NqEvent* getResponse();

    // On any event (a response): the result; setting on nil does nothing.
    static void SetResult(NqEvent* event, int32_t result);
    static int32_t GetResult(const NqEvent* event);

    void SetContent(NqContent* content); // a reference of the event's own
    NqContent* GetContent() const;
    void setContentLength(int32_t length);
    int32_t getContentLength() const; // -1 when absent

    // Stores the URL and its scheme, path, query and query parameters. False when the URL is
    // nil or its query holds more than kMaxQueryParams parameters (then no parameters are
    // stored).
    bool setURL(const char* url);
    const char* getURL() const { return findString(kServiceURL); }
    const char* getURLScheme() const { return findString(kServiceURLScheme); }
    const char* getURLPath() const { return findString(kServiceURLPath); }
    const char* getURLQuery() const { return findString(kServiceURLQuery); }
    const NqMetaData* getURLQueryParams() const { return findMetaData(kServiceURLQueryParams); }

    // Answers a request that nobody serves: its response (if any) gets the result and is
    // posted, and the request is deleted. Any other event is only deleted; nil is ignored.
    static void AnswerAndDelete(NqEvent* request, int32_t result);
};
