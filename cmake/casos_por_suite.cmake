# Read by CTest (through TEST_INCLUDE_FILES) each time it runs: lists the cases of a test
# program and adds one CTest entry per suite, "<program>.<Suite>", which runs that suite's
# cases in one process. Set by the including file: KT_PROGRAMA (the program), KT_PREFIXO,
# KT_AMBIENTE (a list of NAME=value), KT_TEMPO_LIMITE.
#
# A suite whose every case that ran was skipped (the real bank files absent, say) is reported
# as skipped: the program then exits with KT_CODIGO_PULADOS, the entry's skip code. A suite
# with a case that passed or failed is reported so. No skip expression is set: CTest
# would report a suite that prints a skipped case as skipped even when another of its cases
# failed. A skipped case is named in the output.
set(kt_codigo_pulados 77)
if(NOT EXISTS "${KT_PROGRAMA}")
  add_test("${KT_PREFIXO}NAO_CONSTRUIDO" "${KT_PROGRAMA}")
  return()
endif()
execute_process(
  COMMAND /usr/bin/env ${KT_AMBIENTE} "${KT_PROGRAMA}" --gtest_list_tests
  OUTPUT_VARIABLE kt_lista
  ERROR_VARIABLE kt_erros
  RESULT_VARIABLE kt_codigo
  TIMEOUT 120)
if(NOT kt_codigo EQUAL 0)
  message(FATAL_ERROR "Listing the cases of ${KT_PROGRAMA} failed (${kt_codigo}):\n${kt_lista}${kt_erros}")
endif()
string(REPLACE "\n" ";" kt_linhas "${kt_lista}")
foreach(kt_linha IN LISTS kt_linhas)
  # A suite's line starts in the first column ("Suite." or "Prefix/Suite.  # TypeParam = ...").
  if(kt_linha MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.")
    set(kt_suite "${CMAKE_MATCH_1}")
    set(kt_nome "${KT_PREFIXO}${kt_suite}")
    add_test("${kt_nome}" /usr/bin/env ${KT_AMBIENTE} "KT_CODIGO_PULADOS=${kt_codigo_pulados}" "${KT_PROGRAMA}"
      "--gtest_filter=${kt_suite}.*" --gtest_color=no)
    set_tests_properties("${kt_nome}" PROPERTIES TIMEOUT ${KT_TEMPO_LIMITE} SKIP_RETURN_CODE ${kt_codigo_pulados})
    if(kt_suite MATCHES "(^|/)DISABLED_")
      set_tests_properties("${kt_nome}" PROPERTIES DISABLED TRUE)
    endif()
  endif()
endforeach()
