// MIME header lists: one memory handle holding the entry count, the list's text length (an upper
// bound of its serialised size) and entries {header id, entry text length, value handle}, with
// room for one more entry. Values are NUL-terminated texts in handles of their own; the list
// holds one reference on each. Header ids are a stored numbering (cache entries keep them).
#pragma once

#include <cstdint>

struct NqMID;
// A header list is a memory handle; MimeHeaderNew gives one reference, MimeHeaderAddRef adds one
// and MimeHeaderFree drops one (the last releases the values).
using MimeHeaderList = NqMID;

enum MimeHeaderId : int32_t {
    kHeaderNone = 0,
    kHeaderAccept = 1,
    kHeaderContentDisposition = 12,
    kHeaderContentType = 21,
    kHeaderName = 38,
    kHeaderReferer = 45,
    kHeaderXWapApplicationId = 94,
    kHeaderRaw = 113,       // whole header lines: name, colon, blank and value
    kHeader_ctparam = 114,  // 115-121 charset, boundary, type, start, name, mac, sec
    kHeaderCharset = 115,
    kHeaderBoundary = 116,
    kHeaderType = 117,
    kHeaderStart = 118,
    kHeader_ctparam_end = 122,
    kHeader_cdparam = 123, // 124 name, 125 filename
    kHeaderFileName = 125,
    kHeader_cdparam_end = 126,
};

struct MimeHeaderEntry {
    uint32_t id;
    uint32_t length; // name, colon, blank, value and CR LF
    uint32_t value;  // the value handle
};

int32_t MimeHeaderNameToId(const char* name); // 0 for a name that is not in the table
const char* MimeHeaderIdToName(int32_t id);   // "" for ids without a name and out of range

NqMID* MimeHeaderNew();
void MimeHeaderAddRef(NqMID* list);
void MimeHeaderFree(NqMID* list);
NqMID* MimeHeaderGet(NqMID* list, int32_t id); // one more reference, the caller's
bool MimeHeaderSetP(NqMID* list, int32_t id);
// Takes over the caller's reference on value. False when the value was dropped: a second
// Content-Type or Content-Disposition, or a value with a line break that does not fold (outside
// the raw lines), which could start a header of its own in the text form.
bool MimeHeaderSet(NqMID* list, int32_t id, NqMID* value);
bool MimeHeaderSetMID(NqMID* list, int32_t id, NqMID* value); // the caller keeps its reference
bool MimeHeaderSetString(NqMID* list, int32_t id, const char* text);
bool MimeHeaderAddRaw(NqMID* list, NqMID* name, NqMID* value);
int32_t MimeHeaderRemove(NqMID* list, int32_t id); // 1, or 0 when absent
// A header without an id of its own, in the raw lines: the value of the line that begins with
// the name (without ASCII case) and its colon, as a new handle, or null; its removal (the raw
// entry goes with its last line): 1, or 0 when absent.
NqMID* MimeHeaderGetRaw(NqMID* list, const char* name);
int32_t MimeHeaderRemoveRaw(NqMID* list, const char* name);
int32_t MimeHeaderGetString(NqMID* list, int32_t id, char** out);
void MimeHeaderFreeString(char* text);
void MimeHeaderMerge(NqMID* to, NqMID* from);
NqMID* MimeHeaderCopy(NqMID* list);
void MimeHeaderAddAll(NqMID* to, NqMID* from, bool replace);

struct MimeHeaderIter {
    NqMID* list;
    int32_t position;
};
MimeHeaderIter* MimeHeaderIterNew(NqMID* list);
int32_t MimeHeaderIterNext(MimeHeaderIter* iter, NqMID** value);
void MimeHeaderIterFree(MimeHeaderIter* iter);

// The text form, measured first and filled exactly: never more than MimeHeaderGetTextLength
// bytes before the final CR LF and NUL.
NqMID* MimeHeaderToText(NqMID* list);
int32_t MimeHeaderGetTextLength(NqMID* list);

// Parses a header block from start to end (0: the length) into the list: the bytes taken. It
// stops at the empty line (taken), or at a bad line (not taken: no colon, a lone CR, a NUL, or a
// line the range cuts), whose offset it returns.
int32_t MimeHeaderParse(NqMID* list, const char* text, int32_t length, int32_t start, int32_t end);
int32_t MimeHeaderParseMID(NqMID* list, NqMID* text, int32_t start, int32_t end);

// Tokenisers over a writable NUL-terminated text through a cursor.
char* MimeNextParamToken(char** cursor);
const char* MimeScanDelimited(char** cursor, char delimiter, uint16_t* length);
char* MimeNextCommaItem(char** cursor);
char* MimeNextListItem(char** cursor);
char* MimeNextSemicolonItem(char** cursor);
