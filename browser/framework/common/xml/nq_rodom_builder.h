// NqRODomBuilder: the parser subclass that builds a read-only DOM's tree from XML text, or from
// the calls of a subtree copy, with interned strings in the DOM's pool; it lives only while one
// tree is built.
#pragma once

#include <cstdint>

#include "browser/framework/common/xml/nq_rodom_blocks.h"
#include "browser/framework/common/xml/nq_xml_parser.h"

class NqRODomBuilder : public NqXMLParser {
  public:
    NqRODomBuilder(NqChunkPool* pool, const NqMetaData* variables, NqResources* resources,
                   bool trim);
    ~NqRODomBuilder() override;

    bool startElement(const char* name, int32_t nameLength) override;
    bool attribute(const char* name, int32_t nameLength, const char* value,
                   int32_t valueLength) override;
    bool characters(const char* text, int32_t length) override;
    bool endElement(const char* name, int32_t nameLength) override;

    bool hasRoot() const { return fRoot != nullptr; }
    // Flattens the tree into a new locked handle; the root record (nil without a tree).
    NqRODomNode* Flatten(NqMID** mid);

  private:
    const char* intern(const char* bytes, int32_t length);
    void flush();
    struct Interned {
        const char* text;
        int32_t length;
    };
    NqChunkPool* fPool;
    const NqMetaData* fVariables;
    NqResources* fResources;
    bool fTrim;
    NqRODomHeapNode* fRoot = nullptr;
    NqRODomHeapNode* fElem = nullptr;
    NqTArray<Interned> fIntern; // sorted by bytes
    char* fPending = nullptr;   // the text since the last markup
    int32_t fPendingLength = 0;
    int32_t fPendingAlloc = 0;
};
