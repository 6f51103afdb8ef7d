// The code generator, string table and assembler of the markup compiler.
#include "browser/engine/framework/compiler/comp_cg.h"

#include <cctype>
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"

struct CompCG {
    NqMID* source;     // the caller's handle (one reference)
    NqMID* table;      // where the string table lives: source, then its own handle
    int32_t tablePos;  // the table's write position
    NqMID* body;       // the body buffer
    int32_t bodyPos;
    uint32_t charset;
    int32_t dpiKind;
    uint32_t dpiValue;
    int32_t tokenStart;
    bool raw;
    bool xml;
    bool lastEndedWithSpace; // across flushes
    bool* inStyle;
};

namespace {

constexpr int32_t kFatal = 4;

uint8_t* table_data(CompCG* cg) {
    return static_cast<uint8_t*>(NqMidGetPtr(cg->table));
}

bool is_space(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0;
}

// Room for n more bytes in the body: 1.3 times the size, or what is needed when more.
void body_room(CompCG* cg, int32_t n) {
    int32_t size = NqMidGetSize(cg->body);
    if (cg->bodyPos + n <= size) return;
    int64_t grown = int64_t(size) * 13 / 10;
    int64_t needed = int64_t(cg->bodyPos) + n;
    if (grown < needed) grown = needed;
    NqMidResizeEx(cg->body, int32_t(grown), kFatal);
}

// Room for an entry of length bytes and its NUL: the index it starts at.
int32_t table_room(CompCG* cg, int32_t length, int32_t tokenOffset) {
    int32_t needed = cg->tablePos + length + 1;
    if (cg->table == cg->source) {
        int32_t size = NqMidGetSize(cg->source);
        if (cg->tablePos < cg->tokenStart + tokenOffset && needed < size) return cg->tablePos;
        // The table would overtake the scanner or outgrow the handle: it moves to its own.
        int32_t own = needed > size ? needed : size;
        NqMID* moved = NqMidAlloc(own, kFatal);
        memcpy(NqMidGetPtr(moved), NqMidGetPtr(cg->source), size_t(size));
        cg->table = moved;
        return cg->tablePos;
    }
    if (needed > NqMidGetSize(cg->table)) NqMidResizeEx(cg->table, needed, kFatal);
    return cg->tablePos;
}

int32_t add_entry(CompCG* cg, const char* text, int32_t length, int32_t tokenOffset,
                  bool normalise, bool lower) {
    if (length < 0) length = 0;
    int32_t index = table_room(cg, length, tokenOffset);
    uint8_t* p = table_data(cg) + index;
    memmove(p, text, size_t(length)); // over consumed text of the same handle, never ahead of it
    if (normalise && !cg->raw) length = CompNormaliseSpace(reinterpret_cast<char*>(p), length);
    if (lower)
        for (int32_t i = 0; i < length; i++)
            p[i] = uint8_t(tolower(p[i]));
    p[length] = 0;
    if (index > 0) table_data(cg)[index - 1] = 0; // every entry is preceded by a NUL
    cg->tablePos = index + length + 1;
    return index;
}

bool starts_with_space(CompCG* cg, int32_t index) {
    return index >= 0 && index < cg->tablePos && table_data(cg)[index] == ' ';
}

bool ends_with_space(CompCG* cg, int32_t index) {
    if (index < 0 || index >= cg->tablePos) return false;
    const char* s = reinterpret_cast<const char*>(table_data(cg) + index);
    size_t n = strlen(s);
    return n > 0 && s[n - 1] == ' ';
}

bool is_variable(int32_t type) {
    return type >= COMPILER_VAR_ESCAPE && type <= COMPILER_VAR_NOESC;
}

bool is_tag(int32_t type) {
    return type >= COMPILER_TAG && type <= 6;
}

void write_name_or_token(CompCG* cg, const CompToken& t, uint8_t bits) {
    if (t.token) {
        NQ_ASSERT(t.token < 0x40 || bits == 0);
        CompCGWriteByte(cg, uint8_t(t.token | bits));
    } else {
        CompCGWriteByte(cg, uint8_t(0x04 | bits));
        CompCGWriteMbUint(cg, uint32_t(t.index));
    }
}

bool named_textarea(CompCG* cg, const CompToken& t) {
    if (t.token || t.index < 0 || t.index >= cg->tablePos) return false;
    return !strcasecmp(reinterpret_cast<const char*>(table_data(cg) + t.index), "textarea");
}

// Trims characters 1-31 at the start (moving the index) or the end (writing NULs).
void trim_leading(CompCG* cg, CompToken* t) {
    while (t->index >= 0 && t->index < cg->tablePos) {
        uint8_t c = table_data(cg)[t->index];
        if (c < 1 || c > 31) break;
        t->index++;
    }
}

void trim_trailing(CompCG* cg, const CompToken& t) {
    if (t.index < 0 || t.index >= cg->tablePos) return;
    char* s = reinterpret_cast<char*>(table_data(cg) + t.index);
    size_t n = strlen(s);
    while (n > 0 && uint8_t(s[n - 1]) >= 1 && uint8_t(s[n - 1]) <= 31)
        s[--n] = 0;
}

} // namespace

