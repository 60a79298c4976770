# Configures the project inside a larger build, as a folder of another
# project (add_subdirectory), and checks that it still finds its own files
# there: its data folder, the service-address table it embeds, and the
# folders its test programs are given. Configure only: building it all again
# would take as long as the build that runs this test.
#   cmake -DFONTE=<project folder> -DPASTA=<scratch folder> -DGERADOR=<generator>
#         [-DCOMPILADOR=<C++ compiler>] [-DTELAS=ON|OFF] -P cmake/TestarSubprojeto.cmake
cmake_minimum_required(VERSION 3.25)
foreach(_v FONTE PASTA GERADOR)
  if(NOT ${_v})
    message(FATAL_ERROR "TestarSubprojeto: ${_v} is required")
  endif()
endforeach()
if(NOT DEFINED TELAS)
  set(TELAS ON)
endif()

file(REMOVE_RECURSE "${PASTA}")
file(MAKE_DIRECTORY "${PASTA}/maior")
# The larger project names its own folder as the source and build roots; the
# project's files are elsewhere.
set(_maior [=[
cmake_minimum_required(VERSION 3.25)
project(ProjetoMaior LANGUAGES CXX)
add_subdirectory("@FONTE@" vizu)

set(_fonte "@FONTE@")
set(_binario "${CMAKE_BINARY_DIR}/vizu")
set(_erros "")
get_directory_property(_recursos DIRECTORY "${_fonte}" DEFINITION VIZU_PASTA_RECURSOS)
if(NOT _recursos STREQUAL "${_fonte}/resources")
  string(APPEND _erros "\n  data folder: '${_recursos}', expected '${_fonte}/resources'")
endif()
if(NOT EXISTS "${_binario}/VIZuNFeServicosTexto.cpp")
  string(APPEND _erros "\n  the embedded service table was not written in ${_binario}")
endif()
get_target_property(_def foundation COMPILE_DEFINITIONS)
if(NOT "VIZU_PASTA_RECURSOS=\"${_fonte}/resources\"" IN_LIST _def)
  string(APPEND _erros "\n  foundation is given: ${_def}")
endif()
if(TARGET test_foundation)
  get_target_property(_def test_foundation COMPILE_DEFINITIONS)
  foreach(_esperada "VIZU_TEST_SOURCE_DIR=\"${_fonte}\"" "VIZU_TEST_PKI_DIR_PADRAO=\"${_binario}/test-pki\"")
    if(NOT _esperada IN_LIST _def)
      string(APPEND _erros "\n  test_foundation lacks ${_esperada}: ${_def}")
    endif()
  endforeach()
else()
  string(APPEND _erros "\n  no test program was defined")
endif()
if(_erros)
  message(FATAL_ERROR "The project inside another build:${_erros}")
endif()
]=])
string(CONFIGURE "${_maior}" _maior @ONLY)
file(WRITE "${PASTA}/maior/CMakeLists.txt" "${_maior}")

set(_opcoes -G "${GERADOR}" -DVIZU_TELAS=${TELAS} -DCMAKE_BUILD_TYPE=Debug)
if(COMPILADOR)
  list(APPEND _opcoes -DCMAKE_CXX_COMPILER=${COMPILADOR})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S "${PASTA}/maior" -B "${PASTA}/build" ${_opcoes}
                RESULT_VARIABLE _r OUTPUT_VARIABLE _saida ERROR_VARIABLE _saida)
if(NOT _r EQUAL 0)
  message(FATAL_ERROR "configuring the project inside another build failed (${_r}):\n${_saida}")
endif()
file(REMOVE_RECURSE "${PASTA}")
