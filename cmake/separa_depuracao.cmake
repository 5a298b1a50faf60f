# Run at install time, after the library was installed: the installed copy is stripped and
# its debug information goes into a file of its own where Debian's packages keep it,
# lib/debug/.build-id/<first two digits of the build id>/<the other digits>.debug, named by
# a debug link in the library (gdb finds it there with debug-file-directory set to the
# prefix's lib/debug; with the prefix /usr that is gdb's own). A build without debug
# information is only stripped.
#
# KT_ORIGEM: the library as built (with its debug information, also when `cmake --install
# --strip` has stripped the installed copy already); KT_INSTALADA: the installed copy;
# KT_OBJCOPY, KT_READELF, KT_STRIP: the binary tools of the build.

execute_process(COMMAND "${KT_READELF}" -n "${KT_ORIGEM}" OUTPUT_VARIABLE notas COMMAND_ERROR_IS_FATAL ANY)
if(NOT notas MATCHES "Build ID: ([0-9a-f]+)")
  message(FATAL_ERROR "${KT_ORIGEM} has no build id")
endif()
set(id "${CMAKE_MATCH_1}")
string(SUBSTRING "${id}" 0 2 pasta)
string(SUBSTRING "${id}" 2 -1 nome)
get_filename_component(lib "${KT_INSTALADA}" DIRECTORY)
set(depuracao "${lib}/debug/.build-id/${pasta}/${nome}.debug")

# As Debian's dh_strip strips a shared library; a debug link of an earlier install goes too.
set(tira "${KT_STRIP}" --remove-section=.comment --remove-section=.note --remove-section=.gnu_debuglink --strip-unneeded
         "${KT_INSTALADA}")
execute_process(COMMAND "${KT_READELF}" -S -W "${KT_ORIGEM}" OUTPUT_VARIABLE secoes COMMAND_ERROR_IS_FATAL ANY)
if(NOT secoes MATCHES "[ ]\\.debug_info[ ]")
  # A build without debug information (Release) has none to keep.
  message(STATUS "Stripping: ${KT_INSTALADA}")
  execute_process(COMMAND ${tira} COMMAND_ERROR_IS_FATAL ANY)
  return()
endif()
message(STATUS "Installing: ${depuracao}")
file(MAKE_DIRECTORY "${lib}/debug/.build-id/${pasta}")
file(REMOVE "${depuracao}")
execute_process(COMMAND "${KT_OBJCOPY}" --only-keep-debug --compress-debug-sections "${KT_ORIGEM}" "${depuracao}"
                COMMAND_ERROR_IS_FATAL ANY)
file(CHMOD "${depuracao}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${depuracao}")
message(STATUS "Stripping: ${KT_INSTALADA}")
execute_process(COMMAND ${tira} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${KT_OBJCOPY}" "--add-gnu-debuglink=${depuracao}" "${KT_INSTALADA}" COMMAND_ERROR_IS_FATAL ANY)
