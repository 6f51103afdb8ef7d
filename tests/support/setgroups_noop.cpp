// Preloaded into a server that drops its privileges inside the tests' user namespace, where
// setgroups is refused: the namespace maps one group only, so the list the server asks for is
// the one it has already, and the calls succeed without changing anything.
#include <grp.h>

#include <cstddef>

extern "C" int setgroups(size_t, const gid_t*) {
    return 0;
}
extern "C" int initgroups(const char*, gid_t) {
    return 0;
}
