// The suite's own C library: memory and string functions with stated preconditions, ASCII
// classes, number conversion, table search, list matching, task names, colour parsing and the
// script library's random generator. Bytes compare as unsigned values.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int32_t { NQ_ITOA_MAX_LENGTH = 12 };

void* nq_memcpy(void* dst, const void* src, size_t n);
void* nq_memmove(void* dst, const void* src, size_t n);
void* nq_memset(void* dst, int32_t c, size_t n);
int32_t nq_memcmp(const void* a, const void* b, size_t n);
void* nq_memchr(const void* p, int32_t c, size_t n);
size_t nq_strlen(const char* s);
size_t nq_strnlen(const char* s, size_t max);
char* nq_strcpy(char* dst, const char* src);
char* nq_strcat(char* dst, const char* src);
char* nq_strncat(char* dst, const char* src, size_t n);
int32_t nq_strcmp(const char* a, const char* b);
int32_t nq_strncmp(const char* a, const char* b, size_t n);
int32_t nq_strcasecmp(const char* a, const char* b);
int32_t nq_strncasecmp(const char* a, const char* b, size_t n);
char* nq_strchr(const char* s, int32_t c);
char* nq_strrchr(const char* s, int32_t c);
char* nq_strstr(const char* s, const char* sub);
char* nq_strpbrk(const char* s, const char* set);
char* nq_strsep(char** cursor, const char* delimiters);
char* nq_strsep_nonempty(char** cursor, const char* delimiters);
bool nq_strnlen_terminated(const char* s, size_t n, size_t* count);
void nq_abort();

inline bool nq_isdigit(int32_t c) {
    return c >= '0' && c <= '9';
}
inline bool nq_isupper(int32_t c) {
    return c >= 'A' && c <= 'Z';
}
inline bool nq_islower(int32_t c) {
    return c >= 'a' && c <= 'z';
}
inline bool nq_isalpha(int32_t c) {
    return nq_isupper(c) || nq_islower(c);
}
inline bool nq_isalnum(int32_t c) {
    return nq_isalpha(c) || nq_isdigit(c);
}
inline bool nq_isxdigit(int32_t c) {
    return nq_isdigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline bool nq_isascii(int32_t c) {
    return c >= 0 && c < 0x80;
}
inline bool nq_is_printable(int32_t c) {
    return c >= 32 && c <= 126;
}
inline bool nq_isspace(int32_t c) {
    return c == ' ' || (c >= 9 && c <= 13);
}
inline int32_t nq_tolower(int32_t c) {
    return nq_isupper(c) ? c + 32 : c;
}
inline int32_t nq_toupper(int32_t c) {
    return nq_islower(c) ? c - 32 : c;
}
int32_t nq_xdigit_value(int32_t c); // 0-15, or -1
char nq_hex_digit(int32_t value);   // 0-15 -> '0'-'9', 'A'-'F'

int32_t nq_utoa(uint32_t value, char* buffer); // buffer may be null: only the length
int32_t nq_itoa(int32_t value, char* buffer);
int32_t nq_strtol(const char* s, char** end, int32_t base);
uint32_t nq_strtoul(const char* s, char** end, int32_t base);
int32_t nq_atol(const char* s);
uint32_t nq_atoul(const char* s);
int32_t nq_atoi(const char* s);

// Transforms a search key; may return key itself or a text in scratch (16 bytes) or a heap
// block, which it reports through heap_block for the search to free.
using NqStrFindKeyProc = const char* (*)(const char* key, int32_t length, char* scratch,
                                         char** heap_block);
const char* nq_str_find_lower_key(const char* key, int32_t length, char* scratch,
                                  char** heap_block);
// Binary search over count records of stride bytes whose first word points to a sorted name:
// the index, or ~insertion point. length -1: the key is NUL-terminated.
int32_t nq_str_find(const void* table, int32_t count, int32_t stride, const char* key,
                    int32_t length, NqStrFindKeyProc transform);
int32_t nq_list_index(const char* value, int32_t length, const char* list, char separator);
int32_t nq_list_index_cstr(const char* value, const char* list, char separator);
uint32_t nq_list_bits(const char* values, const char* names, char separator, char negation,
                      uint32_t defaults);
const char* nq_task_name(int32_t index);
bool nq_task_find(const char* name, int32_t* index);

bool nq_color_name_find(const char* text, int32_t length, uint32_t* value);
bool nq_color_find(const char* text, uint32_t* value);

void nq_srand(uint32_t seed);
uint32_t nq_rand();
uint32_t nq_rand_state(); // the generator's state word, for checks
