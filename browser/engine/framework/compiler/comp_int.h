// The markup compiler's tag interpreter: what the scanner's rules call with the text they
// matched. It chooses the dialect, maps names to tokens, keeps the open elements, repairs HTML
// tag soup with the end tags HTML leaves implicit, collapses white space, decodes character,
// entity and WML variable references, and appends compiler tokens that every element close
// flushes through the code generator. All state is module-level, reset per compilation; the
// compiler is not re-entrant.
#pragma once

#include <cstdint>

struct NqMID;

enum CompDialect : int32_t { kCompileXml = 0, kCompileWml = 1, kCompileHtml = 2, kCompileSmil = 3 };
enum CompRootKind : int32_t { kRootHtml, kRootWml, kRootXml, kRootMmc, kRootSmil };
enum CompQuote : int32_t { kQuoteNone, kQuoteDouble, kQuoteSingle };
// Results of the close operations and of the compilation.
enum : int32_t { kCompOk = 0, kCompIllegalToken = 1, kCompEmptyToken = 2, kCompNotWellFormed = 9,
                 kCompInternal = 12, kCompNoMemory = 13, kCompStopped = 14 };
constexpr int32_t kCompMaxDepth = 1000; // open elements; deeper nesting is error 13

// A compilation over source (the caller's handle, its text locked at text): 1, or 0 without
// memory.
int32_t CompIntReset(NqMID* source, const char* text);
// The position: the previous end becomes the current token's start, the end moves by length.
void CompIntAdvance(int32_t length);
int32_t CompIntError();              // the error recorded, 0 for none
void CompIntRecordError(int32_t code); // the first error recorded stays
int32_t CompIntDialect();
const char* CompMessage(int32_t code); // the message text of a result code

void CompIntStartDialect(CompRootKind kind, const char* name, int32_t length);
int32_t CompIntStartTag(const char* text, int32_t length); // "<name"
int32_t CompIntEndTag(const char* text, int32_t length);   // "</name"
int32_t CompIntOpenByToken(uint8_t token);
int32_t CompIntOpenByName(const char* text, int32_t length); // "<name"
int32_t CompIntCloseByToken(uint8_t token);
int32_t CompIntCloseByName(const char* text, int32_t length); // "</name"
void CompIntEndOfAttributes();
int32_t CompIntEndOfEmpty();
void CompIntCloseDanglingAndVoid();

void CompIntWhiteSpace(const char* text, int32_t length);
void CompIntText(const char* text, int32_t length);
void CompIntContent(const char* text, int32_t length);
void CompIntVariable(const char* text, int32_t length);
void CompIntDecimalRef(const char* text, int32_t length);
void CompIntHexRef(const char* text, int32_t length);
void CompIntNamedRef(const char* text, int32_t length);
void CompIntAttributeToken(uint8_t token);
void CompIntLiteralAttribute(const char* text, int32_t length);
void CompIntMinimizedAttribute(const char* text, int32_t length);
void CompIntAttributeValue(const char* text, int32_t length, CompQuote quote);
void CompIntCommentStart(const char* text, int32_t length);
void CompIntCommentEnd(const char* text);
// Raw-text marks the scanner's rules set (pre, plaintext, textarea, script, async).
enum CompRawText : int32_t { kRawPre, kRawPlaintext, kRawTextarea, kRawScript, kRawAsync };
void CompIntMarkRaw(CompRawText which, bool open);
bool CompIntRawMode(CompRawText which);
void CompIntEndOfStartTag(); // the > of a start tag: end of attributes and raw modes on
void CompIntWritePending();

// The end: every open element closed, a last flush, five END, the document assembled into the
// source handle. The compilation's result; on failure the message is in the handle. The state
// is freed either way.
int32_t CompIntFinish();
// The state freed, the handle left as it is.
void CompIntRelease();
// An abandoned compilation: the state freed and the code's message written into the handle.
int32_t CompIntFail(int32_t code);
