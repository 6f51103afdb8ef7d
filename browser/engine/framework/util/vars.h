// Variable lists: WML browser variables (and scoped variables of element extensions) in one
// memory handle of entries "name\0value\0" closed by one more NUL; an empty list is a single
// NUL and the null handle counts as empty. Names compare exactly. The whole list is at most
// 4096 bytes: a change that would pass it leaves the list as it was. Setters return the list
// to store in place of the old one (possibly a new handle); they never free the caller's list.
#pragma once

#include <cstdint>

struct NqMID;

constexpr int32_t kVarsMaxSize = 4096;

void VarsClear(NqMID* list);
bool VarsIsEmpty(NqMID* list);
const char* VarsFirst(NqMID* list);                   // the first entry's name, or null
const char* VarsNext(NqMID* list, const char* entry); // the entry after, or null
const char* VarsValueOf(const char* entry);
const char* VarsFind(NqMID* list, const char* name, int32_t nameLength);
const char* VarsFindName(NqMID* list, const char* name);
const char* VarsFindValue(NqMID* list, const char* name);    // null when unset or empty
const char* VarsFindValueAny(NqMID* list, const char* name); // "" for empty, null when unset
NqMID* VarsGetValueMID(NqMID* list, const char* name);
NqMID* VarsGetValueMIDAny(NqMID* list, const char* name);
NqMID* VarsMakeScopedName(const char* name, uint16_t scope);
NqMID* VarsGetScopedValueMID(NqMID* list, const char* name, uint16_t scope);
NqMID* VarsGetScopedValueMIDAny(NqMID* list, const char* name, uint16_t scope);

NqMID* VarsSetValue(NqMID* list, const char* name, int32_t nameLength, const char* value,
                    int32_t valueLength);
NqMID* VarsSetValueStr(NqMID* list, const char* name, const char* value);
NqMID* VarsSetValueMID(NqMID* list, const char* name, NqMID* value);
NqMID* VarsSetScopedValueMID(NqMID* list, const char* name, uint16_t scope, NqMID* value);
NqMID* VarsSetValueInt(NqMID* list, const char* name, int32_t value);
NqMID* VarsRemoveScope(NqMID* list, uint16_t scope); // releases the old list
NqMID* VarsMerge(NqMID* to, NqMID* from);
// Pairs name=value joined by "&"; values are URL-unescaped. The text is not changed.
NqMID* VarsSetFromQuery(NqMID* list, const char* query);
// The ";"-separated parts of a text, each unescaped, one after another with their NULs.
NqMID* StrSplitSemicolons(const char* text);
