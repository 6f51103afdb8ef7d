// The parameter lists of the WTAI URL forms, the number rule and the result variable.
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/wtai/wtai.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/util/strutil.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/framework/core/nq_assert.h"

namespace {

// '!', '$', '&' to '.', '0' to ':', '=', '@' to 'Z', '_', 'a' to 'z' and '~'.
bool allowed(char c) {
    return c == '!' || c == '$' || (c >= '&' && c <= '.') || (c >= '0' && c <= ':') || c == '=' ||
           (c >= '@' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || c == '~';
}

int32_t hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One parameter from *p (just after its ';') into a new handle; null when it is not well formed.
NqMID* parse_one(const char** p) {
    const char* s = *p;
    int32_t room = int32_t(nq_strlen(s)) + 1; // decoding never lengthens
    NqMID* out = GlueMemAlloc(room, 0);
    if (!out) return nullptr;
    char* d = static_cast<char*>(GlueMemLock(out));
    int32_t n = 0;
    bool ok = true;
    while (*s && *s != ';') {
        if (*s == '%') {
            int32_t hi = hex_digit(s[1]), lo = hi < 0 ? -1 : hex_digit(s[2]);
            if (lo < 0 || (hi == 0 && lo == 0)) {
                ok = false;
                break;
            }
            d[n++] = char(hi << 4 | lo);
            s += 3;
        } else if (allowed(*s)) {
            d[n++] = *s++;
        } else {
            ok = false;
            break;
        }
    }
    d[n] = 0;
    NqMID* exact = ok ? GlueMemNewFromBytes(d, n + 1) : nullptr; // the value and its NUL only
    GlueMemUnlock(out);
    GlueMemRelease(out);
    if (exact) *p = s;
    return exact;
}

} // namespace

bool WtaiParseParams(const char* rest, int32_t count, NqMID** outputs) {
    NQ_ASSERT_MSG(rest != nullptr, "tail!=((void *)0)");
    for (int32_t i = 0; i < count; i++)
        outputs[i] = nullptr;
    if (!rest || count < 1 || count > kWtaiMaxParams) return false;
    const char* p = rest;
    bool ok = true;
    for (int32_t i = 0; i < count && ok; i++) {
        if (*p != ';')
            ok = false;
        else {
            p++;
            outputs[i] = parse_one(&p);
            ok = outputs[i] != nullptr;
        }
    }
    if (ok && *p) ok = false; // text after the last parameter
    if (!ok)
        for (int32_t i = 0; i < count; i++) {
            if (outputs[i]) GlueMemRelease(outputs[i]);
            outputs[i] = nullptr;
        }
    return ok;
}

bool WtaiNumberValid(const char* number) {
    NQ_ASSERT_MSG(number != nullptr, "number!=((void *)0)");
    if (!number) return false;
    const char* p = number;
    bool plus = *p == '+';
    if (plus) p++;
    int32_t digits = 0;
    for (; *p; p++, digits++)
        if (*p < '0' || *p > '9') return false;
    return !plus || digits >= 2;
}

bool WtaiSetResultVar(const char* name, int32_t value, NqMID** variables) {
    NQ_ASSERT_MSG(variables != nullptr, "varsMID!=((void *)0)");
    NQ_ASSERT_MSG(value <= 0 && value >= -200, "value<=0 && value>=-200");
    if (!variables || !name || !name[0] || value > 0 || value < -200) return false;
    char text[12] = "";
    if (value < 0) StrFormat(text, int32_t(sizeof text), "%d", int(value));
    *variables = VarsSetValueStr(*variables, name, text); // resized in place or made
    return true;
}

bool WtaiCopyText(char* out, int32_t size, const char* text) {
    int32_t n = int32_t(nq_strlen(text));
    if (n >= size) return false;
    nq_memcpy(out, text, size_t(n) + 1);
    return true;
}

bool WtaiDtmfValid(const char* tones) {
    for (const char* p = tones; *p; p++)
        if (!((*p >= '0' && *p <= '9') || *p == '#' || *p == '*' || (*p >= 'A' && *p <= 'D')))
            return false;
    return true;
}

// The request's values checked as the operation checks them.
bool WtaiValuesValid(const WtaiRequest* r) {
    if (r->tel) return r->value[0][0] != 0;
    if (r->function == kWtaiSendDtmf) return WtaiDtmfValid(r->value[0]);
    return WtaiNumberValid(r->value[0]);
}

int32_t WtaiUrlParse(WtaiFunction function, const char* rest, WtaiRequest* request) {
    nq_memset(request, 0, sizeof *request);
    request->function = function;
    int32_t count = function == kWtaiAddEntry ? 2 : 1;
    NqMID* params[kWtaiMaxParams];
    if (!WtaiParseParams(rest, count, params)) return kWtaiInvalid;
    bool ok = true;
    for (int32_t i = 0; i < count; i++) {
        const char* text = static_cast<const char*>(GlueMemLock(params[i]));
        ok = ok && WtaiCopyText(request->value[i], int32_t(sizeof request->value[i]), text);
        GlueMemUnlock(params[i]);
        GlueMemRelease(params[i]);
    }
    if (!ok) return kWtaiInvalid;
    char* last = request->value[count - 1];
    if (char* bang = nq_strchr(last, '!')) { // the last parameter names the result variable
        *bang = 0;
        if (!WtaiCopyText(request->resultVar, int32_t(sizeof request->resultVar), bang + 1))
            return kWtaiInvalid;
    }
    return WtaiValuesValid(request) ? kWtaiOk : kWtaiInvalid;
}
