// Vectors of flax expressions: counting and picking the elements of the first vector of a
// text (lists, inline vectors, vector aliases, range and the settings' wildcards).
#include "browser/engine/flax/flax_internal.h"
#include "browser/framework/core/nq_assert.h"

namespace {

// Walks the flat elements of an inline vector's inside: each argument that expands as a scalar
// is one element, any other contributes its own elements, flattened in turn. Counts them all,
// or stops at element want and appends it (want -1: count only).
int32_t flatten(FlaxCtx* ctx, const char* first, const char* last, int32_t want, FlaxBuf* out,
                bool* found) {
    if (!FlaxEnter(ctx)) return 0;
    FlaxRange args[kFlaxMaxArgs];
    int32_t argc = FlaxSplitArgs(first, last, args, kFlaxMaxArgs);
    int32_t total = 0;
    for (int32_t i = 0; i < argc && !*found; ++i) {
        FlaxBuf scalar;
        FlaxBufInit(&scalar);
        if (FlaxExpandClean(ctx, args[i].first, args[i].last, &scalar)) {
            if (total == want) {
                FlaxMakeSafe(scalar.data, scalar.len, out);
                *found = true;
            }
            ++total;
            continue;
        }
        int32_t n = FlaxCountText(ctx, args[i].first, args[i].last);
        for (int32_t j = 0; j < n && !*found && ctx->steps < kFlaxMaxSteps; ++j) {
            FlaxBuf element;
            FlaxBufInit(&element);
            if (!FlaxElementText(ctx, args[i].first, args[i].last, j, &element)) continue;
            int32_t inner = want < 0 ? -1 : want - total;
            total += flatten(ctx, element.data, element.data + element.len, inner, out, found);
        }
    }
    FlaxLeave(ctx);
    return total;
}

bool is_alias_vector(const FlaxToken* t) {
    return t->kind == kFlaxGroup && t->order == kWMOrderVector;
}

} // namespace

void FlaxMakeSafe(const char* p, int32_t n, FlaxBuf* out) {
    static const char kHex[] = "0123456789abcdef";
    for (int32_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        if (c == 1) {
            FlaxBufPutByte(out, '[');
        } else if (c == 2) {
            FlaxBufPutByte(out, ']');
        } else if (c == '\n' || c == '\r' || (c >= 32 && c <= 47) || (c >= 58 && c <= 64) ||
                   (c >= 91 && c <= 96)) {
            char e[3] = {'^', kHex[c >> 4], kHex[c & 15]};
            FlaxBufPut(out, e, 3);
        } else if (c >= 32) {
            FlaxBufPutByte(out, char(c));
        }
    }
}

int32_t FlaxTokenCount(FlaxCtx* ctx, const FlaxToken* t) {
    if (!FlaxEnter(ctx)) return 0;
    int32_t n = 0;
    FlaxRange args[kFlaxMaxArgs];
    switch (t->kind) {
    case kFlaxWildcard:
        n = 0; // the settings report no keys for wildcards
        break;
    case kFlaxList: {
        int32_t argc = FlaxSplitArgs(t->textpT, t->textEndpT, args, kFlaxMaxArgs);
        n = argc < 0 ? 0 : argc;
        break;
    }
    case kFlaxInlineVector: {
        bool found = false;
        n = flatten(ctx, t->textpT, t->textEndpT, -1, nullptr, &found);
        break;
    }
    case kFlaxGroup: {
        if (is_alias_vector(t)) {
            n = FlaxCountText(ctx, t->textpT, t->textEndpT);
        } else {
            FlaxBuf raw;
            FlaxBufInit(&raw);
            if (FlaxAliasRaw(ctx, t->textpT, int32_t(t->textEndpT - t->textpT), &raw))
                n = FlaxCountText(ctx, raw.data, raw.data + raw.len);
        }
        break;
    }
    default:
        if (t->function && !t->function->count) {
            NqAssertFailed(t->function->arity == 1   ? "unary->order == kWMOrderVector"
                           : t->function->arity == 2 ? "binary->order == kWMOrderVector"
                                                     : "ternary->order == kWMOrderVector",
                           __FILE__, __LINE__);
        } else if (t->function) {
            int32_t argc = FlaxFunctionArgs(t, args);
            if (argc >= 0) n = t->function->count(ctx, args, argc);
        }
        break;
    }
    FlaxLeave(ctx);
    return n;
}

