// Folder entries, the entry list of a folder document, the folder content base with its document
// loading, and the folder event.
#include "browser/framework/content/nq_folder.h"

#include <cstdlib>
#include <cstring>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/resource/nq_resources.h"

namespace {

void set_image(NqImage** field, NqImage* image) {
    if (*field == image) return;
    if (image) image->AddRef();
    if (*field) (*field)->Release();
    *field = image;
}

NqImage* with_ref(NqImage* image) {
    if (image) image->AddRef();
    return image;
}

bool copy_text(NqString* out, const NqString& text) {
    out->set(text.text());
    return !text.isEmpty();
}

} // namespace

// --- the entry ---

NqFolderEntry::~NqFolderEntry() {
    if (fData) fData->Release();
    set_image(&fImage0, nullptr);
    set_image(&fImage1, nullptr);
    set_image(&fImage3, nullptr);
}

bool NqFolderEntry::getString(NqString* out, int32_t number) {
    switch (number) {
    case kNameString: return copy_text(out, fName);
    case kAltString:
        if (fFlags & kFlag0) return copy_text(out, fAltName);
        // An alias of this same string would never end.
        if (fStringAlias == kAltString || fStringAlias < 0) return false;
        return getString(out, fStringAlias);
    case kURLString: return copy_text(out, fURL);
    default: return false;
    }
}

NqImage* NqFolderEntry::getImage(int32_t number) {
    switch (number) {
    case 0: return getImage0();
    case 1: return getImage1();
    case 2: return fImage1 ? getImage1() : getImage0();
    case 3: return getImage3();
    default: return nullptr;
    }
}

int32_t NqFolderEntry::getInteger(int32_t number) {
    switch (number) {
    case 0: return (fFlags & kFlag0) ? 1 : 0;
    case 1: return (fFlags & kFlag1) ? 1 : 0;
    case 2: return fValue;
    case 6: return (fFlags & kFlag6) ? 1 : 0;
    case 7: return (fFlags & kFlag7) ? 1 : 0;
    case 8: return fByte;
    default: return 0;
    }
}

void NqFolderEntry::setString(int32_t number, const char* text) {
    if (number == kNameString)
        fName.set(text ? text : "");
    else if (number == kURLString)
        fURL.set(text ? text : "");
    else
        NQ_ASSERT_MSG(false, "false");
}

void NqFolderEntry::setImage(int32_t number, NqImage* image) {
    if (number > 3) {
        NQ_ASSERT_MSG(false, "imageNumber < kImageFieldCount");
        return;
    }
    switch (number) {
    case 0: set_image(&fImage0, image); break;
    case 1: set_image(&fImage1, image); break;
    case 3: set_image(&fImage3, image); break;
    default: NQ_ASSERT_MSG(false, "false"); break;
    }
}

void NqFolderEntry::setInteger(int32_t number, int32_t value) {
    switch (number) {
    case 0: setFlags(kFlag0, value != 0); break;
    case 2: fValue = value; break;
    case 7: setFlags(kFlag7, value != 0); break;
    default: NQ_ASSERT_MSG(false, "false"); break;
    }
}

NqImage* NqFolderEntry::getImage0() {
    return with_ref(fImage0);
}

NqImage* NqFolderEntry::getImage1() {
    return with_ref(fImage1);
}

NqImage* NqFolderEntry::getImage3() {
    return with_ref(fImage3);
}

void NqFolderEntry::setFlags(uint8_t bits, bool on) {
    fFlags = on ? uint8_t(fFlags | bits) : uint8_t(fFlags & ~bits);
}

// --- the entry list ---

NqFolderEntryList::~NqFolderEntryList() {
    clear();
}

int32_t NqFolderEntryList::getFieldCount(int32_t kind) {
    switch (kind) {
    case kAllFields: return 18;
    case kStringFields: return 4;
    case kImageFields: return 5;
    case kIntFields: return 9;
    default: return 0;
    }
}

NqFolderEntry* NqFolderEntryList::entryAt(int32_t row) {
    return row >= 0 && row < fEntries.count() ? fEntries[row] : nullptr;
}

NqImage* NqFolderEntryList::getImage(int32_t number, int32_t row) {
    NqFolderEntry* e = entryAt(row);
    return e ? e->getImage(number) : nullptr;
}

bool NqFolderEntryList::getString(NqString* out, int32_t number, int32_t row) {
    NqFolderEntry* e = entryAt(row);
    return e && e->getString(out, number);
}

int32_t NqFolderEntryList::getInteger(int32_t number, int32_t row) {
    NqFolderEntry* e = entryAt(row);
    return e ? e->getInteger(number) : 0;
}

void NqFolderEntryList::append(NqFolderEntry* entry) {
    if (!entry) return;
    fEntries.Append(entry);
    notifyChange(fEntries.count() - 1, 1);
}

