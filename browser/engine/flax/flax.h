// The flax expression engine: attribute values and texts of WAX pages hold expressions that
// expand to one text (a scalar) or a list of texts (a vector) that a foreach repeats over.
// Expressions read the page's variables, a few settings and the page's aliases, compare and
// compute with integers, pick elements of vectors and call a few engine actions.
//
// Every expansion is bounded: at most kFlaxMaxText bytes of output at any level, kFlaxMaxDepth
// nested expansions and kFlaxMaxSteps tokens per call. The work buffers live on the engine
// thread's stack, a few of kFlaxMaxText per level, so the bounds keep it small. Going past any of them, unbalanced
// brackets, braces or quotes, and malformed escapes fail the expression; nothing is read past
// the end of the text.
#pragma once

#include <cstdint>

struct NqMID;
struct WBXMLDoc;

constexpr int32_t kFlaxMaxText = 1024;
constexpr int32_t kFlaxMaxDepth = 8;
constexpr int32_t kFlaxMaxSteps = 20000;

// Token kinds and orders.
enum : int32_t {
    kFlaxText = 1,
    kFlaxEscape = 2,
    kFlaxString = 3,
    kFlaxSpace = 4,
    kFlaxWildcard = 5,
    kFlaxVariable = 6,
    kFlaxList = 7,
    kFlaxInlineVector = 8,
    kFlaxGroup = 9,
    kFlaxBracket = 10,
    kFlaxNo = 11,
    kFlaxAny = 12,
    kFlaxEmptyStr = 13,
    kFlaxCountFn = 14,
    kFlaxCancel = 15,
    kFlaxRetry = 16,
    kFlaxGoSecure = 17,
    kFlaxIndex = 19,
    kFlaxOr = 20,
    kFlaxAnd = 21,
    kFlaxEq = 22,
    kFlaxNeq = 23,
    kFlaxAdd = 24,
    kFlaxSub = 25,
    kFlaxDiv = 26,
    kFlaxMul = 27,
    kFlaxMod = 28,
    kFlaxMin = 29,
    kFlaxMax = 30,
    kFlaxLessThan = 31,
    kFlaxGreaterThan = 32,
    kFlaxRange = 33,
    kFlaxCond = 35,
};
enum : int32_t { kWMOrderNone = 0, kWMOrderScalar = 1, kWMOrderVector = 2 };

struct FlaxFunction;
struct FlaxToken {
    int32_t kind;
    int32_t order;
    const char* textpT;           // the token's text without its brackets or quotes
    const char* textEndpT;        // one past it
    const FlaxFunction* function; // functions only
};

// One token from p (before end): its length, 0 at the end or when no token can be read there
// (unbalanced brackets, a malformed escape, an unknown function, a lone '>').
int32_t FlaxNextToken(const char* p, const char* end, FlaxToken* token);

// The scalar expansion of a text handle: a new handle, the text itself with a reference added
// when it needs no expansion, null when the expansion fails.
NqMID* FlaxExpand(WBXMLDoc* doc, NqMID* text);
// The number of elements of the first vector of the text (0: none, or the text fails).
int32_t FlaxCount(WBXMLDoc* doc, NqMID* text);
// A new expression: the expanded scalars before the first vector (made safe to tokenize again),
// element index of that vector, then the rest of the text as written. Null when there is no
// such element.
NqMID* FlaxElement(WBXMLDoc* doc, NqMID* text, int32_t index);
// Expands and reads a signed decimal: 1 when it is one (0 only as a text starting with '0').
int32_t FlaxExpandInteger(WBXMLDoc* doc, NqMID* text, int32_t* value);
int32_t FlaxEvaluate(WBXMLDoc* doc, NqMID* expression, int32_t* value); // the same
// Every "{" name "}" of text outside quotes (name compared after trimming) replaced by value:
// the changed text (text's reference passes to it), or null with text released when nothing was
// replaced. A result past kFlaxMaxText is not made (null, text released).
NqMID* FlaxSubstitute(NqMID* text, NqMID* name, NqMID* value);
// 0 when the text holds only letters, digits, spaces, ":/?.-_#&" and bytes from 0x7E up.
int32_t FlaxNeedsExpansion(const char* text);
void FlaxResetAliasCache();
// The n-th comma-separated argument of [first, last) (from 0), trimmed; null when none.
NqMID* FlaxArgument(const char* first, const char* last, int32_t n);

// Whether the page being expanded is one of the engine's built-in decks: only those may call
// the engine actions and read any setting. Pages from the network read only "wml:variable."
// names and the display settings of FlaxSettingReadable. Answers the previous state.
int32_t FlaxSetBuiltInPage(int32_t builtIn);
int32_t FlaxBuiltInPage();
bool FlaxSettingReadable(const char* key); // by a page from the network
