# Writes a C++ source that holds the bytes of a text file as a string, so that a script the
# driver ships (its unpack helper) is part of the program rather than a file beside it.
#   cmake -DINPUT=file -DOUTPUT=file.cpp -DNAME=Symbol -P EmbedText.cmake
# The source defines `extern const char NAME[]` (NUL-terminated) and `extern const unsigned long NAME_size`.
file(READ "${INPUT}" content HEX)
string(LENGTH "${content}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${content}")
string(REGEX REPLACE "(([^,]*,){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Made by the build from ${INPUT}; do not edit.\n"
  "extern const char ${NAME}[];\n"
  "extern const unsigned long ${NAME}_size;\n"
  "const char ${NAME}[] = {\n${bytes}'\\0'};\n"
  "const unsigned long ${NAME}_size = ${size};\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
