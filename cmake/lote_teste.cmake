# Writes one batch of test files as one compilation unit (cmake -P, at build time):
#   SAIDA  the unit to write;  LOTE  its name;  FONTES  the test files, separated by "|".
# Every header a file includes comes first, once; then each file is included inside a
# namespace of its own, so that the helpers each file keeps in its anonymous namespace
# (many files have a Dia(), a Leitor, a Linha) stay apart, and each file's macros are
# undefined after it. A header is read once, at the top, outside every namespace.
# Files are named by paths relative to the batch, so that every clone of the tree writes
# the same batch (and the compiler cache serves one clone from another).
string(REPLACE "|" ";" FONTES "${FONTES}")
get_filename_component(pasta_lote "${SAIDA}" DIRECTORY)
set(cabecalhos "")
set(corpo "")
set(n 0)
foreach(fonte IN LISTS FONTES)
  get_filename_component(pasta "${fonte}" DIRECTORY)
  file(STRINGS "${fonte}" diretivas REGEX "^[ \t]*#[ \t]*(include|define)[ \t]")
  set(macros "")
  foreach(linha IN LISTS diretivas)
    if(linha MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      if(EXISTS "${pasta}/${CMAKE_MATCH_1}")
        file(RELATIVE_PATH relativo "${pasta_lote}" "${pasta}/${CMAKE_MATCH_1}")
        list(APPEND cabecalhos "#include \"${relativo}\"")
      else()
        list(APPEND cabecalhos "#include \"${CMAKE_MATCH_1}\"")
      endif()
    elseif(linha MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
      list(APPEND cabecalhos "#include <${CMAKE_MATCH_1}>")
    elseif(linha MATCHES "^[ \t]*#[ \t]*define[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND macros "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  file(RELATIVE_PATH relativo "${pasta_lote}" "${fonte}")
  string(APPEND corpo "namespace kt_lote_${LOTE}_${n} {\n#include \"${relativo}\"\n}\n")
  foreach(macro IN LISTS macros)
    string(APPEND corpo "#undef ${macro}\n")
  endforeach()
  math(EXPR n "${n} + 1")
endforeach()
list(REMOVE_DUPLICATES cabecalhos)
list(JOIN cabecalhos "\n" cabecalhos)
set(texto "// Generated from the test files below: do not edit.\n${cabecalhos}\n\n${corpo}")
include("${CMAKE_CURRENT_LIST_DIR}/lotes.cmake")
kt_escreve_se_mudou("${SAIDA}" "${texto}")