bool FlaxTokenElement(FlaxCtx* ctx, const FlaxToken* t, int32_t index, FlaxBuf* out) {
    if (index < 0 || !FlaxEnter(ctx)) return false;
    bool ok = false;
    FlaxRange args[kFlaxMaxArgs];
    switch (t->kind) {
    case kFlaxList: {
        int32_t argc = FlaxSplitArgs(t->textpT, t->textEndpT, args, kFlaxMaxArgs);
        if (index < argc) {
            FlaxBufPut(out, args[index].first, int32_t(args[index].last - args[index].first));
            ok = true;
        }
        break;
    }
    case kFlaxInlineVector:
        flatten(ctx, t->textpT, t->textEndpT, index, out, &ok);
        break;
    case kFlaxGroup:
        if (is_alias_vector(t)) {
            ok = FlaxElementText(ctx, t->textpT, t->textEndpT, index, out);
        } else {
            FlaxBuf raw;
            FlaxBufInit(&raw);
            if (FlaxAliasRaw(ctx, t->textpT, int32_t(t->textEndpT - t->textpT), &raw))
                ok = FlaxElementText(ctx, raw.data, raw.data + raw.len, index, out);
        }
        break;
    default:
        if (t->function && t->function->element) {
            int32_t argc = FlaxFunctionArgs(t, args);
            if (argc >= 0) ok = t->function->element(ctx, args, argc, index, out);
        }
        break;
    }
    FlaxLeave(ctx);
    return ok && !out->over;
}

// The first vector token of a text, with the scalars before it expanded into prefix.
static int32_t first_vector(FlaxCtx* ctx, const char* p, const char* end, FlaxToken* vector,
                            FlaxBuf* prefix) {
    const char* q = p;
    while (q < end) {
        FlaxToken t;
        int32_t n = FlaxNextToken(q, end, &t);
        if (n <= 0) return -1;
        bool vectorToken = t.order == kWMOrderVector;
        if (t.kind == kFlaxGroup && t.order == kWMOrderScalar) {
            // An alias whose value is a vector counts as one.
            FlaxBuf raw;
            FlaxBufInit(&raw);
            const char* name = t.textpT;
            if (FlaxAliasRaw(ctx, name, int32_t(t.textEndpT - name), &raw) &&
                FlaxCountText(ctx, raw.data, raw.data + raw.len) > 0)
                vectorToken = true;
        }
        if (vectorToken) {
            *vector = t;
            return int32_t(q + n - p);
        }
        if (!FlaxExpandRaw(ctx, q, q + n, prefix)) return -1;
        q += n;
    }
    return -1;
}

int32_t FlaxCountText(FlaxCtx* ctx, const char* p, const char* end) {
    if (!FlaxEnter(ctx)) return 0;
    FlaxToken t;
    FlaxBuf prefix;
    FlaxBufInit(&prefix);
    int32_t n = first_vector(ctx, p, end, &t, &prefix) < 0 ? 0 : FlaxTokenCount(ctx, &t);
    FlaxLeave(ctx);
    return n;
}

bool FlaxElementText(FlaxCtx* ctx, const char* p, const char* end, int32_t index, FlaxBuf* out) {
    if (!FlaxEnter(ctx)) return false;
    FlaxToken t;
    FlaxBuf prefix;
    FlaxBufInit(&prefix);
    int32_t used = first_vector(ctx, p, end, &t, &prefix);
    bool ok = false;
    if (used >= 0) {
        FlaxBuf clean;
        FlaxBufInit(&clean);
        FlaxClean(prefix.data, prefix.len, &clean);
        FlaxMakeSafe(clean.data, clean.len, out);
        ok = FlaxTokenElement(ctx, &t, index, out);
        if (ok) FlaxBufPut(out, p + used, int32_t(end - (p + used)));
    }
    FlaxLeave(ctx);
    return ok && !out->over;
}