CompCG* CompCGCreate(NqMID* source) {
    CompCG* cg = static_cast<CompCG*>(NqMalloc(int32_t(sizeof(CompCG))));
    if (!cg) return nullptr;
    memset(cg, 0, sizeof *cg);
    NqMidRef(source);
    cg->source = source;
    cg->table = source;
    cg->body = NqMidAlloc(200, kFatal);
    cg->charset = kCompCharsetUtf8;
    cg->dpiKind = DPI_NONE;
    return cg;
}

void CompCGFree(CompCG* cg) {
    if (!cg) return;
    if (cg->table != cg->source) NqMidUnref(cg->table);
    NqMidUnref(cg->source);
    NqMidUnref(cg->body);
    NqFree(cg);
}

void CompCGSetPublicId(CompCG* cg, uint32_t number) {
    if (!NQ_CHECK(cg->dpiKind == DPI_NONE && number != 0)) return;
    cg->dpiKind = DPI_NUMBER;
    cg->dpiValue = number;
}

void CompCGSetCharset(CompCG* cg, uint32_t mibEnum) {
    cg->charset = mibEnum;
}

void CompCGSetTokenStart(CompCG* cg, int32_t start) {
    cg->tokenStart = start;
}

void CompCGSetRawText(CompCG* cg, bool raw) {
    cg->raw = raw;
}

void CompCGSetXmlDialect(CompCG* cg, bool xml) {
    cg->xml = xml;
}

void CompCGSetStyleFlag(CompCG* cg, bool* inStyle) {
    cg->inStyle = inStyle;
}

int32_t CompNormaliseSpace(char* text, int32_t length) {
    int32_t out = 0;
    bool inRun = false;
    for (int32_t i = 0; i < length; i++) {
        if (is_space(uint8_t(text[i]))) {
            if (!inRun) text[out++] = ' ';
            inRun = true;
        } else {
            text[out++] = text[i];
            inRun = false;
        }
    }
    return out;
}

int32_t CompCGAddString(CompCG* cg, const char* text, int32_t length, int32_t tokenOffset,
                        bool normalise) {
    return add_entry(cg, text, length, tokenOffset, normalise, false);
}

int32_t CompCGAddLowerString(CompCG* cg, const char* text, int32_t length, int32_t tokenOffset,
                             bool normalise) {
    return add_entry(cg, text, length, tokenOffset, normalise, true);
}

int32_t CompCGAddBytes(CompCG* cg, const void* bytes, int32_t length) {
    // Bytes from elsewhere never lie in the source's unread text, but may lie in the table's
    // handle when it moves: copy them out first.
    char local[256];
    char* copy = length <= int32_t(sizeof local) ? local : static_cast<char*>(NqMalloc(length));
    if (!copy) return -1;
    memcpy(copy, bytes, size_t(length));
    int32_t saved = cg->tokenStart;
    cg->tokenStart = 0; // not from the token: the table may only stay behind the scanner
    int32_t index = add_entry(cg, copy, length, 0, false, false);
    cg->tokenStart = saved;
    if (copy != local) NqFree(copy);
    return index;
}

int32_t CompCGAddMID(CompCG* cg, NqMID* mid) {
    const char* p = static_cast<const char*>(NqMidLock(mid));
    int32_t n = int32_t(strnlen(p, size_t(NqMidGetSize(mid))));
    int32_t index = CompCGAddBytes(cg, p, n);
    NqMidUnlock(mid);
    return index;
}

const char* CompCGString(CompCG* cg, int32_t index) {
    if (index < 0 || index >= cg->tablePos) return "";
    return reinterpret_cast<const char*>(table_data(cg) + index);
}

int32_t CompCGTableLength(const CompCG* cg) {
    return cg->tablePos;
}

bool CompCGTableMoved(const CompCG* cg) {
    return cg->table != cg->source;
}

int32_t CompMbUintSize(uint32_t v) {
    int32_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        n++;
    }
    return n;
}

void CompCGWriteByte(CompCG* cg, uint8_t value) {
    body_room(cg, 1);
    static_cast<uint8_t*>(NqMidGetPtr(cg->body))[cg->bodyPos++] = value;
}

