// The suite's allocation operators: while the suite heap runs, blocks come from it at the fatal
// severity (never null); before, from the kernel heap. Delete hands every block back to where
// it came from. Suite classes get them by deriving from NqHeapObject; the program's global
// operators stay the C++ library's, because the suite shares its executable with the simulator
// and the test harness.
#pragma once

#include <cstddef>

void* NqOperatorNew(size_t size);
void NqOperatorDelete(void* p);

class NqHeapObject {
  public:
    static void* operator new(size_t size) { return NqOperatorNew(size); }
    static void* operator new[](size_t size) { return NqOperatorNew(size); }
    static void operator delete(void* p) { NqOperatorDelete(p); }
    static void operator delete[](void* p) { NqOperatorDelete(p); }
};

// Arrays of plain elements from the same operators (NqTArray, parameter lists).
template <typename T> T* NqNewArray(size_t count) {
    T* p = static_cast<T*>(NqOperatorNew(count * sizeof(T)));
    for (size_t i = 0; i < count; i++)
        new (p + i) T();
    return p;
}
template <typename T> void NqDeleteArray(T* p) {
    NqOperatorDelete(p);
}
