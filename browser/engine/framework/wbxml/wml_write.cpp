// WML fragment writers: each writes its bytes when given a buffer and returns their count.
#include <cstdio>
#include <cstring>

#include "browser/engine/framework/wbxml/wml.h"

namespace {

struct Writer {
    uint8_t* out;
    int32_t n = 0;
    Writer& b(uint8_t v) {
        if (out) out[n] = v;
        n++;
        return *this;
    }
    Writer& s(const char* text) { // STR_I text NUL
        b(kWBXMLStrI);
        size_t len = text ? strlen(text) : 0;
        if (out && len) memcpy(out + n, text, len);
        n += int32_t(len);
        return b(0);
    }
};

int32_t element_with_href(uint8_t* out, uint8_t tag, const char* href, bool sendReferer) {
    Writer w{out};
    w.b(tag).b(0x4A).s(href);
    if (sendReferer) w.b(0x30);
    return w.b(kWBXMLTokEnd).n;
}

} // namespace

int32_t WmlWriteDeckStart(uint8_t* out, const char* table) {
    Writer w{out};
    size_t len = table ? strlen(table) : 0;
    w.b(0x00).b(0x01).b(uint8_t(len + 1));
    if (out && len) memcpy(out + w.n, table, len);
    w.n += int32_t(len);
    return w.b(0).b(0x7F).b(0x67).n;
}

int32_t WmlWriteText(uint8_t* out, const char* text) {
    return Writer{out}.s(text).n;
}

int32_t WmlWriteEmptyDeckStart(uint8_t* out) {
    return Writer{out}.b(0x00).b(0x01).b(0x00).b(0x7F).b(0x67).n;
}

int32_t WmlWriteEnd(uint8_t* out) {
    return Writer{out}.b(kWBXMLTokEnd).n;
}

int32_t WmlWriteDeckEnd(uint8_t* out) {
    return Writer{out}.b(kWBXMLTokEnd).b(kWBXMLTokEnd).n;
}

int32_t WmlWriteOption(uint8_t* out, const char* text, const char* onpick, const char* title,
                       const char* id, const char* accesskey) {
    Writer w{out};
    if (onpick) {
        w.b(0xF5).b(0x24).s(onpick);
        if (title) w.b(0x36).s(title);
        if (id) w.b(0x55).s(id);
        if (accesskey) w.b(0x76).s(accesskey);
        w.b(kWBXMLTokEnd);
    } else {
        w.b(0x75);
    }
    return w.s(text).b(kWBXMLTokEnd).n;
}

int32_t WmlWriteOptionValue(uint8_t* out, const char* text, const char* value) {
    Writer w{out};
    if (value) w.b(0xF5).b(0x4D).s(value).b(kWBXMLTokEnd);
    else w.b(0x75);
    return w.s(text).b(kWBXMLTokEnd).n;
}

int32_t WmlWriteAnchor(uint8_t* out, const char* href, const char* accesskey) {
    Writer w{out};
    w.b(0xE2).b(0x4A).s(href);
    if (accesskey) w.b(0x76).s(accesskey);
    return w.b(kWBXMLTokEnd).n;
}

int32_t WmlWriteGo(uint8_t* out, const char* href, bool sendReferer) {
    return element_with_href(out, 0xEB, href, sendReferer);
}

int32_t WmlWriteSpawn(uint8_t* out, const char* href, bool sendReferer) {
    return element_with_href(out, 0xCD, href, sendReferer);
}

int32_t WmlWriteSetvar(uint8_t* out, const char* name, const char* value) {
    return Writer{out}.b(0xFE).b(0x21).s(name).b(0x4D).s(value).b(kWBXMLTokEnd).n;
}

int32_t WmlWriteLocalImage(uint8_t* out, uint32_t number) {
    char text[12];
    snprintf(text, sizeof text, "%u", unsigned(number));
    return Writer{out}.b(0xAE).b(0x52).s("baseline").b(0x19).s(text).b(0x0C).s("").b(kWBXMLTokEnd).n;
}

int32_t WmlWriteLocalImageAlt(uint8_t* out, const char* localsrc, const char* alt) {
    return Writer{out}.b(0xAE).b(0x19).s(localsrc).b(0x0C).s(alt).b(kWBXMLTokEnd).n;
}

int32_t WmlWriteThrowPrev(uint8_t* out) {
    return Writer{out}.b(0x8E).b(0x21).s("prev").b(kWBXMLTokEnd).n;
}

int32_t WmlWriteOnPickEvent(uint8_t* out) {
    return Writer{out}.b(0xF3).b(0x3C).b(kWBXMLTokEnd).n;
}

int32_t WmlWriteOnEnterForwardEvent(uint8_t* out) {
    return Writer{out}.b(0xF3).b(0x3E).b(kWBXMLTokEnd).n;
}

int32_t WmlWriteBackPrevEvent(uint8_t* out) {
    return Writer{out}.b(0xF3).b(0x3D).b(0x01).b(0x72).b(0x01).b(0x01).n;
}

int32_t WmlWriteBreak(uint8_t* out) {
    return Writer{out}.b(0x66).b(kWBXMLTokEnd).n;
}

int32_t WmlWriteCatch(uint8_t* out) {
    return Writer{out}.b(0x46).b(kWBXMLTokEnd).n;
}

int32_t WmlWritePrev(uint8_t* out) {
    return Writer{out}.b(0x72).b(kWBXMLTokEnd).n;
}

int32_t WmlWriteSelectStart(uint8_t* out) {
    return Writer{out}.b(0x77).n;
}

int32_t WmlWriteParagraphStart(uint8_t* out) {
    return Writer{out}.b(0x60).n;
}

int32_t WmlWriteEmphasisStart(uint8_t* out) {
    return Writer{out}.b(0x69).n;
}

int32_t WmlWriteSwitchPageFF(uint8_t* out) {
    return Writer{out}.b(0x00).b(0xFF).n;
}
