// The markup compiler's back end: the code generator that flushes buffered compiler tokens into
// WBXML bytes, the string table (kept inside the caller's handle over text the scanner has
// consumed, moved to a handle of its own when it would overtake unread text; indexes never
// change), and the assembler that writes version 0x03, the public id, charset and string
// table and the body into the caller's handle. A document over 65535 bytes is refused.
#pragma once

#include <cstdint>

#include "browser/engine/framework/compiler/comp_stk.h"

struct NqMID;

enum CompPublicIdKind : int32_t { DPI_NONE = 0, DPI_STRING = 1, DPI_NUMBER = 2 };
constexpr uint32_t kCompCharsetUtf8 = 106;
constexpr int32_t kCompMaxDocument = 0xFFFF;

struct CompCG;

// A new state whose string table starts in source (one reference taken).
CompCG* CompCGCreate(NqMID* source);
void CompCGFree(CompCG* cg);
// Kind 2 with the number; only while the kind is DPI_NONE and for a non-zero number.
void CompCGSetPublicId(CompCG* cg, uint32_t number);
void CompCGSetCharset(CompCG* cg, uint32_t mibEnum);
// What the scanner tells the string table: the current token's start offset in the source,
// whether a raw-text mode is on (no white-space normalisation), the XML dialect.
void CompCGSetTokenStart(CompCG* cg, int32_t start);
void CompCGSetRawText(CompCG* cg, bool raw);
void CompCGSetXmlDialect(CompCG* cg, bool xml);
// The in-style flag of the interpreter, switched off by COMPILER_END.
void CompCGSetStyleFlag(CompCG* cg, bool* inStyle);

// String-table entries: the index of the first character. tokenOffset is where the text lies
// in the current token (0 for text that is not from it).
int32_t CompCGAddString(CompCG* cg, const char* text, int32_t length, int32_t tokenOffset,
                        bool normalise);
int32_t CompCGAddLowerString(CompCG* cg, const char* text, int32_t length, int32_t tokenOffset,
                             bool normalise);
int32_t CompCGAddBytes(CompCG* cg, const void* bytes, int32_t length);
int32_t CompCGAddMID(CompCG* cg, NqMID* mid);
const char* CompCGString(CompCG* cg, int32_t index); // until the next entry is added
int32_t CompCGTableLength(const CompCG* cg);
bool CompCGTableMoved(const CompCG* cg); // the table has a handle of its own

// White-space normalisation of a piece in place: the new length.
int32_t CompNormaliseSpace(char* text, int32_t length);

// Body writers.
void CompCGWriteByte(CompCG* cg, uint8_t value);
void CompCGWriteMbUint(CompCG* cg, uint32_t value);
void CompCGWriteBytes(CompCG* cg, const void* bytes, int32_t length);
void CompCGWriteSwitchPage(CompCG* cg, uint32_t page);
void CompCGWriteInline(CompCG* cg, const void* bytes, int32_t length);
void CompCGWriteOpaque(CompCG* cg, const void* bytes, int32_t length);
void CompCGWriteExt(CompCG* cg, int32_t which);
void CompCGWritePI(CompCG* cg);
int32_t CompCGBodyLength(const CompCG* cg);
const uint8_t* CompCGBody(const CompCG* cg);

// Flushes the token buffer: 0, 1 for an unknown token type, 2 for an empty token.
int32_t CompCGFlush(CompCG* cg, CompStack* tokens);
// Writes the document into the source handle and frees the state: its length, or 0 when it
// cannot be assembled (the state is freed all the same).
int32_t CompCGAssemble(CompCG* cg);
// A NUL-terminated message at the start of a handle, cut to fit it.
void CompWriteMessage(NqMID* handle, const char* text);
// mb_u_int32 octets of a value.
int32_t CompMbUintSize(uint32_t value);
