// NqRODom: construction, loading from text, compiled resources and subtrees, and navigation.
#include "browser/framework/common/xml/nq_rodom.h"

#include <cstring>

#include "browser/framework/common/xml/nq_rodom_builder.h"
#include "browser/framework/core/nq_assert.h"
#include "ruda/port/types.h"

namespace {

// Deletes a heap builder when its scope ends or an exception passes.
class BuilderGuard : public NqStackCleanup {
  public:
    explicit BuilderGuard(NqRODomBuilder* b) : fBuilder(b) {}
    ~BuilderGuard() override { delete fBuilder; }
    NqRODomBuilder* operator->() const { return fBuilder; }
    NqRODomBuilder* get() const { return fBuilder; }

  private:
    NqRODomBuilder* fBuilder;
};

// Gives a locked resource's bytes back when its scope ends or an exception passes.
class ResourceLock : public NqStackCleanup {
  public:
    ResourceLock(NqResources* r, NqResHandle h) : fRes(r), fHandle(h) {
        fBytes = r->lock(h);
    }
    ~ResourceLock() override {
        if (fBytes) fRes->unlock(fHandle);
    }
    const void* bytes() const { return fBytes; }

  private:
    NqResources* fRes;
    NqResHandle fHandle;
    const void* fBytes;
};

const NqRODomNode* node_at(uint32_t word) {
    return word_ptr<const NqRODomNode>(word);
}

bool name_is(const NqRODomNode* n, const char* name) {
    return !name || strcmp(word_ptr<const char>(n->fName), name) == 0;
}

void copy_subtree(NqRODomBuilder* b, const NqRODom& dom, const NqRODomNode* node) {
    const char* name = NqRODom::GetName(node);
    b->startElement(name, int32_t(strlen(name)));
    NqRODom::AttrIterator attrs(&dom, node);
    const char* value;
    while (const char* n = attrs.Next(&value))
        b->attribute(n, int32_t(strlen(n)), value, int32_t(strlen(value)));
    NqRODom::ElementIterator children(&dom, node);
    while (const NqRODomNode* c = children.Next())
        copy_subtree(b, dom, c);
    b->endElement(name, int32_t(strlen(name)));
}

} // namespace

NqRODom::NqRODom() : fPool(256) {}

NqRODom::NqRODom(NqResources* resources, uint32_t id) : fPool(256) {
    loadResource(resources, id);
}

NqRODom::NqRODom(const char* text, int32_t length, NqResources* resources, bool trim)
    : fPool(256) {
    parseText(text, length, resources, trim);
}

NqRODom::NqRODom(const NqRODom& dom, const Node* node, NqResources* resources, bool trim)
    : fPool(32) {
    if (!NQ_CHECK(node)) return;
    if (resources) NqRefCntLockedAddRef(resources);
    fResources = resources;
    BuilderGuard b(new NqRODomBuilder(&fPool, &fVariables, nullptr, trim));
    copy_subtree(b.get(), dom, node);
    NqMID* mid;
    Node* root = b->Flatten(&mid);
    adopt(mid, root);
    NQ_ASSERT(fRoot);
}

NqRODom::~NqRODom() {
    Clear();
    NqRefCntLockedRelease(fResources);
}

void NqRODom::adopt(NqMID* mid, Node* root) {
    fMID = mid;
    fRoot = root;
}

void NqRODom::Clear() {
    if (fMID) {
        NqMidUnlock(fMID);
        NqMidUnref(fMID);
        fMID = nullptr;
        fRoot = nullptr;
        fPool.Clear();
    }
}

void NqRODom::SetResources(NqResources* resources) {
    if (resources == fResources) return;
    if (resources) NqRefCntLockedAddRef(resources);
    NqRefCntLockedRelease(fResources);
    fResources = resources;
}

bool NqRODom::parseText(const char* text, int32_t length, NqResources* resources, bool trim) {
    Clear();
    BuilderGuard b(new NqRODomBuilder(&fPool, &fVariables, resources, trim));
    bool ok = b->parse(text, length);
    NqMID* mid = nullptr;
    Node* root = ok ? b->Flatten(&mid) : nullptr;
    if (!root) {
        fPool.Clear();
        return false;
    }
    adopt(mid, root);
    SetResources(resources);
    return true;
}

