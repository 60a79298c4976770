# Checks that no text literal read through a Latin-1 view (QLatin1String,
# QLatin1StringView, QLatin1Char, QString::fromLatin1, the _L1 suffix) holds
# a byte outside ASCII. The sources are UTF-8: such a literal's accented
# letter becomes two other letters, and a comparison with it is never true.
# Run as a script:
#   cmake -DRAIZ=<project folder> -P cmake/VerificarLatin1.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT RAIZ)
  message(FATAL_ERROR "VerificarLatin1: RAIZ must name the project folder")
endif()

set(_pastas foundation document webservices interchange danfe autoridade app invoice tests benchmarks fuzz)
set(_arquivos "${RAIZ}/main.cpp")
foreach(_pasta IN LISTS _pastas)
  file(GLOB_RECURSE _da_pasta "${RAIZ}/${_pasta}/*.h" "${RAIZ}/${_pasta}/*.cpp")
  list(APPEND _arquivos ${_da_pasta})
endforeach()

# A literal opened by one of the views, or closed by the suffix.
set(_visao "(QLatin1String|QLatin1StringView|QLatin1Char|fromLatin1)[ \t]*[({][ \t]*(\"([^\"\\\\]|\\\\.)*\"|'([^'\\\\]|\\\\.)*')")
set(_sufixo "\"([^\"\\\\]|\\\\.)*\"_L1")

set(_erros "")
foreach(_arquivo IN LISTS _arquivos)
  file(STRINGS "${_arquivo}" _linhas ENCODING UTF-8 REGEX "Latin1|_L1")
  file(RELATIVE_PATH _rel "${RAIZ}" "${_arquivo}")
  foreach(_linha IN LISTS _linhas)
    string(REGEX MATCHALL "${_visao}|${_sufixo}" _literais "${_linha}")
    foreach(_literal IN LISTS _literais)
      # Printable ASCII and tab only.
      if(_literal MATCHES "[^ -~\t]")
        string(STRIP "${_linha}" _linha)
        string(APPEND _erros "  ${_rel}: ${_linha}\n")
        break()
      endif()
    endforeach()
  endforeach()
endforeach()

if(_erros)
  message(FATAL_ERROR "Text outside ASCII read through a Latin-1 view (use QStringLiteral or "
                      "QString::fromUtf8):\n${_erros}")
endif()
