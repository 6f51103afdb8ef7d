// The kernel heap. Each call returns memory or an ErrorCode in its place.
#pragma once

#include "ruda/port/errors.h"

void* emalloc(u32 n);
void* emallocz(u32 n);
void* emalloc_nogc(u32 n);
void* emallocz_nogc(u32 n);
void* emalloc_fromgc(u32 n);
void efree_fromgc(void* p);
void efree(void* p);
void* erealloc(void* p, u32 n);
void heap_init();
