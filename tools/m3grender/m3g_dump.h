// One line per loaded object: its position among the loaded objects, its class and its fields;
// references are written as the position of the object referred to (-1 for none).
#pragma once

#include <cstdio>

#include "kits/m3g/m3g_engine.h"

void m3g_dumpObject(FILE* out, const M3gLoader* loader, const M3gObject* object);
