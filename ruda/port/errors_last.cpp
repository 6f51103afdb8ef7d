// The last raised error code, kept in one word until threads keep their own.
#include "ruda/port/errors.h"

u32 err_last_raised_word;

u32 err_last_raised() {
    return err_last_raised_word;
}
