# Turns the text index code tables into one C++ source at build time.
# Each table becomes a raw string literal; the files are plain ASCII (hex, commas, class letters),
# so no escaping is needed and the compiler handles the half-megabyte literals in well under a second.
# Inputs: OUTPUT (the .cpp to write), TABLE_DIR, TABLES ("symbol=file" pairs separated by "|").
set(body "// Generated from ${TABLE_DIR} by embed_code_tables.cmake; do not edit.\n")
string(APPEND body "#include \"mdb/keys/code_table_sources.h\"\n\nnamespace mdb::keys {\n\n")
string(REPLACE "|" ";" TABLES "${TABLES}")
foreach(pair IN LISTS TABLES)
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 symbol)
  list(GET parts 1 file)
  file(READ "${TABLE_DIR}/${file}" content)
  string(FIND "${content}" ")IDX\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} contains the raw-string delimiter")
  endif()
  string(APPEND body "std::string_view ${symbol}() {\n  static constexpr char text[] = R\"IDX(${content})IDX\";\n")
  string(APPEND body "  return std::string_view(text, sizeof(text) - 1);\n}\n\n")
endforeach()
string(APPEND body "}  // namespace mdb::keys\n")
# Write only when changed so an unrelated reconfigure does not force a rebuild.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL body)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${body}")
