// The flax engine's own: bounded output buffers, the expansion context and the operations
// the tokenizer, the expander, the vectors and the function table share.
#pragma once

#include <cstdint>

#include "browser/engine/flax/flax.h"

struct FlaxBuf {
    int32_t len;
    bool over; // something did not fit: the expansion fails
    char data[kFlaxMaxText + 1];
};
void FlaxBufInit(FlaxBuf* b);
void FlaxBufPut(FlaxBuf* b, const char* text, int32_t n);
void FlaxBufPutByte(FlaxBuf* b, char c);
void FlaxBufPutInt(FlaxBuf* b, int64_t value);

struct FlaxCtx {
    WBXMLDoc* doc;
    int32_t depth;
    int32_t steps;
};
// Counts one step and one level; false when a bound is passed (then no FlaxLeave).
bool FlaxEnter(FlaxCtx* ctx);
void FlaxLeave(FlaxCtx* ctx);

struct FlaxRange {
    const char* first;
    const char* last;
};
constexpr int32_t kFlaxMaxArgs = 64;

// The closer matching the opener at p ('(', '[', '{', '"', '\''), or null when unbalanced.
const char* FlaxMatch(const char* p, const char* end);
void FlaxTrim(const char** first, const char** last);
// Splits at top-level commas, empty arguments skipped: the count, -1 when a bracket or quote
// is unbalanced or more than max arguments are given.
int32_t FlaxSplitArgs(const char* first, const char* last, FlaxRange* out, int32_t max);

// Scalar expansion appended to out: raw (bracket contents between bytes 1 and 2 kept), and
// clean (the final form: no bracket contents, no control bytes but LF and CR).
bool FlaxExpandRaw(FlaxCtx* ctx, const char* p, const char* end, FlaxBuf* out);
bool FlaxExpandClean(FlaxCtx* ctx, const char* p, const char* end, FlaxBuf* out);
void FlaxClean(const char* p, int32_t n, FlaxBuf* out);
void FlaxMakeSafe(const char* p, int32_t n, FlaxBuf* out);
bool FlaxParseInt(const char* p, int32_t n, int32_t* value);

// Vectors of a text: the count of its first vector, element index appended to out.
int32_t FlaxCountText(FlaxCtx* ctx, const char* p, const char* end);
bool FlaxElementText(FlaxCtx* ctx, const char* p, const char* end, int32_t index, FlaxBuf* out);
int32_t FlaxTokenCount(FlaxCtx* ctx, const FlaxToken* t);
bool FlaxTokenElement(FlaxCtx* ctx, const FlaxToken* t, int32_t index, FlaxBuf* out);

// Functions.
typedef bool (*FlaxScalarOp)(FlaxCtx* ctx, const FlaxFunction* f, const FlaxRange* args,
                             int32_t argc, FlaxBuf* out);
typedef int32_t (*FlaxCountOp)(FlaxCtx* ctx, const FlaxRange* args, int32_t argc);
typedef bool (*FlaxElementOp)(FlaxCtx* ctx, const FlaxRange* args, int32_t argc, int32_t index,
                              FlaxBuf* out);
struct FlaxFunction {
    const char* name;
    int32_t kind;
    FlaxScalarOp scalar;
    FlaxCountOp count;
    FlaxElementOp element;
    int32_t order;
    int32_t arity;
};
const FlaxFunction* FlaxFindFunction(const char* name, int32_t length);
// The arguments of a function token when their number is the function's: the count, else -1.
int32_t FlaxFunctionArgs(const FlaxToken* t, FlaxRange* args);

// Aliases: the value of group name (expanded, cached), appended; false when none has it.
bool FlaxAliasValue(FlaxCtx* ctx, const char* name, int32_t n, FlaxBuf* out);
// The raw value text of an alias of the document (for vectors), appended; false when none.
bool FlaxAliasRaw(FlaxCtx* ctx, const char* name, int32_t n, FlaxBuf* out);
bool FlaxAliasCacheFind(const char* name, int32_t n, FlaxBuf* out);
void FlaxAliasCacheAdd(const char* name, int32_t n, const char* value, int32_t vn);
int32_t FlaxAliasCacheCount();

// The engine actions (kinds 15-17) on an argument text: 0 done, 1 failed.
int32_t FlaxEngineAction(int32_t kind, WBXMLDoc* doc, const char* first, const char* last);