void NqFolderEntryList::clear() {
    while (!fEntries.empty()) {
        NqFolderEntry* e = fEntries.top();
        fEntries.RemoveAt(fEntries.count() - 1);
        delete e;
    }
    fEntries.SetCount(0);
    fTitle.set("");
}

bool NqFolderEntryList::load(const NqRODom* dom) {
    clear();
    const NqRODomNode* root = dom && dom->valid() ? dom->getRootNode() : nullptr;
    if (!root || NqRODom::IsText(root) || strcmp(NqRODom::GetName(root), "folder") != 0) return false;
    for (const NqRODomNode* n = NqRODom::FirstChild(root); n; n = NqRODom::NextSibling(n)) {
        if (NqRODom::IsText(n)) continue;
        const char* name = NqRODom::GetName(n);
        NqString text;
        NqRODom::TextIterator texts(dom, n);
        while (const char* t = texts.next())
            text.append(t);
        if (strcmp(name, "title") == 0) {
            fTitle.set(text.text());
        } else if (strcmp(name, "item") == 0) {
            const char* src = NqRODom::GetAttr(n, "src");
            if (!src || !*src || text.isEmpty()) continue;
            NqFolderEntry* e = new NqFolderEntry;
            e->fURL.set(src);
            e->fName.set(text.text());
            append(e);
        }
    }
    return true;
}

// --- the folder content ---

const char* NqFolderContent::getDocumentURL(NqRODom*, int32_t) {
    return nullptr;
}

bool NqFolderContent::getEntryURL(NqString* out, int32_t row) {
    NqDataSource* entries = getEntries();
    return entries && entries->getString(out, NqFolderEntry::kURLString, row);
}

bool NqFolderContent::entryFlag1(int32_t row) {
    NqDataSource* entries = getEntries();
    return entries && entries->getInteger(1, row) != 0;
}

bool NqFolderContent::entryFlag6(int32_t row) {
    NqDataSource* entries = getEntries();
    return entries && entries->getInteger(6, row) != 0;
}

bool NqFolderContent::loadDocument(NqRODom* dom, int32_t argument) {
    fLoadError = kNoDocument;
    if (!dom) return false;
    const char* url = getDocumentURL(dom, argument);
    if (!url) return false;
    NqResources* resources = NqResourceFactory::OpenSystem();
    bool loaded = false;
    if (strncmp(url, "res:", 4) == 0) {
        char* end = nullptr;
        unsigned long id = strtoul(url + 4, &end, 10);
        if (end != url + 4 && *end == '\0') {
            loaded = dom->loadResource(resources, uint32_t(id));
            fLoadError = loaded ? kLoadOk : kBadDocument;
        }
    } else if (strncmp(url, "file:", 5) == 0) {
        const char* path = url + 5;
        NqFsStatus status;
        int32_t fd = -1;
        if (NqFsStat(path, &status) == kNqFsErrOk && status.size >= 0 &&
            !(status.attributes & kNqFsAttrDir))
            fd = NqFsOpen(path, kNqFsReadOnly);
        if (fd < 0) {
            fLoadError = kNoDocument;
        } else if (status.size > kMaxDocument) {
            fLoadError = kTooLarge;
            dom->Clear();
        } else {
            int32_t size = status.size;
            char* text = static_cast<char*>(NqMalloc(size + 1));
            int32_t got = 0;
            while (text && got < size) {
                int32_t n = NqFsRead(fd, text + got, size - got);
                if (n <= 0) break;
                got += n;
            }
            if (text && got == size) {
                loaded = dom->parseText(text, size, resources, true) && dom->valid();
                if (!loaded) dom->Clear();
                fLoadError = loaded ? kLoadOk : kBadDocument;
            } else {
                fLoadError = kBadDocument; // the file changed under us
                dom->Clear();
            }
            if (text) NqFree(text);
        }
        if (fd >= 0) NqFsClose(fd);
    }
    if (resources) resources->Release();
    return loaded;
}

// --- the folder event ---

uint16_t NqFolderEvent::Type() {
    // Looked up each time: the registry empties when the event module stops.
    uint16_t type = 6; // "not registered"
    if (NqEvent::LookupType("folder-event", &type)) return type;
    bool success = NqEvent::RegisterCustomType("folder-event", &type);
    NQ_ASSERT_MSG(success, "success");
    return type;
}

NqFolderEvent::NqFolderEvent(uint16_t code, uint32_t target) : NqEvent(Type(), target) {
    setFast16(code);
}

bool NqFolderEvent::IsFolderEvent(const NqEvent* event) {
    return event && event->getType() != 6 && event->getType() == Type();
}

NqFolderEvent* NqFolderEvent::FromEvent(NqEvent* event) {
    return IsFolderEvent(event) ? static_cast<NqFolderEvent*>(event) : nullptr;
}
