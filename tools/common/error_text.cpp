// The kernel error table's text beside an error code, for the image tools' messages.
#include <cstdio>

#include "ruda/port/errors/errors.h"
#include "tools/common/host_files.h"

namespace hostfiles {

std::string error_text(uint32_t code) {
    char b[24];
    snprintf(b, sizeof b, "error 0x%08x", code);
    const ErrorRow* row = error_row(code);
    if (!row) return b;
    std::string text = row->text;
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return std::string(b) + " (" + text + ")";
}

} // namespace hostfiles
