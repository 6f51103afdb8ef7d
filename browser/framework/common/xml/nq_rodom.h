// NqRODom: the suite's read-only document tree. The whole tree is one flat block of node
// records in a locked memory handle; every string lies in the DOM's string pool or, for a
// compiled resource, in the handle itself. Attribute getters understand resource references
// ("res:" and an id) and variable references ("$(" name ")") to the DOM's variable list.
//
// Node record (32-bit words): name or text, next sibling, first child, attribute count (-1 for a
// text node), then the attribute pairs {name, value}. The records lie back to back in document
// order: a node, its first child's subtree, then its next sibling's subtree.
#pragma once

#include <cstdint>

#include "browser/framework/common/nq_metadata.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/common/xml/nq_chunk_pool.h"
#include "browser/framework/memory/nq_heap_object.h"
#include "browser/framework/text/nq_string.h"

class NqImage;

struct NqRODomNode {
    uint32_t fName;     // element: its name; text node: its text
    uint32_t fNext;     // the next sibling, 0 for the last
    uint32_t fChild;    // the first child, 0 for none
    int32_t fAttrCount; // attribute pairs; -1 marks a text node
    // then fAttrCount pairs {name, value}
    uint32_t* attrs() { return reinterpret_cast<uint32_t*>(this + 1); }
    const uint32_t* attrs() const { return reinterpret_cast<const uint32_t*>(this + 1); }
};
static_assert(sizeof(NqRODomNode) == 16);

class NqRODom : public NqHeapObject {
  public:
    using Node = NqRODomNode;
    enum NodeType : int32_t { kElem = 0, kText = 1 };
    // The deepest nesting a tree may have (the parser's bound, also for compiled resources).
    static constexpr int32_t kMaxDepth = 256;

    NqRODom(); // NqRODom_empty
    NqRODom(NqResources* resources, uint32_t id);
    NqRODom(const char* text, int32_t length, NqResources* resources, bool trim); // NqRODom_text
    NqRODom(const NqRODom& dom, const Node* node, NqResources* resources, bool trim); // subtree
    ~NqRODom();
    NqRODom& operator=(const NqRODom&) = delete;

    bool loadResource(NqResources* resources, uint32_t id);
    bool parseText(const char* text, int32_t length, NqResources* resources, bool trim);
    // Takes over a handle holding a compiled resource: checks it, relocates it in place and
    // expands its texts with the resources (nil: none). False (and the handle dropped) when the
    // bytes are not a sound compiled document.
    bool loadCompiled(NqMID* mid, NqResources* resources);
    void Clear();
    void SetResources(NqResources* resources);
    void SetContext(void* context) { fContext = context; }
    void* GetContext() const { return fContext; }
    // The view inflater that is building views from this DOM (nil outside an inflation).
    void SetInflater(void* inflater) const { fInflater = inflater; }
    void* GetInflater() const { return fInflater; }
    NqResources* GetResources() const { return fResources; }

    bool valid() const { return fRoot != nullptr; }
    const Node* getRootNode() const { return fRoot; }
    static bool IsText(const Node* node);
    static const char* GetName(const Node* node);
    static const Node* FirstChild(const Node* node, const char* name = nullptr);
    static const Node* NextSibling(const Node* node, const char* name = nullptr);
    static const Node* findChildElement(const Node* node, const char* name);

    class ElementIterator {
      public:
        ElementIterator(const NqRODom* dom, const Node* node, const char* name = nullptr);
        const Node* Next();

      private:
        const Node* fNext;
        const char* fName;
    };
    class TextIterator {
      public:
        TextIterator(const NqRODom* dom, const Node* node);
        const char* next();

      private:
        const Node* fNext;
    };
    // The attributes from the last pair to the first.
    class AttrIterator {
      public:
        AttrIterator(const NqRODom* dom, const Node* node);
        const char* Next(const char** value);

      private:
        const Node* fNode;
        int32_t fIndex;
    };

    static const char* GetAttr(const Node* node, const char* name);
    static int32_t GetAttrCount(const Node* node);
    static const char* GetAttrAt(const Node* node, int32_t index, const char** value);
    static bool isAttrEqual(const Node* node, const char* name, const char* target);
    static int32_t findAttrList(const Node* node, const char* name, const char* list,
                                char sepChar);
    static bool GetAttrFlags(const Node* node, const char* name, const char* list, char sepChar,
                             uint32_t* bits);
    static bool GetAttrFlagChanges(const Node* node, const char* name, const char* bitList,
                                   char sepChar, uint32_t* bits);
    bool findBool(const Node* node, const char* name, bool* value) const;
    bool findString(const Node* node, const char* name, NqString* out) const;
    int32_t getAttrInts(const Node* node, const char* name, int32_t* out, int32_t n) const;
    int32_t getAttrScalars(const Node* node, const char* name, int32_t* out, int32_t n) const;
    bool getAttrColor(const Node* node, const char* name, NqColor* color) const;
    NqImage* getAttrImage(const Node* node, const char* name) const;
    bool getAttrResID(const Node* node, const char* name, uint32_t* id) const;

    // Replaces the resource and variable references of a text; false (out untouched) when it
    // holds none.
    static bool ExpandText(const char* text, int32_t length, const NqMetaData* variables,
                           NqResources* resources, NqString* out);

    NqMetaData fVariables; // substituted into texts at a load; read by the getters at every call

  private:
    friend class NqRODomBuilder;
    void adopt(NqMID* mid, Node* root);
    NqChunkPool fPool;
    NqMID* fMID = nullptr;
    Node* fRoot = nullptr;
    NqResources* fResources = nullptr;
    void* fContext = nullptr;
    mutable void* fInflater = nullptr;
};

// A resource reference: "res:" and a decimal or 0x-hexadecimal id other than 0.
bool NqRODomIsResource(const char* text);
bool NqRODomParseResource(const char* text, uint32_t* id, const char** end);
// A variable reference "$(" name ")": the name (at most 31 bytes, else not a reference).
bool NqRODomParseVariable(const char* text, const char* end, char name[32], const char** after);
