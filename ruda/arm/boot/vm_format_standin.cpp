// The virtual machine's kernel init routine (the %S verb) while the jvm library is not linked:
// nothing to install. It is a library of its own that every link takes after the others, and
// the jvm library names the real routine as undefined for every link it is in, so the real one
// always wins where it exists.
#include "jvm/vm_entry.h"

void vm_format_install() {}
