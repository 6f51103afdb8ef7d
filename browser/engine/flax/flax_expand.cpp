// Scalar expansion of flax expressions and the handle-level entry points.
#include <cstring>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/flax/flax_internal.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/framework/core/nq_assert.h"

namespace {

constexpr char kVariablePrefix[] = "wml:variable.";
constexpr int32_t kVariablePrefixLength = sizeof(kVariablePrefix) - 1;

int32_t gBuiltInPage = 0;

bool is_control(unsigned char c) {
    return c < 32 && c != '\n' && c != '\r';
}

int32_t hex_digits(const char* p, int32_t n) {
    int32_t v = 0;
    for (int32_t i = 0; i < n; ++i) {
        char c = p[i];
        int32_t d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                           : c - 'A' + 10;
        v = v << 4 | d;
    }
    return v;
}

bool expand_escape(const FlaxToken& t, FlaxBuf* out) {
    int32_t length = int32_t(t.textEndpT - t.textpT);
    int32_t digits = length == 3 ? 2 : length == 5 ? 4 : 8;
    uint32_t value = uint32_t(hex_digits(t.textEndpT - digits, digits));
    unsigned char c = static_cast<unsigned char>(value & 0xFF);
    if (is_control(c)) return false;
    FlaxBufPutByte(out, char(c));
    return true;
}

bool expand_variable(FlaxCtx* ctx, const FlaxToken& t, FlaxBuf* out) {
    FlaxBuf name;
    FlaxBufInit(&name);
    if (!FlaxExpandClean(ctx, t.textpT, t.textEndpT, &name) || name.over) return false;
    name.data[name.len] = 0;
    if (name.len >= kVariablePrefixLength &&
        std::memcmp(name.data, kVariablePrefix, kVariablePrefixLength) == 0) {
        if (ctx->doc && ctx->doc->varList) {
            const char* value = VarsFindValue(ctx->doc->varList, name.data + kVariablePrefixLength);
            if (value) FlaxBufPut(out, value, int32_t(std::strlen(value)));
            return true;
        }
    }
    if (std::memchr(name.data, 0, size_t(name.len))) return false;
    if (!gBuiltInPage && !FlaxSettingReadable(name.data)) return false;
    NqMID* value = BrowserConfigGet(name.data);
    if (!value) return false;
    int32_t size = GlueGetMIDSize(value);
    const char* p = static_cast<const char*>(GlueMemLock(value));
    int32_t n = 0;
    while (p && n < size && p[n])
        ++n;
    bool ok = p != nullptr;
    for (int32_t i = 0; ok && i < n; ++i)
        if (is_control(static_cast<unsigned char>(p[i]))) ok = false;
    if (ok) FlaxBufPut(out, p, n);
    GlueMemUnlock(value);
    GlueMemRelease(value);
    return ok;
}

bool expand_token(FlaxCtx* ctx, const FlaxToken& t, FlaxBuf* out) {
    if (t.order == kWMOrderVector) {
        if (t.function) NqAssertFailed("binary->order == kWMOrderScalar", __FILE__, __LINE__);
        return false;
    }
    switch (t.kind) {
    case kFlaxText:
    case kFlaxString:
        FlaxBufPut(out, t.textpT, int32_t(t.textEndpT - t.textpT));
        return true;
    case kFlaxSpace:
        FlaxBufPutByte(out, ' ');
        return true;
    case kFlaxEscape:
        return expand_escape(t, out);
    case kFlaxBracket:
        FlaxBufPutByte(out, 1);
        if (!FlaxExpandRaw(ctx, t.textpT, t.textEndpT, out)) return false;
        FlaxBufPutByte(out, 2);
        return true;
    case kFlaxVariable:
        return expand_variable(ctx, t, out);
    case kFlaxGroup:
        return FlaxAliasValue(ctx, t.textpT, int32_t(t.textEndpT - t.textpT), out);
    default:
        break;
    }
    if (!t.function || !t.function->scalar) return false;
    FlaxRange args[kFlaxMaxArgs];
    int32_t argc = FlaxFunctionArgs(&t, args);
    if (argc < 0) return false;
    return t.function->scalar(ctx, t.function, args, argc, out);
}

// The text of a handle, up to its NUL, copied out (the handle may move while expanding).
bool copy_text(NqMID* text, FlaxBuf* out) {
    FlaxBufInit(out);
    if (!text) return false;
    int32_t size = GlueGetMIDSize(text);
    const char* p = static_cast<const char*>(GlueMemLock(text));
    int32_t n = 0;
    while (p && n < size && p[n])
        ++n;
    if (p) FlaxBufPut(out, p, n);
    GlueMemUnlock(text);
    out->data[out->len] = 0;
    return p && !out->over;
}

NqMID* new_text(const FlaxBuf& b) {
    return GlueMemNewFromBytes(b.data, b.len + 1);
}

} // namespace