void CompCGWriteMbUint(CompCG* cg, uint32_t value) {
    int32_t n = CompMbUintSize(value);
    body_room(cg, n);
    uint8_t* p = static_cast<uint8_t*>(NqMidGetPtr(cg->body)) + cg->bodyPos;
    for (int32_t i = n - 1; i >= 0; i--) {
        p[i] = uint8_t((value & 0x7F) | (i == n - 1 ? 0 : 0x80));
        value >>= 7;
    }
    cg->bodyPos += n;
}

void CompCGWriteBytes(CompCG* cg, const void* bytes, int32_t length) {
    if (length <= 0) return;
    body_room(cg, length);
    memcpy(static_cast<uint8_t*>(NqMidGetPtr(cg->body)) + cg->bodyPos, bytes, size_t(length));
    cg->bodyPos += length;
}

void CompCGWriteSwitchPage(CompCG* cg, uint32_t page) {
    CompCGWriteByte(cg, 0x00);
    CompCGWriteMbUint(cg, page);
}

void CompCGWriteInline(CompCG* cg, const void* bytes, int32_t length) {
    CompCGWriteByte(cg, 0x03);
    CompCGWriteBytes(cg, bytes, length);
    CompCGWriteByte(cg, 0x00);
}

void CompCGWriteOpaque(CompCG* cg, const void* bytes, int32_t length) {
    CompCGWriteByte(cg, 0xC3);
    CompCGWriteMbUint(cg, uint32_t(length));
    CompCGWriteBytes(cg, bytes, length);
}

void CompCGWriteExt(CompCG* cg, int32_t which) {
    CompCGWriteByte(cg, uint8_t(0xC0 + (which & 3)));
}

void CompCGWritePI(CompCG* cg) {
    CompCGWriteByte(cg, 0x43);
}

int32_t CompCGBodyLength(const CompCG* cg) {
    return cg->bodyPos;
}

const uint8_t* CompCGBody(const CompCG* cg) {
    return static_cast<const uint8_t*>(NqMidGetPtr(cg->body));
}

int32_t CompCGFlush(CompCG* cg, CompStack* tokens) {
    int32_t n = CompStackCount(tokens);
    CompToken* t = CompStackLock(tokens);
    bool attributesOpen = false, lastTagHadContent = false;
    int32_t tagsSeen = 0, tagsWritten = 0;
    bool skipping = false; // a meta element with forua=false, up to its end of attributes
    int32_t result = 0;
    for (int32_t i = 0; i < n && result == 0; i++) {
        int32_t type = t[i].type;
        if (type == COMPILER_EMPTY) {
            result = 2;
            break;
        }
        if ((type >= 16 && type <= 18) || type > COMPILER_VAR_NOESC) {
            result = 1;
            break;
        }
        if (skipping) {
            if (type == COMPILER_ATT_END) skipping = false;
            continue;
        }
        switch (type) {
        case COMPILER_ATT_END:
            if (attributesOpen) CompCGWriteByte(cg, 0x01);
            attributesOpen = false;
            break;
        case COMPILER_ENTITY:
            cg->lastEndedWithSpace = false; // text between two spaces keeps both
            CompCGWriteByte(cg, 0x02);
            CompCGWriteMbUint(cg, uint32_t(t[i].index));
            break;
        case COMPILER_TAG:
        case 4:
        case 5:
        case 6: {
            tagsSeen++;
            bool attributes = i + 1 < n && t[i + 1].type == COMPILER_ATT;
            bool content = false;
            // Content is looked for after the attribute list: a variable inside a value is not.
            int32_t from = i + 1;
            if (attributes)
                while (from < n && t[from].type != COMPILER_ATT_END && t[from].type != COMPILER_CLOSE)
                    from++;
            for (int32_t j = from; j < n && t[j].type != COMPILER_CLOSE; j++) {
                int32_t k = t[j].type;
                if (k == COMPILER_ENTITY || is_tag(k) || k == COMPILER_CONTENT || is_variable(k)) {
                    content = true;
                    break;
                }
            }
            if (t[i].token == 0x30 && attributes) {
                bool forua = false;
                for (int32_t j = i + 1; j < n && t[j].type != COMPILER_ATT_END; j++)
                    if (t[j].type == COMPILER_ATT && t[j].token == 0x56) forua = true;
                if (forua) {
                    skipping = true;
                    lastTagHadContent = false;
                    break;
                }
            }
            if (named_textarea(cg, t[i])) {
                int32_t j = i + 1;
                while (j < n && t[j].type != COMPILER_CLOSE && t[j].type != COMPILER_CONTENT)
                    j++;
                if (j < n && t[j].type == COMPILER_CONTENT) trim_leading(cg, &t[j]);
                for (int32_t k = n - 1; k > i; k--)
                    if (t[k].type == COMPILER_CONTENT) {
                        trim_trailing(cg, t[k]);
                        break;
                    }
            }
            write_name_or_token(cg, t[i], uint8_t((attributes ? 0x80 : 0) | (content ? 0x40 : 0)));
            attributesOpen = attributes;
            lastTagHadContent = content;
            tagsWritten++;
            t[i].type = content ? (attributes ? 6 : 5) : 4;
            break;
        }
        case COMPILER_ATT:
            write_name_or_token(cg, t[i], 0);
            break;
        case COMPILER_ATT_VAL:
            if (t[i].index != -1) {
                CompCGWriteByte(cg, 0x83);
                CompCGWriteMbUint(cg, uint32_t(t[i].index));
            }
            break;
        case COMPILER_CONTENT: {
            int32_t index = t[i].index;
            if (cg->lastEndedWithSpace && starts_with_space(cg, index)) index++;
            if (cg->xml && !strcmp(CompCGString(cg, t[i].index), " ")) {
                bool after = i == 0 || t[i - 1].type == COMPILER_ATT_END || t[i - 1].type == COMPILER_CLOSE;
                bool before = i + 1 < n && (is_tag(t[i + 1].type) || t[i + 1].type == COMPILER_CLOSE);
                if (after && before) break;
            }
            cg->lastEndedWithSpace = ends_with_space(cg, t[i].index);
            CompCGWriteByte(cg, 0x83);
            CompCGWriteMbUint(cg, uint32_t(index));
            break;
        }
        case COMPILER_END:
            CompCGWriteByte(cg, 0x01);
            if (cg->inStyle) *cg->inStyle = false;
            break;
        case COMPILER_CLOSE:
            if (tagsSeen == 0 || lastTagHadContent) CompCGWriteByte(cg, 0x01);
            lastTagHadContent = false;
            break;
        case COMPILER_VAR_ESCAPE:
        case COMPILER_VAR_UNESC:
        case COMPILER_VAR_NOESC:
            cg->lastEndedWithSpace = false;
            CompCGWriteByte(cg, uint8_t(0x80 + (type - COMPILER_VAR_ESCAPE)));
            CompCGWriteMbUint(cg, uint32_t(t[i].index));
            break;
        default:
            break;
        }
    }
    (void)tagsWritten;
    CompStackUnlock(tokens);
    if (result == 0) CompStackClear(tokens);
    return result;
}

