# Writes OUT, a C++ file holding the resource image IN as the NqResImage SYMBOL (constant
# initialised: the suite's static constructors run late).
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" n)
math(EXPR size "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    "
       bytes "${bytes}")
file(WRITE ${OUT} "// Generated from ${IN}.\n"
     "#include \"browser/framework/resource/nq_resources.h\"\n"
     "namespace {\nalignas(4) const unsigned char kBytes[] = {\n    ${bytes}0};\n}\n"
     "extern const NqResImage ${SYMBOL};\n"
     "const NqResImage ${SYMBOL} = {kBytes, ${size}};\n")