void FlaxBufInit(FlaxBuf* b) {
    b->len = 0;
    b->over = false;
    b->data[0] = 0;
}

void FlaxBufPut(FlaxBuf* b, const char* text, int32_t n) {
    if (n <= 0) return;
    if (b->over || n > kFlaxMaxText - b->len) {
        b->over = true;
        return;
    }
    std::memcpy(b->data + b->len, text, size_t(n));
    b->len += n;
    b->data[b->len] = 0;
}

void FlaxBufPutByte(FlaxBuf* b, char c) {
    FlaxBufPut(b, &c, 1);
}

void FlaxBufPutInt(FlaxBuf* b, int64_t value) {
    char digits[24];
    int32_t n = 0;
    uint64_t v = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    if (value < 0) digits[n++] = '-';
    for (int32_t i = n - 1; i >= 0; --i)
        FlaxBufPutByte(b, digits[i]);
}

bool FlaxEnter(FlaxCtx* ctx) {
    if (ctx->depth >= kFlaxMaxDepth || ctx->steps >= kFlaxMaxSteps) return false;
    ++ctx->depth;
    ++ctx->steps;
    return true;
}

void FlaxLeave(FlaxCtx* ctx) {
    --ctx->depth;
}

bool FlaxExpandRaw(FlaxCtx* ctx, const char* p, const char* end, FlaxBuf* out) {
    if (!FlaxEnter(ctx)) return false;
    bool ok = true;
    while (ok && p < end) {
        FlaxToken t;
        int32_t n = FlaxNextToken(p, end, &t);
        if (n <= 0 || ++ctx->steps > kFlaxMaxSteps) {
            ok = false;
            break;
        }
        ok = expand_token(ctx, t, out) && !out->over;
        p += n;
    }
    FlaxLeave(ctx);
    return ok && !out->over;
}

void FlaxClean(const char* p, int32_t n, FlaxBuf* out) {
    int32_t nesting = 0;
    for (int32_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        if (c == 1) {
            ++nesting;
        } else if (c == 2) {
            if (nesting) --nesting;
        } else if (!nesting && !is_control(c)) {
            FlaxBufPutByte(out, char(c));
        }
    }
}

bool FlaxExpandClean(FlaxCtx* ctx, const char* p, const char* end, FlaxBuf* out) {
    FlaxBuf raw;
    FlaxBufInit(&raw);
    if (!FlaxExpandRaw(ctx, p, end, &raw)) return false;
    FlaxClean(raw.data, raw.len, out);
    return !out->over;
}

