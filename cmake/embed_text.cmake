# cmake -DIN=file -DOUT=file.cpp -DNAME=qvclient::kSymbol -P embed_text.cmake
# Writes a C++ source defining `const char* const NAME` with the file's text, as a raw string literal.
file(READ "${IN}" text)
string(FIND "${text}" ")qvembed\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} holds the raw-string delimiter )qvembed\"")
endif()
string(REGEX REPLACE "::[^:]*$" "" ns "${NAME}")
string(REGEX REPLACE "^.*::" "" sym "${NAME}")
file(WRITE "${OUT}.tmp" "// Generated from ${IN}; do not edit.\nnamespace ${ns} {\nextern const char* const ${sym};\nconst char* const ${sym} = R\"qvembed(${text})qvembed\";\n}\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
