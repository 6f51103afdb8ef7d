#include "browser/framework/common/xml/nq_rodom_builder.h"

#include <cstring>

#include "browser/framework/common/nq_array.h"
#include "browser/framework/core/nq_assert.h"

NqRODomBuilder::NqRODomBuilder(NqChunkPool* pool, const NqMetaData* variables,
                               NqResources* resources, bool trim)
    : fPool(pool), fVariables(variables), fResources(resources), fTrim(trim) {}

NqRODomBuilder::~NqRODomBuilder() {
    NqRODomFreeTree(fRoot);
    if (fPending) NqOperatorDelete(fPending);
}

const char* NqRODomBuilder::intern(const char* bytes, int32_t length) {
    int32_t lo = 0, hi = fIntern.count();
    while (lo < hi) {
        int32_t mid = (lo + hi) / 2;
        const Interned& e = fIntern[mid];
        int32_t n = e.length < length ? e.length : length;
        int32_t c = memcmp(e.text, bytes, size_t(n));
        if (c == 0) c = e.length - length;
        if (c == 0) return e.text;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    const char* copy = fPool->CopyString(bytes, length);
    fIntern.Insert(lo, Interned{copy, length});
    return copy;
}

bool NqRODomBuilder::startElement(const char* name, int32_t nameLength) {
    flush();
    NqRODomHeapNode* n = new NqRODomHeapNode;
    n->fName = intern(name, nameLength);
    n->fParent = fElem;
    if (!fElem) {
        NQ_ASSERT(!fRoot);
        NqRODomFreeTree(fRoot);
        fRoot = n;
    } else if (fElem->fLastChild) {
        fElem->fLastChild->fNext = n;
        fElem->fLastChild = n;
    } else {
        fElem->fChild = fElem->fLastChild = n;
    }
    fElem = n;
    return true;
}

bool NqRODomBuilder::attribute(const char* name, int32_t nameLength, const char* value,
                               int32_t valueLength) {
    if (!NQ_CHECK(fElem && fElem->fType == NqRODom::kElem)) return false;
    fElem->fAttrs.Append(NqRODomPair{intern(name, nameLength), intern(value, valueLength)});
    return true;
}

bool NqRODomBuilder::characters(const char* text, int32_t length) {
    if (!NQ_CHECK(fElem && fElem->fType == NqRODom::kElem)) return false;
    if (fPendingLength + length > fPendingAlloc) {
        int32_t n = fPendingAlloc ? fPendingAlloc : 64;
        while (n < fPendingLength + length)
            n *= 2;
        char* grown = static_cast<char*>(NqOperatorNew(size_t(n)));
        if (fPending) {
            memcpy(grown, fPending, size_t(fPendingLength));
            NqOperatorDelete(fPending);
        }
        fPending = grown;
        fPendingAlloc = n;
    }
    memcpy(fPending + fPendingLength, text, size_t(length));
    fPendingLength += length;
    return true;
}

bool NqRODomBuilder::endElement(const char*, int32_t) {
    if (!NQ_CHECK(fElem && fElem->fType == NqRODom::kElem)) return false;
    flush();
    fElem = fElem->fParent;
    return true;
}

void NqRODomBuilder::flush() {
    if (!fPendingLength) return;
    const char* t = fPending;
    int32_t n = fPendingLength;
    fPendingLength = 0;
    if (fTrim) {
        auto ws = [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; };
        while (n && ws(*t)) {
            t++;
            n--;
        }
        while (n && ws(t[n - 1]))
            n--;
        if (!n) return;
    }
    if (!NQ_CHECK(fElem)) return;
    NqString expanded;
    if (fResources && NqRODom::ExpandText(t, n, fVariables, fResources, &expanded)) {
        t = expanded.text();
        n = expanded.length();
    }
    NqRODomHeapNode* node = new NqRODomHeapNode;
    node->fType = NqRODom::kText;
    node->fName = intern(t, n);
    node->fParent = fElem;
    if (fElem->fLastChild)
        fElem->fLastChild->fNext = node;
    else
        fElem->fChild = node;
    fElem->fLastChild = node;
}

NqRODomNode* NqRODomBuilder::Flatten(NqMID** mid) {
    *mid = nullptr;
    if (!fRoot) return nullptr;
    int32_t size = NqRODomBlockSize(fRoot, true);
    NqAutoMidRef guard(NqMidAlloc(size, 4));
    NqRODomNode* root = static_cast<NqRODomNode*>(NqMidLock(guard.get()));
    NqRODomNode* end = NqRODomFlatten(fRoot, root);
    NQ_ASSERT(reinterpret_cast<uint8_t*>(end) - reinterpret_cast<uint8_t*>(root) == size);
    NqRODomFreeTree(fRoot);
    fRoot = fElem = nullptr;
    fIntern.SetCount(0);
    *mid = guard.Detach();
    return root;
}
