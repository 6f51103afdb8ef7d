// View messages: what another application asks the browser to show (a message with its parts,
// or a content entity of a given type), made from its service request and shown in the engine's
// message context (child context 8 over the current page).
#pragma once

#include <cstdint>

class NqEvent;
struct NqMID;

class TVViewMessage {
  public:
    // From a service request: the URL is "NqTovaroUrl", else "thismessage:/"; action 3 makes a
    // message (the multipart block "NqTovarMultipart", else the entity "NqTovaroXHTMLDoc"),
    // action 4 a typed content ("NqTovaroXHTMLDoc" of "NqTovaroContentType" with the header
    // list "NqTovaroMimeHeader"). Each handle is held with a reference of the message's own.
    static TVViewMessage* Create(NqEvent* request);
    ~TVViewMessage();
    // Shows the message through its kind's show and forgets its URL and entity (shown once).
    void Run();
    const char* url() const; // "" once run

  private:
    TVViewMessage() = default;
    NqMID* fUrl = nullptr;
    NqMID* fEntity = nullptr;
    bool fTyped = false;
    NqMID* fMultipart = nullptr;
    char* fType = nullptr;
    NqMID* fHeaders = nullptr;
};

// The engine's message context: the message (its entity, or the root part of its multipart
// block, under the part's URI when it names one) shown as a page at url in child context 8,
// where a link to "thismessage:/", an engine or a content-id URL loads in the message and any
// other link closes it. Without a page of the engine's own under it, the message's end
// suspends the display and asks the browser to quit. 1 when shown.
int32_t TVShowMessage(NqMID* url, NqMID* entity, NqMID* multipart, int32_t zero);
// The entity converted by its type (charset from the header list's Content-Type, else the
// type's own) shown as "internal:showContent" in child context 8. 1 when shown; a content no
// converter makes a deck of is not shown and the engine's unsupported-type error tells so.
int32_t TVShowContent(NqMID* url, NqMID* entity, const char* type, NqMID* headers);
// The URL of the engine's message context's page ("" when none shows), for hosts and tests.
const char* TVMessageContextUrl();