int32_t CompCGAssemble(CompCG* cg) {
    int32_t idSize = cg->dpiKind == DPI_NONE ? 1
                     : cg->dpiKind == DPI_STRING ? 1 + CompMbUintSize(cg->dpiValue)
                                                 : CompMbUintSize(cg->dpiValue);
    int32_t h = 1 + idSize + CompMbUintSize(cg->charset) + CompMbUintSize(uint32_t(cg->tablePos));
    int64_t length64 = int64_t(h) + cg->tablePos + cg->bodyPos;
    if (length64 > kCompMaxDocument) {
        CompCGFree(cg);
        return 0;
    }
    int32_t length = int32_t(length64);
    NqMID* out = cg->table;
    if (NqMidGetSize(out) <= length && !NqMidResizeEx(out, length + 1, 2)) {
        CompCGFree(cg);
        return 0;
    }
    uint8_t* p = static_cast<uint8_t*>(NqMidGetPtr(out));
    memmove(p + h, p, size_t(cg->tablePos));
    int32_t at = 0;
    p[at++] = 0x03;
    auto mb = [&](uint32_t v) {
        int32_t n = CompMbUintSize(v);
        for (int32_t i = n - 1; i >= 0; i--) {
            p[at + i] = uint8_t((v & 0x7F) | (i == n - 1 ? 0 : 0x80));
            v >>= 7;
        }
        at += n;
    };
    if (cg->dpiKind == DPI_NONE) {
        p[at++] = 0x01;
    } else if (cg->dpiKind == DPI_STRING) {
        p[at++] = 0x00;
        mb(cg->dpiValue);
    } else {
        mb(cg->dpiValue);
    }
    mb(cg->charset);
    mb(uint32_t(cg->tablePos));
    memcpy(p + h + cg->tablePos, NqMidGetPtr(cg->body), size_t(cg->bodyPos));
    NqMidResizeEx(out, length, kFatal);
    if (out != cg->source) {
        if (!NqMidResizeEx(cg->source, length, 2)) {
            CompCGFree(cg);
            return 0;
        }
        memcpy(NqMidGetPtr(cg->source), NqMidGetPtr(out), size_t(length));
    }
    CompCGFree(cg);
    return length;
}

void CompWriteMessage(NqMID* handle, const char* text) {
    int32_t size = NqMidGetSize(handle);
    if (!handle || size <= 0 || !text) return;
    size_t n = strlen(text);
    if (n > size_t(size - 1)) n = size_t(size - 1);
    char* p = static_cast<char*>(NqMidGetPtr(handle));
    memcpy(p, text, n);
    p[n] = 0;
}
