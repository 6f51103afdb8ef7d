// aglscene measure: a text's advance and character widths through a text context.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGTextContext.h"
#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/graphics/NqTextLineBreak.h"
#include "browser/framework/graphics/hsGFontList_V7.h"
#include "browser/framework/graphics/nq_color.h"
#include "tools/aglscene/render.h"

bool agl_text_unescape(const std::string& in, std::string* out, std::string* error) {
    out->clear();
    for (size_t i = 0; i < in.size(); i++) {
        char c = in[i];
        if (c != '\\') {
            *out += c;
            continue;
        }
        if (i + 1 >= in.size()) {
            *error = "a lone backslash ends the text";
            return false;
        }
        char e = in[++i];
        if (e == '"' || e == '\\') {
            *out += e;
            continue;
        }
        if (e != 'u' || i + 1 >= in.size() || in[i + 1] != '{') {
            *error = "unknown escape \\" + std::string(1, e);
            return false;
        }
        size_t close = in.find('}', i + 2);
        std::string hex = close == std::string::npos ? "" : in.substr(i + 2, close - i - 2);
        if (hex.empty() || hex.size() > 6 ||
            hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            *error = "bad \\u{HEX} escape";
            return false;
        }
        unsigned long cp = std::strtoul(hex.c_str(), nullptr, 16);
        if (cp > 0x10FFFF) {
            *error = "bad \\u{HEX} escape";
            return false;
        }
        // Encoded as UTF-8 as it stands (surrogate code points included, for the decoder's tests).
        if (cp < 0x80) {
            *out += char(cp);
        } else if (cp < 0x800) {
            *out += char(0xC0 | (cp >> 6));
            *out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *out += char(0xE0 | (cp >> 12));
            *out += char(0x80 | ((cp >> 6) & 0x3F));
            *out += char(0x80 | (cp & 0x3F));
        } else {
            *out += char(0xF0 | (cp >> 18));
            *out += char(0x80 | ((cp >> 12) & 0x3F));
            *out += char(0x80 | ((cp >> 6) & 0x3F));
            *out += char(0x80 | (cp & 0x3F));
        }
        i = close;
    }
    return true;
}

int32_t agl_font_id(const char* family, bool bold, bool italic) {
    const char* name = !std::strcmp(family, "serif")  ? "serif"
                       : !std::strcmp(family, "mono") ? "mono"
                                                      : "sans";
    return DevFontFind(
        name, (bold ? uint32_t(kDevFontBold) : 0u) | (italic ? uint32_t(kDevFontItalic) : 0u),
        nullptr);
}

int agl_measure(const char* font, const char* size, const char* text) {
    if (std::strcmp(font, "sans") && std::strcmp(font, "serif") && std::strcmp(font, "mono")) {
        fprintf(stderr, "aglscene: the font is sans, serif or mono\n");
        return 1;
    }
    char* end = nullptr;
    double s = std::strtod(size, &end);
    if (!end || *end || !(s > 0) || s > 1000) {
        fprintf(stderr, "aglscene: bad size %s\n", size);
        return 1;
    }
    std::string bytes, error;
    if (!agl_text_unescape(text, &bytes, &error)) {
        fprintf(stderr, "aglscene: %s\n", error.c_str());
        return 1;
    }
    hsGAttribute* attr = new hsGAttribute(hsGAttribute::kSmooth_Flag);
    attr->SetFont(reinterpret_cast<void*>(uintptr_t(agl_font_id(font, false, false))));
    attr->SetTextSize(hsGFixed(s * 65536.0 + 0.5));
    hsGMatrix identity;
    identity.Reset();
    hsGTextContext* ctx = attr->NewTextContext(identity);
    int32_t n = ctx->SetText(int32_t(bytes.size()), bytes.data());
    const hsGPoint* pos = ctx->GetPositions(nullptr, nullptr);
    printf("%d\n", pos ? pos[n].x : 0);
    std::vector<hsGFixed> widths(size_t(n) + 1);
    int32_t m = ctx->GetWidths(int32_t(bytes.size()), bytes.data(), nullptr, widths.data(), 4);
    for (int32_t i = 0; i < m; i++)
        printf("%d\n", widths[size_t(i)]);
    ctx->Release();
    attr->Release();
    return 0;
}

int agl_color(const char* text) {
    NqColor c = 0;
    const char* end = nq_color_parse(text, int32_t(std::strlen(text)), &c);
    if (!end)
        printf("null\n");
    else
        printf("0x%08X\n", c);
    return 0;
}

int agl_linebreak(const char* width, const char* size, const char* text) {
    char* end = nullptr;
    double wv = std::strtod(width, &end);
    if (!end || *end || !(wv >= 0) || wv > 30000) {
        fprintf(stderr, "aglscene: bad width %s\n", width);
        return 1;
    }
    double s = std::strtod(size, &end);
    if (!end || *end || !(s > 0) || s > 1000) {
        fprintf(stderr, "aglscene: bad size %s\n", size);
        return 1;
    }
    std::string bytes, error;
    if (!agl_text_unescape(text, &bytes, &error)) {
        fprintf(stderr, "aglscene: %s\n", error.c_str());
        return 1;
    }
    NqPaint paint;
    paint.setTextSize(hsGFixed(s * 65536.0 + 0.5));
    hsGFixed limit = hsGFixed(wv * 65536.0 + 0.5);
    int32_t at = 0, total = int32_t(bytes.size());
    while (at < total) {
        NqLineBreakInfo info;
        NqTextLineBreak(bytes.data() + at, total - at, paint, limit, kNqLineBreakAtLeastOneChar,
                        &info);
        printf("%d %d %d\n", info.lineBytes, info.skipBytes, info.fitBytes);
        int32_t step = info.lineBytes + info.skipBytes;
        if (step <= 0) break; // nothing fits and nothing is skipped
        at += step;
    }
    return 0;
}
