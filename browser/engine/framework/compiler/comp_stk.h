// The markup compiler's tokens and its two stacks: the token buffer (tokens since the last
// flush) and the stack of open elements. A stack's handle grows and shrinks by 100 entries.
#pragma once

#include <cstdint>

struct NqMID;

enum CompTokenType : int32_t {
    COMPILER_EMPTY = 0,     // never valid
    COMPILER_ATT_END = 1,   // end of a start tag's attribute list
    COMPILER_ENTITY = 2,    // a character written as a WBXML entity (index: the code)
    COMPILER_TAG = 3,       // a start tag (token byte, or 0 and the name's index); 4-6 alike
    COMPILER_END = 7,       // implied end of an element closed by a later tag
    COMPILER_ATT = 8,       // an attribute start (token byte, or 0 and the name's index)
    COMPILER_ATT_VAL = 9,   // a piece of an attribute value (index, or -1 for none)
    COMPILER_CONTENT = 14,  // a piece of character data (index)
    COMPILER_CLOSE = 15,    // the explicit end of the element being closed
    COMPILER_VAR_ESCAPE = 19, COMPILER_VAR_UNESC = 20, COMPILER_VAR_NOESC = 21,
};

struct CompToken {
    int32_t type;
    uint8_t token; // 0 for a literal name
    int32_t index; // string-table index, -1 for none; the code of COMPILER_ENTITY
};

struct CompStack {
    NqMID* mid; // none until the first push
    int32_t count;
};

constexpr int32_t kCompStackStep = 100;

void CompStackInit(CompStack* s);
// False when the handle cannot grow (the compiler's error 13) or for COMPILER_EMPTY; the entry
// is then not pushed.
bool CompStackPush(CompStack* s, const CompToken& entry);
bool CompStackPop(CompStack* s, CompToken* entry); // false when empty
CompToken CompStackGet(const CompStack* s, int32_t i);
int32_t CompStackCount(const CompStack* s);
CompToken* CompStackLock(CompStack* s); // the entries, for in-place edits during a flush
void CompStackUnlock(CompStack* s);
void CompStackClear(CompStack* s);
void CompStackFree(CompStack* s);
int32_t CompStackCapacity(const CompStack* s); // entries the handle has room for