bool FlaxParseInt(const char* p, int32_t n, int32_t* value) {
    int32_t i = 0;
    bool negative = false;
    if (i < n && (p[i] == '-' || p[i] == '+')) negative = p[i++] == '-';
    if (i == n) return false;
    int64_t v = 0;
    for (; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') return false;
        v = v * 10 + (p[i] - '0');
        if (v > int64_t(INT32_MAX) + 1) return false;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return false;
    *value = int32_t(v);
    return true;
}

// Whether the handle's text needs expansion (a text of any length: nothing is copied).
static bool handle_needs_expansion(NqMID* text) {
    int32_t size = GlueGetMIDSize(text);
    const char* p = static_cast<const char*>(GlueMemLock(text));
    bool needs = false;
    char one[2] = {0, 0};
    for (int32_t i = 0; p && i < size && p[i] && !needs; ++i) {
        one[0] = p[i];
        needs = FlaxNeedsExpansion(one) != 0;
    }
    GlueMemUnlock(text);
    return needs;
}

NqMID* FlaxExpand(WBXMLDoc* doc, NqMID* text) {
    if (!text) return nullptr;
    if (!handle_needs_expansion(text)) {
        GlueMemRetain(text);
        return text;
    }
    FlaxBuf source;
    if (!copy_text(text, &source)) return nullptr;
    FlaxCtx ctx{doc, 0, 0};
    FlaxBuf out;
    FlaxBufInit(&out);
    if (!FlaxExpandClean(&ctx, source.data, source.data + source.len, &out)) return nullptr;
    return new_text(out);
}

int32_t FlaxExpandInteger(WBXMLDoc* doc, NqMID* text, int32_t* value) {
    FlaxBuf source;
    if (!copy_text(text, &source)) return 0;
    FlaxCtx ctx{doc, 0, 0};
    FlaxBuf out;
    FlaxBufInit(&out);
    if (!FlaxExpandClean(&ctx, source.data, source.data + source.len, &out)) return 0;
    int32_t v = 0;
    if (!FlaxParseInt(out.data, out.len, &v)) return 0;
    if (value) *value = v;
    return 1;
}

int32_t FlaxEvaluate(WBXMLDoc* doc, NqMID* expression, int32_t* value) {
    return FlaxExpandInteger(doc, expression, value);
}

int32_t FlaxCount(WBXMLDoc* doc, NqMID* text) {
    FlaxBuf source;
    if (!copy_text(text, &source)) return 0;
    FlaxCtx ctx{doc, 0, 0};
    return FlaxCountText(&ctx, source.data, source.data + source.len);
}

NqMID* FlaxElement(WBXMLDoc* doc, NqMID* text, int32_t index) {
    FlaxBuf source;
    if (!copy_text(text, &source) || index < 0) return nullptr;
    FlaxCtx ctx{doc, 0, 0};
    FlaxBuf out;
    FlaxBufInit(&out);
    if (!FlaxElementText(&ctx, source.data, source.data + source.len, index, &out)) return nullptr;
    return new_text(out);
}

NqMID* FlaxArgument(const char* first, const char* last, int32_t n) {
    FlaxRange args[kFlaxMaxArgs];
    int32_t count = first && last ? FlaxSplitArgs(first, last, args, kFlaxMaxArgs) : -1;
    if (n < 0 || n >= count) return nullptr;
    NqMID* mid = GlueMemAlloc(int32_t(args[n].last - args[n].first) + 1, 0);
    char* p = static_cast<char*>(GlueMemLock(mid));
    if (p) std::memcpy(p, args[n].first, size_t(args[n].last - args[n].first));
    GlueMemUnlock(mid);
    return mid;
}

int32_t FlaxSetBuiltInPage(int32_t builtIn) {
    int32_t was = gBuiltInPage;
    gBuiltInPage = builtIn ? 1 : 0;
    return was;
}

int32_t FlaxBuiltInPage() {
    return gBuiltInPage;
}

bool FlaxSettingReadable(const char* key) {
    static const char* const kDisplayKeys[] = {
        "ui:font.text-size",     "browser:text.wrap",         "browser:disable.images",
        "browser:disable.title", "browser:disable.wraptitle", "browser:scroll.pixels",
    };
    for (const char* k : kDisplayKeys)
        if (std::strcmp(k, key) == 0) return true;
    return false;
}
