# Compiling in batches: a batch is a file of our own that includes a few sources, written
# at configure time beside the build. Each source is included by a path relative to the
# batch, never an absolute one, so that two clones of the tree write the same batches and
# the compiler cache serves one clone from the other (CMake's own unity files name every
# source by its absolute path).

# Writes TEXTO to ARQUIVO only when it differs, so that an unchanged batch is not rebuilt.
function(kt_escreve_se_mudou arquivo texto)
  if(EXISTS "${arquivo}")
    file(READ "${arquivo}" anterior)
    if(anterior STREQUAL texto)
      return()
    endif()
  endif()
  file(WRITE "${arquivo}" "${texto}")
endfunction()

# Writes the batch SAIDA, which includes the sources of the list FONTES in their order.
function(kt_escreve_lote saida fontes)
  get_filename_component(pasta_lote "${saida}" DIRECTORY)
  set(texto "// Generated at configure time: the sources below, compiled as one.\n")
  foreach(fonte IN LISTS ${fontes})
    file(RELATIVE_PATH relativo "${pasta_lote}" "${fonte}")
    string(APPEND texto "#include \"${relativo}\"\n")
  endforeach()
  kt_escreve_se_mudou("${saida}" "${texto}")
endfunction()

# Replaces the sources of the list VAR by batches of at most TAMANHO files each, in the order
# of the list, written under PASTA as NOME_<k>.cpp. The sources stay in the list as files
# that are not compiled on their own, so that editors and globbing still see them.
function(kt_lotes_em_ordem var pasta nome tamanho)
  set(lotes "")
  set(parte "")
  set(k 0)
  foreach(fonte IN LISTS ${var})
    list(APPEND parte "${fonte}")
    list(LENGTH parte n)
    if(n EQUAL tamanho)
      kt_escreve_lote("${pasta}/${nome}_${k}.cpp" parte)
      list(APPEND lotes "${pasta}/${nome}_${k}.cpp")
      set(parte "")
      math(EXPR k "${k} + 1")
    endif()
  endforeach()
  if(parte)
    kt_escreve_lote("${pasta}/${nome}_${k}.cpp" parte)
    list(APPEND lotes "${pasta}/${nome}_${k}.cpp")
  endif()
  kt_marca_fontes_do_lote(${var} "${lotes}")
  set(${var} ${lotes} ${${var}} PARENT_SCOPE)
endfunction()

# Batch k takes the k-th file of each folder: the files of one folder (the writers of one
# family, say) keep file-local helpers of the same names, files of different folders do not.
# A file with a file-level `using namespace` goes after the others of its batch, so that the
# directive reaches as few files as it can.
function(kt_lotes_por_pasta var pasta nome)
  set(maior 0)
  foreach(fonte IN LISTS ${var})
    get_filename_component(dir "${fonte}" DIRECTORY)
    string(MAKE_C_IDENTIFIER "${dir}" chave)
    if(NOT DEFINED proximo_${chave})
      set(proximo_${chave} 0)
    endif()
    set(k ${proximo_${chave}})
    math(EXPR proximo_${chave} "${k} + 1")
    if(k GREATER_EQUAL maior)
      math(EXPR maior "${k} + 1")
    endif()
    file(STRINGS "${fonte}" diretiva REGEX "^using namespace" LIMIT_COUNT 1)
    if(diretiva)
      list(APPEND ultimos_${k} "${fonte}")
    else()
      list(APPEND primeiros_${k} "${fonte}")
    endif()
  endforeach()
  set(lotes "")
  if(maior GREATER 0)
    math(EXPR ultimo "${maior} - 1")
    foreach(k RANGE ${ultimo})
      set(parte ${primeiros_${k}} ${ultimos_${k}})
      kt_escreve_lote("${pasta}/${nome}_${k}.cpp" parte)
      list(APPEND lotes "${pasta}/${nome}_${k}.cpp")
    endforeach()
  endif()
  kt_marca_fontes_do_lote(${var} "${lotes}")
  set(${var} ${lotes} ${${var}} PARENT_SCOPE)
endfunction()

function(kt_marca_fontes_do_lote var lotes)
  set_source_files_properties(${${var}} PROPERTIES HEADER_FILE_ONLY ON)
  # GCC takes an included source for a header, and warns of its types using file-local ones.
  set_source_files_properties(${lotes} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
endfunction()
