# Turns one file into a C++ source holding its bytes, so assets ship inside the
# executable. Two ways to use it:
#
#   talvo_embed_file(<target> <input> <symbol>)   (after include(EmbedFile))
#     adds a build step that regenerates the source whenever <input> changes and
#     compiles it into <target>. The source defines
#       extern const unsigned char <symbol>[];  extern const std::size_t <symbol>_size;
#     inside namespace talvo::embedded.
#
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<name> -P EmbedFile.cmake
#     the script mode that build step runs.

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT INPUT OR NOT OUTPUT OR NOT SYMBOL)
    message(FATAL_ERROR "EmbedFile.cmake needs INPUT, OUTPUT and SYMBOL")
  endif()
  file(READ "${INPUT}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  # Sixteen bytes per line keeps the generated file readable and diffable.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line_pattern)
  string(REGEX REPLACE "(${line_pattern})" "\\1\n" bytes "${bytes}")
  get_filename_component(name "${INPUT}" NAME)
  file(WRITE "${OUTPUT}.tmp"
    "// Generated from ${name} by cmake/EmbedFile.cmake; do not edit.\n"
    "#include <cstddef>\n\n"
    "namespace talvo::embedded {\n"
    "extern const unsigned char ${SYMBOL}[];\n"
    "extern const std::size_t ${SYMBOL}_size;\n"
    "alignas(16) const unsigned char ${SYMBOL}[] = {\n${bytes}\n};\n"
    "const std::size_t ${SYMBOL}_size = ${size};\n"
    "}  // namespace talvo::embedded\n")
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
  return()
endif()

set(TALVO_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(talvo_embed_file target input symbol)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol} -P ${TALVO_EMBED_SCRIPT}
    DEPENDS ${input} ${TALVO_EMBED_SCRIPT}
    COMMENT "Embedding ${input}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
