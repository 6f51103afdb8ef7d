// The function table of flax expressions: tests, comparisons, integer arithmetic, count,
// index, range, cond and the engine actions.
#include <cstring>

#include "browser/engine/flax/flax_internal.h"

namespace {

bool expand_arg(FlaxCtx* ctx, const FlaxRange& a, FlaxBuf* out) {
    FlaxBufInit(out);
    return FlaxExpandClean(ctx, a.first, a.last, out);
}

bool is_true(FlaxCtx* ctx, const FlaxRange& a) {
    FlaxBuf b;
    return expand_arg(ctx, a, &b) && b.len == 4 && std::memcmp(b.data, "true", 4) == 0;
}

void put_bool(FlaxBuf* out, bool v) {
    if (v)
        FlaxBufPut(out, "true", 4);
    else
        FlaxBufPut(out, "false", 5);
}

bool int_arg(FlaxCtx* ctx, const FlaxRange& a, int32_t* v) {
    FlaxBuf b;
    return expand_arg(ctx, a, &b) && FlaxParseInt(b.data, b.len, v);
}

bool op_test(FlaxCtx* ctx, const FlaxFunction* f, const FlaxRange* args, int32_t, FlaxBuf* out) {
    FlaxBuf b;
    bool expands = expand_arg(ctx, args[0], &b);
    if (f->kind == kFlaxNo)
        put_bool(out, !expands);
    else if (f->kind == kFlaxAny)
        put_bool(out, expands);
    else
        put_bool(out, !expands || b.len == 0);
    return true;
}

bool op_count(FlaxCtx* ctx, const FlaxFunction*, const FlaxRange* args, int32_t, FlaxBuf* out) {
    FlaxBufPutInt(out, FlaxCountText(ctx, args[0].first, args[0].last));
    return true;
}

bool op_action(FlaxCtx* ctx, const FlaxFunction* f, const FlaxRange* args, int32_t, FlaxBuf* out) {
    // Only the engine's own decks may cancel, retry or confirm a secure transition.
    if (!FlaxBuiltInPage()) return false;
    FlaxBufPutInt(out, FlaxEngineAction(f->kind, ctx->doc, args[0].first, args[0].last));
    return true;
}

bool op_index(FlaxCtx* ctx, const FlaxFunction*, const FlaxRange* args, int32_t, FlaxBuf* out) {
    int32_t n = 0;
    if (!int_arg(ctx, args[1], &n) || n < 0) return false;
    FlaxBuf element;
    FlaxBufInit(&element);
    if (!FlaxElementText(ctx, args[0].first, args[0].last, n, &element)) return false;
    return FlaxExpandClean(ctx, element.data, element.data + element.len, out);
}

bool op_logic(FlaxCtx* ctx, const FlaxFunction* f, const FlaxRange* args, int32_t, FlaxBuf* out) {
    bool a = is_true(ctx, args[0]);
    bool b = is_true(ctx, args[1]);
    put_bool(out, f->kind == kFlaxOr ? a || b : a && b);
    return true;
}

bool op_compare(FlaxCtx* ctx, const FlaxFunction* f, const FlaxRange* args, int32_t, FlaxBuf* out) {
    FlaxBuf a, b;
    if (!expand_arg(ctx, args[0], &a) || !expand_arg(ctx, args[1], &b)) return false;
    bool equal = a.len == b.len && std::memcmp(a.data, b.data, size_t(a.len)) == 0;
    put_bool(out, f->kind == kFlaxEq ? equal : !equal);
    return true;
}

bool op_arith(FlaxCtx* ctx, const FlaxFunction* f, const FlaxRange* args, int32_t, FlaxBuf* out) {
    int32_t a = 0, b = 0;
    if (!int_arg(ctx, args[0], &a) || !int_arg(ctx, args[1], &b)) return false;
    int64_t r = 0;
    switch (f->kind) {
    case kFlaxAdd:
        r = int64_t(a) + b;
        break;
    case kFlaxSub:
        r = int64_t(a) - b;
        break;
    case kFlaxMul:
        r = int64_t(a) * b;
        break;
    case kFlaxDiv:
        if (b == 0) return false;
        r = int64_t(a) / b;
        break;
    case kFlaxMod:
        if (b == 0) return false;
        r = int64_t(a) % b;
        break;
    case kFlaxMin:
        r = a < b ? a : b;
        break;
    case kFlaxMax:
        r = a > b ? a : b;
        break;
    case kFlaxLessThan:
        put_bool(out, a < b);
        return true;
    case kFlaxGreaterThan:
        put_bool(out, a > b);
        return true;
    default:
        return false;
    }
    // Results stay within the 32-bit integers the engine reads back.
    if (r > INT32_MAX || r < INT32_MIN) return false;
    FlaxBufPutInt(out, r);
    return true;
}

bool op_cond(FlaxCtx* ctx, const FlaxFunction*, const FlaxRange* args, int32_t, FlaxBuf* out) {
    const FlaxRange& chosen = is_true(ctx, args[0]) ? args[1] : args[2];
    return FlaxExpandClean(ctx, chosen.first, chosen.last, out);
}

int32_t range_count(FlaxCtx* ctx, const FlaxRange* args, int32_t) {
    int32_t a = 0, b = 0;
    if (!int_arg(ctx, args[0], &a) || !int_arg(ctx, args[1], &b) || b < a) return 0;
    int64_t n = int64_t(b) - a + 1;
    return n > INT32_MAX ? INT32_MAX : int32_t(n);
}

bool range_element(FlaxCtx* ctx, const FlaxRange* args, int32_t argc, int32_t index, FlaxBuf* out) {
    if (index < 0 || index >= range_count(ctx, args, argc)) return false;
    int32_t a = 0;
    int_arg(ctx, args[0], &a);
    FlaxBufPutInt(out, int64_t(a) + index);
    return true;
}

constexpr int32_t S = kWMOrderScalar;
const FlaxFunction kFunctions[] = {
    {"no", kFlaxNo, op_test, nullptr, nullptr, S, 1},
    {"any", kFlaxAny, op_test, nullptr, nullptr, S, 1},
    {"emptyStr", kFlaxEmptyStr, op_test, nullptr, nullptr, S, 1},
    {"count", kFlaxCountFn, op_count, nullptr, nullptr, S, 1},
    {"RequestManager:Cancel", kFlaxCancel, op_action, nullptr, nullptr, S, 1},
    {"RequestManager:Retry", kFlaxRetry, op_action, nullptr, nullptr, S, 1},
    {"GoSecure", kFlaxGoSecure, op_action, nullptr, nullptr, S, 1},
    {"index", kFlaxIndex, op_index, nullptr, nullptr, S, 2},
    {"or", kFlaxOr, op_logic, nullptr, nullptr, S, 2},
    {"and", kFlaxAnd, op_logic, nullptr, nullptr, S, 2},
    {"eq", kFlaxEq, op_compare, nullptr, nullptr, S, 2},
    {"neq", kFlaxNeq, op_compare, nullptr, nullptr, S, 2},
    {"add", kFlaxAdd, op_arith, nullptr, nullptr, S, 2},
    {"sub", kFlaxSub, op_arith, nullptr, nullptr, S, 2},
    {"div", kFlaxDiv, op_arith, nullptr, nullptr, S, 2},
    {"mul", kFlaxMul, op_arith, nullptr, nullptr, S, 2},
    {"mod", kFlaxMod, op_arith, nullptr, nullptr, S, 2},
    {"min", kFlaxMin, op_arith, nullptr, nullptr, S, 2},
    {"max", kFlaxMax, op_arith, nullptr, nullptr, S, 2},
    {"lessthan", kFlaxLessThan, op_arith, nullptr, nullptr, S, 2},
    {"greaterthan", kFlaxGreaterThan, op_arith, nullptr, nullptr, S, 2},
    {"range", kFlaxRange, nullptr, range_count, range_element, kWMOrderVector, 2},
    {"cond", kFlaxCond, op_cond, nullptr, nullptr, S, 3},
};

} // namespace

const FlaxFunction* FlaxFindFunction(const char* name, int32_t length) {
    for (const FlaxFunction& f : kFunctions)
        if (int32_t(std::strlen(f.name)) == length &&
            std::memcmp(f.name, name, size_t(length)) == 0)
            return &f;
    return nullptr;
}

int32_t FlaxFunctionArgs(const FlaxToken* t, FlaxRange* args) {
    int32_t argc = FlaxSplitArgs(t->textpT, t->textEndpT, args, kFlaxMaxArgs);
    if (!t->function || argc != t->function->arity) return -1;
    return argc;
}
