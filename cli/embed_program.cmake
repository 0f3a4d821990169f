# Writes OUTPUT, a C++ file defining g_embeddedProgram with the bytes of INPUT (which must be
# exactly LENGTH bytes long) and g_embeddedProgramSha256 with their SHA-256.
#   cmake -DINPUT=packwright.exe -DOUTPUT=embedded_program.cpp -DLENGTH=102400 -P embed_program.cmake
file(SIZE "${INPUT}" size)
if(NOT size EQUAL LENGTH)
    message(FATAL_ERROR "${INPUT} is ${size} bytes, not the program's ${LENGTH}")
endif()
file(READ "${INPUT}" hex HEX)
file(SHA256 "${INPUT}" sha256)
# 32 hexadecimal digits to a line first, then each pair a byte.
string(REPEAT "[0-9a-f]" 32 line_of_digits)
string(REGEX REPLACE "(${line_of_digits})" "\\1\n" lines "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${lines}")
file(WRITE "${OUTPUT}.tmp"
    "// Generated from packwright.exe by cli/embed_program.cmake; do not edit.\n"
    "#include \"cli/embedded_program.h\"\n\n"
    "const char g_embeddedProgramSha256[65] = \"${sha256}\";\n\n"
    "const unsigned char g_embeddedProgram[STUB_LENGTH] = {\n${bytes}};\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
