// Basic types of the kernel and the conversion between 32-bit words and pointers.
//
// The system's data structures are made of 32-bit words, and words hold addresses. Every address
// that the system stores in a word lies below 4 GB; word_ptr and ptr_word (ruda/arm/cpu.h, the
// processor's address width) are the only places where a word becomes a pointer or a pointer a
// word.
#pragma once

#include "ruda/arm/cpu.h"
#include "ruda/port/int_types.h"
