// Opening a WBXML document: the header (version, public id, charset, string table) read with
// every length checked against the document, the known public identifiers, and the code-page
// slots that users register.
#include <cstring>

#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/engine/framework/wbxml/wbxml.h"

namespace {

struct KnownId {
    const char* text;
    uint32_t id;
};

// In the order they are compared.
const KnownId kKnownIds[] = {
    {"-//WAPFORUM//DTD WML 1.0//EN", kWBXMLPublicWml10},
    {"-//WAPFORUM//DTD WML 1.1//EN", kWBXMLPublicWml11},
    {"-//TAMRISK HOLM//DTD WML 1.1//EN", kWBXMLPublicWml11Alt},
    {"-//NQSUITE.COM//DTD MMC 1.0//EN", kWBXMLPublicMmc10},
    {"-//NQSUITE.COM//DTD MMC 1.1//EN", kWBXMLPublicMmc11},
    {"-//NQSUITE.COM//DTD MMC 2.0//EN", kWBXMLPublicMmc20},
    {"-//WAPFORUM//DTD PROV 1.0//EN", kWBXMLPublicProv10},
};

// The mb_u_int32 at *at within the document's length: false when it is bad or cut.
bool header_uint(const uint8_t* data, uint32_t length, uint32_t* at, uint32_t* value) {
    if (*at >= length) return false;
    int32_t n = UintvarDecode(value, data + *at, int32_t(length - *at));
    if (n <= 0) return false;
    *at += uint32_t(n);
    return true;
}

int32_t add_page(WBXMLDoc* doc, uint32_t first, uint32_t count, uint8_t page, uint8_t entries,
                 const WBXMLCodepageEntry* table) {
    if (!doc || !table || first + count > uint32_t(kWBXMLMaxSlots)) return 0;
    for (uint32_t i = first; i < first + count; i++) {
        if (doc->pages[i].table) continue;
        doc->pages[i] = WBXMLPageSlot{page, entries, table};
        return 1;
    }
    return 0;
}

} // namespace

uint32_t WBXMLPublicIdFromString(const char* text) {
    if (!text) return 0;
    for (const KnownId& k : kKnownIds)
        if (!strcmp(k.text, text)) return k.id;
    return 0;
}

int32_t WBXMLDocInit(const uint8_t* data, int32_t length, WBXMLDoc* doc, uint8_t tagSlots,
                     uint8_t attrSlots, uint32_t dense) {
    if (!data || !doc || length <= 0 || length > kWBXMLMaxBody) return 0;
    if (data[length - 1] != kWBXMLTokEnd) return 0;
    memset(doc, 0, sizeof *doc);
    if (tagSlots < 2) tagSlots = 2;
    if (attrSlots < 2) attrSlots = 2;
    if (tagSlots > 7 || attrSlots > 7 || tagSlots + attrSlots > kWBXMLMaxSlots) return 0;
    doc->start = data;
    doc->tagSlots = tagSlots;
    doc->attrSlots = attrSlots;
    doc->dense = dense;
    uint32_t total = uint32_t(length);
    uint8_t version = data[0];
    if ((version >> 4) != 0 || (version & 0x0F) > 3 || total <= 2) return 0;
    doc->versionMajor = 1;
    doc->versionMinor = version & 0x0F;

    uint32_t at = 1, publicId = 0, nameOffset = 0, charset = 0, tableLength = 0;
    if (!header_uint(data, total, &at, &publicId)) return 0;
    bool named = publicId == 0;
    if (named && !header_uint(data, total, &at, &nameOffset)) return 0;
    if (doc->versionMinor != 0 && !header_uint(data, total, &at, &charset)) return 0;
    if (!header_uint(data, total, &at, &tableLength)) return 0;
    // The body holds at least its closing END.
    if (tableLength >= total || at + tableLength >= total) return 0;
    doc->strtableOffset = at;
    doc->strtableLen = uint16_t(tableLength);
    doc->strtable = data + at;
    doc->deckOffset = at + tableLength;
    doc->deck = data + doc->deckOffset;
    doc->length = uint16_t(total - doc->deckOffset);
    doc->publicId = publicId;
    if (named) {
        const char* name = WBXMLStringAt(doc, nameOffset);
        if (!name) return 0;
        doc->publicId = WBXMLPublicIdFromString(name);
    }
    return 1;
}

int32_t WBXMLAddTagCodepage(WBXMLDoc* doc, uint8_t page, uint8_t count,
                            const WBXMLCodepageEntry* table) {
    if (!doc) return 0;
    return add_page(doc, 0, doc->tagSlots, page, count, table);
}

int32_t WBXMLAddAttrCodepage(WBXMLDoc* doc, uint8_t page, uint8_t count,
                             const WBXMLCodepageEntry* table) {
    if (!doc) return 0;
    return add_page(doc, doc->tagSlots, doc->attrSlots, page, count, table);
}

int32_t WBXMLSetExtensionCallback(WBXMLDoc* doc, WBXMLExtensionCallback callback) {
    doc->extension = callback;
    return 1;
}

int32_t WBXMLSetVarList(WBXMLDoc* doc, NqMID* vars) {
    doc->varList = vars;
    return 1;
}

void WBXMLDocRebase(const uint8_t* data, WBXMLDoc* doc) {
    doc->start = data;
    doc->strtable = data + doc->strtableOffset;
    doc->deck = data + doc->deckOffset;
}

const char* WBXMLStringAt(const WBXMLDoc* doc, uint32_t offset) {
    if (!doc->strtable || offset >= doc->strtableLen) return nullptr;
    const char* s = reinterpret_cast<const char*>(doc->strtable) + offset;
    if (!memchr(s, 0, doc->strtableLen - offset)) return nullptr;
    return s;
}

WBXMLDesc WBXMLMakeEndDesc(uint32_t tagSlot, uint32_t attrSlot, uint32_t offset) {
    return WBXMLDesc(0x40000000u | (tagSlot & 7) << 27 | (attrSlot & 7) << 24 | (offset & 0xFFFF));
}
