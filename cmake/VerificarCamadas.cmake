# Checks that every library includes only headers of its own folder and of
# the libraries below it, and that the libraries below the screens stay free
# of Qt. Run as a script:
#   cmake -DRAIZ=<project folder> -P cmake/VerificarCamadas.cmake
# It is run when the build is configured and again as a test, so an include
# that points upwards fails both.

cmake_minimum_required(VERSION 3.25)

# What each library may include, besides its own folder.
set(_abaixo_foundation "")
set(_abaixo_document foundation)
set(_abaixo_webservices document foundation)
set(_abaixo_interchange webservices document foundation)
set(_abaixo_danfe webservices document foundation)
set(_abaixo_autoridade webservices document foundation)
set(_abaixo_app danfe interchange webservices document foundation)
set(_abaixo_invoice app danfe interchange webservices document foundation)
set(_bibliotecas foundation document webservices interchange danfe autoridade app invoice)
set(_sem_qt foundation document webservices interchange autoridade)

if(NOT RAIZ)
  message(FATAL_ERROR "VerificarCamadas: RAIZ must name the project folder")
endif()

set(_erros "")
foreach(_lib IN LISTS _bibliotecas)
  file(GLOB_RECURSE _arquivos "${RAIZ}/${_lib}/*.h" "${RAIZ}/${_lib}/*.cpp")
  set(_permitidas ${_lib} ${_abaixo_${_lib}})
  foreach(_arquivo IN LISTS _arquivos)
    file(STRINGS "${_arquivo}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    file(RELATIVE_PATH _rel "${RAIZ}" "${_arquivo}")
    foreach(_linha IN LISTS _includes)
      if(_linha MATCHES "#[ \t]*include[ \t]*\"([a-z_]+)/")
        set(_alvo "${CMAKE_MATCH_1}")
        if(_alvo IN_LIST _bibliotecas AND NOT _alvo IN_LIST _permitidas)
          string(APPEND _erros "  ${_rel}: ${_lib} includes ${_alvo}, a library above it:${_linha}\n")
        endif()
      elseif(_lib IN_LIST _sem_qt AND _linha MATCHES "#[ \t]*include[ \t]*<Q")
        string(APPEND _erros "  ${_rel}: ${_lib} must stay free of Qt:${_linha}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(_erros)
  message(FATAL_ERROR "Includes against the layering (foundation <- document <- webservices <- "
                      "interchange/danfe/autoridade <- app <- invoice):\n${_erros}")
endif()
