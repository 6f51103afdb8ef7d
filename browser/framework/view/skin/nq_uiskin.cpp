// Building a skin: the skin record, parsing a skin document with its bitmaps, loading a skin
// file, the extension parsers and the current skin.
#include <cstring>

#include "browser/framework/common/nq_file_item.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/view/menu/NqMenuSkin.h"
#include "browser/framework/view/skin/nq_image.h"
#include "browser/framework/view/skin/nq_uiskin_parts.h"

namespace {

uint32_t g_serial = 0;
NqUISkin* gCurrSkin = nullptr;
NqCriticalSection g_lock;
NqCriticalSection g_parserLock;

struct ParserEntry {
    char name[32];
    NqUISkin::Parser parser;
};
constexpr int32_t kMaxParsers = 16;
ParserEntry g_parsers[kMaxParsers];
int32_t g_parserCount = 0;

NqUISkin::Parser find_parser(const char* name) {
    g_parserLock.enter();
    NqUISkin::Parser p = nullptr;
    for (int32_t i = 0; i < g_parserCount; i++)
        if (strcmp(g_parsers[i].name, name) == 0) p = g_parsers[i].parser;
    g_parserLock.leave();
    return p;
}

// The 16 required elements, sorted.
constexpr const char* kElements[16] = {
    "button",   "checkbox", "color-types",  "dialog",      "font-types", "idle-clock",
    "menu",     "progress", "progressview", "radiobutton", "scrollbar",  "scrollindicator",
    "softkeys", "textedit", "textview",     "title"};
constexpr const char* kBackgrounds[3] = {"app-background", "idle-background", "menu-background"};
constexpr int32_t kBackgroundTypes[3] = {NqUISkin::kApp_BGType, NqUISkin::kIdle_BGType,
                                         NqUISkin::kMenu_BGType};

bool read_element(NqUISkinReader& r, int32_t index, const NqRODomNode* e) {
    switch (index) {
    case 0:
        return r.button(e);
    case 1:
        return r.check(e, false);
    case 2:
        return r.colorTypes(e);
    case 3:
        return r.dialog(e);
    case 4:
        return r.fontTypes(e);
    case 5:
        return r.idleClock(e);
    case 6:
        return r.menu(e);
    case 7:
        return r.progress(e);
    case 8:
        return r.progressView(e);
    case 9:
        return r.check(e, true);
    case 10:
        return r.scrollBar(e);
    case 11:
        return r.scrollIndicator(e);
    case 12:
        return r.softKeys(e);
    case 13:
        return r.textEdit(e);
    case 14:
        return r.textView(e);
    default:
        return r.title(e);
    }
}

// A block of count + 1 elements holding the count of the old one (which goes).
void* grow(void* old, int32_t count, int32_t size) {
    void* block = NqMallocEx((count + 1) * size, kNqMemSeverityFatal);
    if (old) {
        memcpy(block, old, size_t(count) * size_t(size));
        NqFree(old);
    }
    return block;
}

// Whole file contents through the suite's file layer; nil when anything is short.
char* read_file(const char* path, int32_t* length) {
    NqFsStatus st;
    if (NqFsStat(path, &st) != 0 || st.size < 0) return nullptr;
    int32_t fd = NqFsOpen(path, kNqFsReadOnly);
    if (NQFS_IS_ERR(fd)) return nullptr;
    char* data = static_cast<char*>(NqMallocEx(st.size + 1, 3));
    if (data && NqFsRead(fd, data, st.size) != st.size) {
        NqFree(data);
        data = nullptr;
    }
    NqFsClose(fd);
    if (data) {
        data[st.size] = 0;
        *length = st.size;
    }
    return data;
}

} // namespace

NqUISkin::NqUISkin() : fSerial(++g_serial), fMenuSkin(new NqMenuViewSkin) {
    memset(fParts, 0, sizeof fParts);
    for (Part& p : fParts)
        for (auto& o : p.fOrigin) {
            o[0] = -1;
            o[1] = 0;
        }
    memset(fFonts, 0, sizeof fFonts);
    static const uint32_t kColors[kColorTypeCount] = {0xFF000000, 0xFF000000, 0x66000000,
                                                      0xFFFFFFFF};
    memcpy(fColors, kColors, sizeof fColors);
    memset(&fDialog, 0, sizeof fDialog);
    memset(&fButtonFont, 0, sizeof fButtonFont);
    fCheckFont = fRadioFont = fTextViewFont = fProgressViewFont = fButtonFont;
    memset(&fProgress, 0, sizeof fProgress);
    fProgress.fShowText = true;
    fProgress.fAnimationDelay = 100;
    memset(&fSoftKeys, 0, sizeof fSoftKeys);
    fTitle = Title{12 << 16, 0, 0xFF000000, 1, {0, 0}, 0};
    fClockRadius = 40 << 16;
    fClockColors[0] = 0xFFFFFFFF;
    fClockColors[1] = 0xFFFFEEEE;
    fClockColors[2] = 0xFF3070CC;
}

