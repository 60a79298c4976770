# Writes a C++ source that holds a text file's bytes as an array and offers
# them through the function named: the built-in texts (service-address
# table) go into the program this way, whatever characters they hold.
# Called at configure time; the file is a configure dependency, so editing
# it regenerates the source.
function(vizu_embutir_texto arquivo saida funcao)
  file(READ "${arquivo}" _hex HEX)
  string(LENGTH "${_hex}" _n)
  math(EXPR _bytes "${_n} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," _lista "${_hex}")
  string(REGEX REPLACE "(([^,]*,){24})" "\\1\n    " _lista "${_lista}")
  file(WRITE "${saida}.tmp"
"// Generated from ${arquivo} by cmake/EmbutirTexto.cmake; do not edit.
#include <string_view>

namespace vizu {
namespace {
constexpr char kTexto[] = {
    ${_lista}'\\0'};
}  // namespace

std::string_view ${funcao}() { return std::string_view(kTexto, ${_bytes}); }
}  // namespace vizu
")
  file(COPY_FILE "${saida}.tmp" "${saida}" ONLY_IF_DIFFERENT)
  file(REMOVE "${saida}.tmp")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${arquivo}")
  # Each such source names its array kTexto and is one large literal: it is
  # compiled on its own, never in a unity batch.
  set_source_files_properties("${saida}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
