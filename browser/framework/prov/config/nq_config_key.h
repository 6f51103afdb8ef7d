// The key syntax of the configuration space (nq_config.h), checked before any store sees a key,
// and the component walk that the stores of this folder share.
#pragma once

#include <cstdint>

// Whether the key keeps the syntax: a namespace (no '.'), ':', then components separated by
// '.', an index (decimal digits) behind "..", never first; at most kNqConfigKeyMax bytes. With
// listing, the bare namespace with or without its ':' passes too.
bool NqConfigKeyValid(const char* key, bool listing);

// The component of a store-relative key that starts at p (an index component, written after a
// doubled '.', keeps one leading '.'): its length; *next points behind the one separator ('.' or
// ':') that ends it, or at the end of the key.
int32_t NqConfigKeyComponent(const char* p, const char** next);
