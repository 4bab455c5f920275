# Writes a C++ source that holds a file's bytes:
#   cmake -DINPUT=file -DOUTPUT=source.cpp -DSYMBOL=name [-DNAMESPACE=ns] -P EmbedFile.cmake
# defines ns::<name>[] and ns::<name>Size (ns is hvb unless given).
if(NOT NAMESPACE)
  set(NAMESPACE hvb)
endif()
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}"
     "// Made by EmbedFile.cmake from ${INPUT}.\n#include <cstddef>\nnamespace ${NAMESPACE} {\n"
     "extern const unsigned char ${SYMBOL}[] = {\n${bytes}\n};\n"
     "extern const std::size_t ${SYMBOL}Size = ${size};\n}  // namespace ${NAMESPACE}\n")
