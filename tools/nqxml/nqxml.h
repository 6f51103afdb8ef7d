// nqxml's shared pieces: the escaped printing of texts and the compiled form's writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "browser/framework/common/xml/nq_rodom.h"

// Prints bytes with "\n", "\r" and "\\" escaped.
void nqxml_print_escaped(FILE* out, const char* text, size_t length);
// The compiled form of a DOM: records with string references, the strings, "litl" and the base.
std::string nqxml_compile(const NqRODom& dom);
