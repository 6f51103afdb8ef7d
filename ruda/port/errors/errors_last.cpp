// The last raised error code of host builds, which have no threads: one word.
#include "ruda/port/errors/errors.h"

u32 err_last_raised_word;

u32 err_last_raised() {
    return err_last_raised_word;
}