NqUISkin::~NqUISkin() {
    delete fMenuSkin;
    if (fTextEditSkin) NqFree(fTextEditSkin); // a plain record in the framework heap
    FreeBitmaps(fImages, fImageCount);
    delete fDialog.fLayout;
    for (int32_t i = 0; i < fCustomCount; i++)
        if (fCustom[i].fObject) fCustom[i].fObject->Release();
    if (fCustom) NqFree(fCustom);
}

NqRefCnt* NqUISkin::getCustomData(const char* name) const {
    for (int32_t i = 0; name && i < fCustomCount; i++)
        if (strcmp(fCustom[i].fName, name) == 0) return fCustom[i].fObject;
    return nullptr;
}

void NqUISkin::RegisterParser(const char* name, Parser parser) {
    if (!NQ_CHECK_MSG(name, "elemName") || !*name || strlen(name) >= 32) return;
    g_parserLock.enter();
    int32_t at = -1;
    for (int32_t i = 0; i < g_parserCount; i++)
        if (strcmp(g_parsers[i].name, name) == 0) at = i;
    if (!parser) {
        if (at >= 0) g_parsers[at] = g_parsers[--g_parserCount];
    } else if (at >= 0) {
        g_parsers[at].parser = parser;
    } else if (g_parserCount < kMaxParsers) {
        strcpy(g_parsers[g_parserCount].name, name);
        g_parsers[g_parserCount++].parser = parser;
    }
    g_parserLock.leave();
}

NqUISkin* NqUISkin::Parse(const NqRODom* dom, NqImage** images, int32_t imageCount,
                          const char* path) {
    if (!NQ_CHECK(dom && dom->valid())) return nullptr;
    if (imageCount < 0 || imageCount > 256) return nullptr;
    for (int32_t i = 0; i < imageCount; i++)
        if (!NQ_CHECK_MSG(images[i] != nullptr, "images[i] != NULL")) return nullptr;
    NqUISkin* skin = new NqUISkin;
    if (imageCount) {
        skin->fImages = static_cast<NqImage**>(
            NqMallocEx(imageCount * int32_t(sizeof(NqImage*)), kNqMemSeverityFatal));
        for (int32_t i = 0; i < imageCount; i++) {
            images[i]->AddRef();
            skin->fImages[i] = images[i];
        }
        skin->fImageCount = imageCount;
    }
    const NqRODomNode* root = dom->getRootNode();
    dom->findString(root, "name", &skin->fName);
    skin->fPath.set(path ? path : "");
    uint32_t required = 0xFFFF, backgrounds = 7;
    bool failed = false;
    NqUISkinReader reader{skin, dom, path && *path};
    NqRODom::ElementIterator it(dom, root);
    while (const NqRODomNode* e = it.Next()) {
        const char* name = NqRODom::GetName(e);
        if (Parser parser = find_parser(name)) {
            NqRefCnt* object = nullptr;
            int32_t result = parser(dom, e, &object, 0);
            if (result == kSuccess_ParserResult) {
                skin->fCustom = static_cast<Custom*>(
                    grow(skin->fCustom, skin->fCustomCount, int32_t(sizeof(Custom))));
                Custom& c = skin->fCustom[skin->fCustomCount++];
                strncpy(c.fName, name, sizeof c.fName - 1);
                c.fName[sizeof c.fName - 1] = 0;
                c.fObject = object;
                continue;
            }
            if (object) object->Release();
            if (result == kFail_ParserResult) {
                failed = true;
                continue;
            }
            if (result != kNotTaken_ParserResult) {
                NQ_ASSERT_MSG(false, "kSuccess_ParserResult == result");
                continue;
            }
        }
        bool handled = false;
        if (required) {
            for (int32_t i = 0; i < 16; i++) {
                if (strcmp(name, kElements[i]) != 0) continue;
                handled = true;
                if ((required & (1u << i)) && read_element(reader, i, e)) required &= ~(1u << i);
            }
        }
        if (!handled && backgrounds) {
            for (int32_t i = 0; i < 3; i++)
                if (strcmp(name, kBackgrounds[i]) == 0 && (backgrounds & (1u << i)) &&
                    reader.background(e, kBackgroundTypes[i]))
                    backgrounds &= ~(1u << i);
        }
    }
    if (required || backgrounds || failed) {
        skin->NqRefCnt::Release();
        return nullptr;
    }
    skin->findSolidParts();
    return skin;
}

NqUISkin* NqUISkin::ParseWithImage(const NqRODom* dom, NqImage* image, const char* path) {
    return Parse(dom, &image, image ? 1 : 0, path);
}

void NqUISkin::FreeBitmaps(NqImage** images, int32_t count) {
    for (int32_t i = 0; i < count; i++)
        if (images[i]) images[i]->Release();
    if (images) NqFree(images);
}

