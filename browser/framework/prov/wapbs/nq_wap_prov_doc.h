// A client provisioning document (WBXML of the provisioning content format) turned into writes
// of "wp" provisioning parameters of a session: each characteristic takes the index of an
// existing entry with the same identity or the first free one, and its parms are written under
// the short names the parameter maps translate (pxl1pxp2pxaddr, nap0val1network, ...).
#pragma once

#include <cstdint>

#include "browser/engine/framework/wbxml/wbxml.h"

class NqProvSessionImpl;

// Opens the bytes with the provisioning code pages: false when they are no WBXML.
bool NqWapProvOpenWBXML(const uint8_t* data, int32_t length, WBXMLDoc* doc);

class NqWapProvDoc {
  public:
    // Results of a top-level step.
    enum Result : int32_t { kFailed = 0, kNoRoom = 2, kDone = 4 };
    // Why Open refused a document.
    enum OpenError : int32_t {
        kOpened = 0, kNotWBXML, kNotProvisioning, kBadVersion, kTooLarge,
    };
    static constexpr int32_t kMaxNodes = 1024, kMaxDepth = 12, kMaxText = 32768;
    static constexpr int32_t kMaxName = 128;

    NqWapProvDoc();
    ~NqWapProvDoc();
    NqWapProvDoc(const NqWapProvDoc&) = delete;
    NqWapProvDoc& operator=(const NqWapProvDoc&) = delete;

    // Reads the document into a small tree (the bytes need not outlive it): the root must be
    // wap-provisioningdoc with no version or version 1.0.
    OpenError Open(const uint8_t* data, int32_t length);
    // Applies every characteristic of the type ("PXLOGICAL", "NAPDEF", "BOOTSTRAP",
    // "APPLICATION", "VENDORCONFIG", "ACCESS", "CLIENTIDENTITY") directly below the root.
    int32_t Apply(NqProvSessionImpl* session, const char* type);
    // Bytes written so far (each value's length plus 3; values already there count their
    // length): tells a cancellation after writing from one before.
    int32_t Written() const { return fWritten; }

    // The name normalisation: "browser:PXLOGICAL" -> "pxl", "pxl0PXPHYSICAL" -> "pxl0pxp", ...
    // False when it does not fit in room.
    static bool Normalise(const char* name, char* out, int32_t room);

    struct Node {
        const char* name;  // type of a characteristic, name of a parm
        const char* value; // a parm's value, nil without one
        int16_t child, next;
        uint8_t kind; // 1 characteristic, 2 parm
    };
    struct Desc;

  private:
    friend struct NqWapProvRun;
    Node* fNodes = nullptr;
    int32_t fCount = 0;
    char* fText = nullptr;
    int32_t fTextUsed = 0;
    int32_t fWritten = 0;
    int16_t fRoot = -1;

    const char* keep(const char* text, int32_t length);
    int32_t add(uint8_t kind, const char* name, const char* value);
};
