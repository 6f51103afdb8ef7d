// NqXMLParser: the suite's small non-validating reader of its own XML documents (views, skins,
// soft keys, the handset description). It reads one complete document held in memory and
// reports elements, attributes and character data to virtual operations that a subclass
// overrides. Names and texts are passed as pointer and length, not NUL-terminated; they point
// into the input or into a decoded copy that lives only for the duration of the call.
//
// Accepted: a prolog of declarations ("<?" name and name="value" pairs "?>"), comments and one
// document type declaration with SYSTEM or PUBLIC literals and an internal subset of ELEMENT,
// ATTLIST and ENTITY declarations; then the root element. Everything after the root element's
// end is ignored. Any error ends the parse at once with false; no further operation is called.
#pragma once

#include <cstdint>

#include "browser/framework/common/nq_array.h"
#include "browser/framework/memory/nq_heap_object.h"

class NqXMLParser : public NqHeapObject {
  public:
    // The deepest element nesting a document may have; a deeper one fails the parse.
    static constexpr int32_t kMaxDepth = 256;

    NqXMLParser() = default;
    virtual ~NqXMLParser();
    // True when the root element was read completely and every operation returned true.
    virtual bool parse(const char* text, int32_t length);
    // The operations answer whether the parse goes on; the base versions do nothing.
    virtual bool startElement(const char* name, int32_t nameLength);
    virtual bool attribute(const char* name, int32_t nameLength, const char* value,
                           int32_t valueLength);
    virtual bool characters(const char* text, int32_t length);
    virtual bool endElement(const char* name, int32_t nameLength);

    NqXMLParser(const NqXMLParser&) = delete;
    NqXMLParser& operator=(const NqXMLParser&) = delete;

  private:
    bool prolog();
    bool declaration();
    bool doctype();
    bool internalSubset();
    bool entityDecl();
    bool element(int32_t depth);
    bool attributes();
    bool content(const char* name, int32_t nameLength, int32_t depth);
    bool quoted(const char** start, int32_t* length);
    bool name(const char** start, int32_t* length);
    void skipSpace();
    bool skipPast(const char* marker);
    bool at(const char* literal) const;
    // Decodes [start, start+length) and hands it to the attribute or characters operation.
    enum Target { kText, kAttr };
    bool deliver(Target target, const char* attrName, int32_t attrNameLength, const char* start,
                 int32_t length);
    // The decoded size of a range, or -1 for a decoding error.
    int32_t decodedSize(const char* start, int32_t length, bool* changed) const;
    char* decode(const char* start, int32_t length, char* dst) const;
    // The replacement of the reference at p (after "&", up to ";"), or false when it is none.
    bool reference(const char* p, const char* end, const char** next, const char** text,
                   int32_t* textLength, char* utf8) const;
    const char* findEntity(const char* name, int32_t length, int32_t* textLength) const;
    bool addEntity(const char* name, int32_t nameLength, const char* text, int32_t textLength);
    void freeEntities();

    const char* fCursor = nullptr;
    const char* fEnd = nullptr;
    NqTArray<char*> fEntities; // each: name, NUL, replacement text, NUL
};
