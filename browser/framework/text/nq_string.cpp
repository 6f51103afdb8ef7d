// NqString records: sharing, copy-on-write and the changes that build new records.
#include "browser/framework/text/nq_string.h"

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/text/nq_transcoder.h"

namespace {

// The empty record: length 0, count 0 and its terminator.
uint16_t gEmptyStorage[4] = {0, 0, 0, 0};
NqString::Record* const kEmpty = reinterpret_cast<NqString::Record*>(gEmptyStorage);

inline bool is_space(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Frees a record that is being built when an exception passes before it is swapped in.
class RecordGuard : public NqStackCleanup {
  public:
    explicit RecordGuard(NqString::Record* rec) : fRec(rec) {}
    ~RecordGuard() override {
        if (fRec) NqFree(fRec);
    }
    NqString::Record* release() {
        NqString::Record* r = fRec;
        fRec = nullptr;
        return r;
    }

  private:
    NqString::Record* fRec;
};

} // namespace

NqString::Record* NqString::NewRecord(int32_t n) {
    NQ_ASSERT(n > 0 && n <= kNqStringMaxLength);
    if (n > kNqStringMaxLength) NqThrow(kNqExceptionType, kNqErrOutOfMemory);
    Record* rec = static_cast<Record*>(NqMallocEx((n + 5 + 3) & ~3, 4));
    rec->fLength = static_cast<uint16_t>(n);
    rec->fRefs = 1;
    rec->text()[n] = 0;
    return rec;
}

NqString::Record* NqString::Share(Record* rec) {
    if (rec == kEmpty) return rec;
    NQ_ASSERT(rec->fRefs >= 1);
    if (rec->fRefs < kMaxRefCntValue) {
        rec->fRefs++;
        return rec;
    }
    Record* copy = NewRecord(rec->fLength);
    nq_memcpy(copy->text(), rec->text(), rec->fLength);
    return copy;
}

void NqString::Release(Record* rec) {
    if (rec == kEmpty) return;
    NQ_ASSERT(rec->fRefs >= 1);
    if (--rec->fRefs == 0) NqFree(rec);
}

void NqString::adopt(Record* rec) {
    Record* old = fRec;
    fRec = rec;
    Release(old);
}

NqString::NqString() : fRec(kEmpty) {}

NqString::NqString(Length n) : fRec(kEmpty) {
    if (n.fBytes > 0) fRec = NewRecord(n.fBytes);
}

NqString::NqString(const char* text) : fRec(kEmpty) {
    set(text);
}

NqString::NqString(const void* bytes, int32_t n) : fRec(kEmpty) {
    setBytes(bytes, n);
}

NqString::NqString(const NqString& other) : fRec(Share(other.fRec)) {}

NqString& NqString::operator=(const NqString& other) {
    if (fRec != other.fRec) adopt(Share(other.fRec));
    return *this;
}

NqString::~NqString() {
    Release(fRec);
}

void NqString::swap(NqString& other) {
    Record* t = fRec;
    fRec = other.fRec;
    other.fRec = t;
}

int32_t NqString::countChars() const {
    return NqCountUTF8Chars(text(), length());
}

void NqString::setBytes(const void* bytes, int32_t n) {
    if (n <= 0) {
        adopt(kEmpty);
        return;
    }
    if (!NQ_CHECK(bytes)) return;
    if (n == length()) {
        if (nq_memcmp(fRec->text(), bytes, static_cast<size_t>(n)) == 0) return;
        if (fRec->fRefs == 1) {
            nq_memmove(fRec->text(), bytes, static_cast<size_t>(n));
            return;
        }
    }
    Record* rec = NewRecord(n);
    nq_memcpy(rec->text(), bytes, static_cast<size_t>(n));
    adopt(rec);
}

void NqString::set(const char* text) {
    if (!text)
        adopt(kEmpty);
    else
        setBytes(text, static_cast<int32_t>(nq_strlen(text)));
}

void NqString::insert(int32_t position, const void* bytes, int32_t n) {
    if (!bytes || n <= 0) return;
    int32_t len = length();
    if (position < 0) position = 0;
    if (position > len) position = len;
    Record* rec = NewRecord(len + n);
    RecordGuard guard(rec);
    nq_memcpy(rec->text(), fRec->text(), static_cast<size_t>(position));
    nq_memcpy(rec->text() + position, bytes, static_cast<size_t>(n));
    nq_memcpy(rec->text() + position + n, fRec->text() + position,
              static_cast<size_t>(len - position));
    adopt(guard.release());
}

void NqString::insertCString(int32_t position, const char* text) {
    if (text) insert(position, text, static_cast<int32_t>(nq_strlen(text)));
}

void NqString::remove(int32_t position, int32_t n) {
    int32_t len = length();
    if (position < 0 || position >= len || n <= 0) return;
    if (n > len - position) n = len - position;
    if (n == len) {
        adopt(kEmpty);
        return;
    }
    Record* rec = NewRecord(len - n);
    nq_memcpy(rec->text(), fRec->text(), static_cast<size_t>(position));
    nq_memcpy(rec->text() + position, fRec->text() + position + n,
              static_cast<size_t>(len - position - n));
    adopt(rec);
}

char* NqString::getWritableText() {
    if (fRec == kEmpty) {
        // A private zero-length record, so that the caller may write its terminator.
        Record* rec = static_cast<Record*>(NqMallocEx(8, 4));
        rec->fLength = 0;
        rec->fRefs = 1;
        rec->text()[0] = 0;
        fRec = rec;
    } else if (fRec->fRefs > 1) {
        Record* rec = NewRecord(fRec->fLength);
        nq_memcpy(rec->text(), fRec->text(), fRec->fLength);
        adopt(rec);
    }
    return fRec->text();
}

void NqString::setLength(int32_t n) {
    if (n == length()) return;
    adopt(n > 0 ? NewRecord(n) : kEmpty);
}

void NqString::truncate(int32_t n) {
    int32_t len = length();
    if (n == len) return;
    if (n <= 0) {
        adopt(kEmpty);
        return;
    }
    Record* rec = NewRecord(n);
    int32_t keep = n < len ? n : len;
    nq_memcpy(rec->text(), fRec->text(), static_cast<size_t>(keep));
    rec->text()[keep] = 0;
    adopt(rec);
}

NqString NqString::substring(int32_t start, int32_t n) const {
    int32_t len = length();
    if (start < 0) start = 0;
    if (start > len) start = len;
    if (n < 0 || n > len - start) n = len - start;
    if (start == 0 && n == len) return *this;
    return NqString(fRec->text() + start, n);
}

void NqString::setToSubstring(int32_t start, int32_t n) {
    NqString sub = substring(start, n);
    swap(sub);
}

void NqString::trim() {
    int32_t lead = NqStrLeadingSpace(text());
    if (lead == length()) {
        if (lead) adopt(kEmpty);
        return;
    }
    int32_t trail = NqStrTrailingSpace(text(), length());
    if (lead || trail) setToSubstring(lead, length() - lead - trail);
}

namespace {

void map_case(NqString* s, int32_t (*map)(const char*, int32_t, char*)) {
    int32_t len = s->length();
    if (!len) return;
    int32_t n = map(s->text(), len, nullptr);
    NqString out(NqString::Length{n});
    map(s->text(), len, out.getWritableText());
    if (!out.equals(*s)) s->swap(out);
}

} // namespace

void NqString::toUpper() {
    map_case(this, NqUTF8ToUpper);
}
void NqString::toLower() {
    map_case(this, NqUTF8ToLower);
}

void NqString::appendInt(int32_t value) {
    char buf[16];
    appendBytes(buf, static_cast<int32_t>(NqStringFormatInt(value, buf) - buf));
}

void NqString::appendFixed(int32_t value) {
    char buf[24];
    appendBytes(buf, static_cast<int32_t>(NqStringFormatFixed(value, buf) - buf));
}

void NqString::appendAsciiChar(char c) {
    NQ_ASSERT(static_cast<uint8_t>(c) < 0x80);
    appendBytes(&c, 1);
}

void NqString::appendUnichar(NqUnichar cp) {
    char buf[kNqUTF8MaxLength];
    appendBytes(buf, NqUnicharToUTF8(cp, buf));
}

int32_t NqString::appendUTF8Char(const char* p) {
    int32_t n = NqCountUTF8Bytes(p);
    int32_t k = 0;
    while (k < n && (k == 0 || p[k]))
        k++; // never past a terminator
    appendBytes(p, k);
    return k;
}

bool NqString::setFromUCS2(const uint16_t* units, int32_t n) {
    int32_t bytes = NqUCS2ToUTF8(units, n, nullptr);
    NqString out(Length{bytes});
    if (bytes) NqUCS2ToUTF8(units, n, out.getWritableText());
    swap(out);
    return true;
}

bool NqString::setFromCharset(int32_t mib, const void* bytes, int32_t n) {
    if (n <= 0 || !bytes) {
        adopt(kEmpty);
        return true;
    }
    // The exact size comes from a counting pass, never from an estimate.
    int32_t size = NqTextTranscoder::ConvertToUTF8(mib, bytes, n, nullptr);
    if (size < 0 || size > kNqStringMaxLength) {
        adopt(kEmpty);
        return false;
    }
    NqString out(Length{size});
    if (size) NqTextTranscoder::ConvertToUTF8(mib, bytes, n, out.getWritableText());
    swap(out);
    return true;
}

int32_t NqString::indexOf(const char* pattern, int32_t from) const {
    return NqStrFindBytes(text(), length(), pattern, from);
}

int32_t NqString::indexOfUnichar(NqUnichar cp, int32_t from) const {
    char buf[kNqUTF8MaxLength + 1];
    buf[NqUnicharToUTF8(cp, buf)] = 0;
    return indexOf(buf, from);
}

bool NqString::equals(const NqString& other) const {
    return fRec == other.fRec || equalsBytes(other.text(), other.length());
}

bool NqString::equalsCString(const char* s) const {
    if (!s || !*s) return isEmpty();
    return nq_strcmp(text(), s) == 0 && nq_strlen(s) == static_cast<size_t>(length());
}

bool NqString::equalsBytes(const void* bytes, int32_t n) const {
    return n == length() && (n == 0 || nq_memcmp(text(), bytes, static_cast<size_t>(n)) == 0);
}

bool NqString::equalsNoCase(const char* s) const {
    if (!s || !*s) return isEmpty();
    return nq_strcasecmp(text(), s) == 0;
}

bool NqString::equalsNoCaseN(const char* s, int32_t n) const {
    if (!s || !*s) return isEmpty();
    return nq_strncasecmp(text(), s, static_cast<size_t>(n)) == 0;
}

bool NqString::isPrefixOfCString(const char* s) const {
    if (!s || !*s) return isEmpty();
    return nq_strncmp(s, text(), static_cast<size_t>(length())) == 0;
}

bool NqString::startsWith(const char* prefix) const {
    return !prefix || nq_strncmp(text(), prefix, nq_strlen(prefix)) == 0;
}

bool NqString::startsWithNoCase(const char* prefix) const {
    return !prefix || nq_strncasecmp(text(), prefix, nq_strlen(prefix)) == 0;
}

bool NqString::endsWith(const char* suffix) const {
    if (!suffix) return true;
    int32_t n = static_cast<int32_t>(nq_strlen(suffix));
    return n <= length() && nq_memcmp(text() + length() - n, suffix, static_cast<size_t>(n)) == 0;
}

NqString NqString::concat(const char* a, const NqString& b) {
    NqString out(a);
    out.insert(out.length(), b.text(), b.length());
    return out;
}

NqString NqString::concat(const NqString& a, const char* b) {
    NqString out(a);
    out.insertCString(out.length(), b);
    return out;
}

NqString NqString::concat(const NqString& a, const NqString& b) {
    NqString out(a);
    out.insert(out.length(), b.text(), b.length());
    return out;
}

bool NqStrEqual(const char* a, const char* b) {
    if (!a || !b) return a == b;
    return nq_strcmp(a, b) == 0;
}

bool NqStrHasPrefix(const char* s, const char* prefix) {
    if (!prefix) return true;
    if (!s) return false;
    return nq_strncmp(s, prefix, nq_strlen(prefix)) == 0;
}

int32_t NqStrLeadingSpace(const char* s) {
    int32_t n = 0;
    while (is_space(s[n]))
        n++;
    return n;
}

int32_t NqStrTrailingSpace(const char* s, int32_t n) {
    if (n < 0) n = static_cast<int32_t>(nq_strlen(s));
    int32_t count = 0;
    while (count < n && is_space(s[n - 1 - count]))
        count++;
    return count;
}

int32_t NqStrFindBytes(const char* text, int32_t length, const char* pattern, int32_t from) {
    if (!pattern || !*pattern || from < 0 || from >= length) return -1;
    const char* p = pattern;
    for (int32_t i = from; i < length && text[i]; i++) {
        if (text[i] != *p) {
            p = pattern; // back to the first byte, compared with the same text byte
            if (text[i] != *p) continue;
        }
        if (!*++p) return i - static_cast<int32_t>(p - pattern) + 1;
    }
    return -1;
}

NqAutoLowerCase::NqAutoLowerCase(const char*& text, int32_t length, int32_t* outLength) {
    int32_t len = length < 0 ? static_cast<int32_t>(nq_strlen(text)) : length;
    if (outLength) *outLength = len;
    int32_t first = 0;
    while (first < len && !nq_isupper(static_cast<uint8_t>(text[first])))
        first++;
    if (first == len) return;
    char* copy = fInline;
    if (len > 31)
        copy = fHeap = static_cast<char*>(NqMallocEx(len + 1, 4));
    else
        fUsedInline = true;
    nq_memcpy(copy, text, static_cast<size_t>(first));
    for (int32_t i = first; i < len; i++)
        copy[i] = static_cast<char>(nq_tolower((uint8_t)text[i]));
    copy[len] = 0;
    text = copy;
}

NqAutoLowerCase::~NqAutoLowerCase() {
    if (fHeap) NqFree(fHeap);
}
