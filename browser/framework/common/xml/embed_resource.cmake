# Writes OUT, a C++ file holding the bytes of IN as SYMBOL, their size and content type TYPE.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" n)
math(EXPR size "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    "
       bytes "${bytes}")
file(WRITE ${OUT} "// Generated from ${IN}.\n#include <cstdint>\n"
     "extern const unsigned char ${SYMBOL}[] = {\n    ${bytes}0};\n"
     "extern const int32_t ${SYMBOL}Size = ${size};\n"
     "extern const char ${SYMBOL}Type[] = \"${TYPE}\";\n")