bool NqUISkin::LoadBitmaps(const NqRODom* dom, const NqRODomNode* root, const char* path,
                           NqImage*** outImages, int32_t* outCount) {
    *outImages = nullptr;
    *outCount = 0;
    const NqRODomNode* bitmaps = NqRODom::findChildElement(root, "bitmaps");
    if (!bitmaps) return true;
    int32_t count = 0;
    NqImage** images = nullptr;
    NqRODom::ElementIterator it(dom, bitmaps, "bitmap");
    while (const NqRODomNode* b = it.Next()) {
        if (count >= 256) {
            FreeBitmaps(images, count);
            return false;
        }
        NqImage* image = dom->getAttrImage(b, "src");
        const char* src = NqRODom::GetAttr(b, "src");
        if (!image && path && *path && src && *src) {
            NqString full;
            NqFsStatus st;
            if (src[0] == '/' && NqFsStat(src, &st) == 0) {
                full.set(src);
            } else {
                const char* slash = strrchr(path, '/');
                full.setBytes(path, slash ? int32_t(slash - path + 1) : 0);
                full.insertCString(full.length(), src);
            }
            image = NqImage::CreateFromFile(full.text());
        }
        if (!image) {
            FreeBitmaps(images, count);
            return false;
        }
        images = static_cast<NqImage**>(grow(images, count, int32_t(sizeof(NqImage*))));
        images[count++] = image;
    }
    *outImages = images;
    *outCount = count;
    return true;
}

NqUISkin* NqUISkin::Load(const char* path, NqResources* resources) {
    if (!path || !*path) return nullptr;
    int32_t length = 0;
    char* text = read_file(path, &length);
    if (!text) return nullptr;
    NqRODom dom(text, length, resources, true);
    NqFree(text);
    if (!dom.valid()) return nullptr;
    NqImage** images;
    int32_t count;
    if (!LoadBitmaps(&dom, dom.getRootNode(), path, &images, &count)) return nullptr;
    NqUISkin* skin = Parse(&dom, images, count, path);
    FreeBitmaps(images, count);
    return skin;
}

// --- the current skin ------------------------------------------------------------------------

namespace {

constexpr uint32_t kBuiltInSkin = 1501;
constexpr const char* kCurrSkinPath = "/sys/currskin.txt";
constexpr int32_t kCurrSkinNameLength = 12; // "currskin.txt"

NqUISkin* load_named() {
    int32_t length = 0;
    char* text = read_file(kCurrSkinPath, &length);
    if (!text) return nullptr;
    NqString name(text, length);
    NqFree(text);
    name.trim();
    if (name.isEmpty()) return nullptr;
    NqString path(kCurrSkinPath, int32_t(strlen(kCurrSkinPath)) - kCurrSkinNameLength);
    path.insertCString(path.length(), name.text());
    NqResources* res = NqResourceFactory::OpenSystem();
    NqUISkin* skin = NqUISkin::Load(path.text(), res);
    if (res) res->Release();
    return skin;
}

NqUISkin* load_built_in() {
    NqResources* res = NqResourceFactory::OpenSystem();
    if (!res) return nullptr;
    NqUISkin* skin = nullptr;
    {
        NqRODom dom(res, kBuiltInSkin);
        NqImage** images;
        int32_t count;
        if (dom.valid() &&
            NqUISkin::LoadBitmaps(&dom, dom.getRootNode(), nullptr, &images, &count)) {
            skin = NqUISkin::Parse(&dom, images, count, nullptr);
            NqUISkin::FreeBitmaps(images, count);
        }
    }
    res->Release();
    return skin;
}

} // namespace

NqUISkin* NqUISkin::GetCurrent() {
    g_lock.enter();
    if (!gCurrSkin) {
        gCurrSkin = load_named();
        if (!gCurrSkin) gCurrSkin = load_built_in();
        NQ_ASSERT(gCurrSkin);
        // Without any readable skin the views still get the defaults rather than nothing.
        if (!gCurrSkin) gCurrSkin = new NqUISkin;
    }
    NqUISkin* skin = gCurrSkin;
    skin->NqRefCnt::AddRef();
    g_lock.leave();
    return skin;
}

void NqUISkin::SetCurrent(NqUISkin* skin) {
    g_lock.enter();
    if (skin == gCurrSkin) {
        g_lock.leave();
        return;
    }
    if (skin) skin->NqRefCnt::AddRef();
    NqUISkin* old = gCurrSkin;
    gCurrSkin = skin;
    if (old) old->NqRefCnt::Release();
    g_lock.leave();
    NqSysNotifyEvent note(4, 0);
    NqSysEvents_Broadcast(&note);
}

void NqUISkin::AddRef(NqUISkin* skin) {
    g_lock.enter();
    if (skin) skin->NqRefCnt::AddRef();
    g_lock.leave();
}

void NqUISkin::Release(NqUISkin* skin) {
    if (!NQ_CHECK_MSG(skin, "skin")) return;
    g_lock.enter();
    skin->NqRefCnt::Release();
    g_lock.leave();
}

void NqUISkin::Shutdown() {
    g_lock.enter();
    NqUISkin* skin = gCurrSkin;
    gCurrSkin = nullptr;
    g_lock.leave();
    if (skin) {
        NQ_ASSERT_MSG(skin->RefCount() == 1, "gCurrSkin == nil || gCurrSkin->refcnt() == 1");
        skin->NqRefCnt::Release();
    }
}

void NqUISkin_Start() {}

void NqUISkin_Stop() {
    NqUISkin::Shutdown();
}
