// libjpeg's message text for the codecs' own error managers, formatted without the C library
// (libjpeg's standard manager prints on the host's stderr); without a message table, its code.
// Include after jpeglib.h.
#pragma once

#include <cstring>

#include "ruda/port/print/print.h"

inline void jpeg_message_text(j_common_ptr c, char* buffer) {
    jpeg_error_mgr* e = c->err;
    const char* format = e->msg_code > 0 && e->msg_code <= e->last_jpeg_message
                             ? e->jpeg_message_table[e->msg_code]
                             : nullptr;
    if (!format) {
        ksnprintf(buffer, JMSG_LENGTH_MAX, "libjpeg message %d", e->msg_code);
        return;
    }
    if (strstr(format, "%s"))
        ksnprintf(buffer, JMSG_LENGTH_MAX, format, e->msg_parm.s);
    else
        ksnprintf(buffer, JMSG_LENGTH_MAX, format, e->msg_parm.i[0], e->msg_parm.i[1],
                  e->msg_parm.i[2], e->msg_parm.i[3], e->msg_parm.i[4], e->msg_parm.i[5],
                  e->msg_parm.i[6], e->msg_parm.i[7]);
}
