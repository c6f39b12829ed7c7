# Writes the files of the web page into one C++ source as byte arrays, with
# a table of their names, so that the program serves them without reading a
# file. Run as: cmake -DOUTPUT=web_data.cpp -DFILES="a;b" -P embed.cmake
# (FILES: full paths; each is named in the table by its file name).
cmake_minimum_required(VERSION 3.25)

set(_out "// Written by embed.cmake from the files of src/serve/web: do not edit.\n")
string(APPEND _out "#include \"serve/web_files.h\"\n\nnamespace serve {\n\nnamespace {\n")
set(_table "")
set(_n 0)
foreach(_file IN LISTS FILES)
  get_filename_component(_name ${_file} NAME)
  file(READ ${_file} _hex HEX)
  string(LENGTH "${_hex}" _digits)
  math(EXPR _size "${_digits} / 2")
  # Sixteen bytes to a line.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " _bytes "${_bytes}")
  string(APPEND _out "const unsigned char kFile${_n}[] = {\n    ${_bytes}0};\n")
  string(APPEND _table "    {\"${_name}\", kFile${_n}, ${_size}},\n")
  math(EXPR _n "${_n} + 1")
endforeach()
string(APPEND _out "}  // namespace\n\nconst EmbeddedFile kEmbeddedFiles[] = {\n${_table}};\n")
string(APPEND _out "const std::size_t kEmbeddedFileCount = ${_n};\n\n}  // namespace serve\n")

file(WRITE ${OUTPUT} "${_out}")
