// The virtual machine's InternalError for links without the jvm library (kernel tests of the
// service): nothing is raised. It is in the library that every link takes after the others, so
// the real routine wins wherever the virtual machine is linked.
#include "jvm/runtime/exceptions.h"

void vm_throwInternalError(const char*) {}