bool NqRODom::loadCompiled(NqMID* mid, NqResources* resources) {
    Clear();
    if (!mid) return false;
    uint8_t* data = static_cast<uint8_t*>(NqMidLock(mid));
    uint32_t recordsEnd, base;
    if (!data || !NqRODomCheckCompiled(data, NqMidGetSize(mid), &recordsEnd, &base)) {
        if (data) NqMidUnlock(mid);
        NqMidUnref(mid);
        return false;
    }
    Node* root = reinterpret_cast<Node*>(data);
    NqRODomRelink(root);
    NqRODomRelocate(root, ptr_word(data) + base);
    adopt(mid, root);
    NqRODomExpandTexts(root, &fPool, &fVariables, resources);
    SetResources(resources);
    return true;
}

bool NqRODom::loadResource(NqResources* resources, uint32_t id) {
    Clear();
    if (!NQ_CHECK(resources)) return false;
    NqResHandle r = resources->getHandle(id);
    if (!NQ_CHECK_MSG(r.fEntry != 0, "r != nil")) return false;
    int32_t rSize = resources->getResourceSize(r);
    if (!NQ_CHECK(rSize > 0)) return false;
    NqString type;
    resources->getResourceType(r, &type);
    if (type.equalsCString("application/x-compiled-xml")) {
        NqMID* mid = resources->loadMID(id);
        bool ok = loadCompiled(mid, resources);
        NQ_ASSERT_MSG(ok, "endian_sig[0] == 'l' && endian_sig[1] == 'i' && endian_sig[2] == 't' "
                          "&& endian_sig[3] == 'l'");
        return ok;
    }
    ResourceLock lock(resources, r);
    const void* pResValue = lock.bytes();
    if (!NQ_CHECK(pResValue != nullptr)) return false;
    return parseText(static_cast<const char*>(pResValue), rSize, resources, true);
}

bool NqRODom::IsText(const Node* node) {
    NQ_ASSERT(node);
    return node && node->fAttrCount < 0;
}

const char* NqRODom::GetName(const Node* node) {
    NQ_ASSERT(node);
    if (!node) return nullptr;
    NQ_ASSERT_MSG(node->fName, "fName");
    return word_ptr<const char>(node->fName);
}

const NqRODom::Node* NqRODom::FirstChild(const Node* node, const char* name) {
    NQ_ASSERT(node);
    if (!node) return nullptr;
    const Node* c = node_at(node->fChild);
    while (c && !name_is(c, name))
        c = node_at(c->fNext);
    return c;
}

const NqRODom::Node* NqRODom::NextSibling(const Node* node, const char* name) {
    NQ_ASSERT(node);
    if (!node) return nullptr;
    const Node* c = node_at(node->fNext);
    while (c && !name_is(c, name))
        c = node_at(c->fNext);
    return c;
}

const NqRODom::Node* NqRODom::findChildElement(const Node* node, const char* name) {
    NQ_ASSERT(node);
    if (!node) return nullptr;
    for (const Node* c = node_at(node->fChild); c; c = node_at(c->fNext))
        if (c->fAttrCount >= 0 && name_is(c, name)) return c;
    return nullptr;
}

NqRODom::ElementIterator::ElementIterator(const NqRODom* dom, const Node* node, const char* name)
    : fNext(nullptr), fName(name) {
    NQ_ASSERT(dom);
    NQ_ASSERT(node);
    if (node) fNext = node_at(node->fChild);
}

const NqRODom::Node* NqRODom::ElementIterator::Next() {
    while (fNext) {
        const Node* n = fNext;
        fNext = node_at(n->fNext);
        if (n->fAttrCount >= 0 && name_is(n, fName)) return n;
    }
    return nullptr;
}

NqRODom::TextIterator::TextIterator(const NqRODom*, const Node* node) : fNext(nullptr) {
    NQ_ASSERT(node);
    if (node) fNext = node_at(node->fChild);
}

const char* NqRODom::TextIterator::next() {
    while (fNext) {
        const Node* n = fNext;
        fNext = node_at(n->fNext);
        if (n->fAttrCount < 0) return word_ptr<const char>(n->fName);
    }
    return nullptr;
}

NqRODom::AttrIterator::AttrIterator(const NqRODom*, const Node* node) : fNode(node), fIndex(-1) {
    NQ_ASSERT(node);
    if (node) fIndex = node->fAttrCount;
}

const char* NqRODom::AttrIterator::Next(const char** value) {
    if (fIndex <= 0) return nullptr;
    fIndex--;
    NQ_ASSERT(fIndex >= 0);
    const uint32_t* pair = fNode->attrs() + 2 * fIndex;
    if (value) *value = word_ptr<const char>(pair[1]);
    return word_ptr<const char>(pair[0]);
}
