# The compiler cache, set up so that it hits: a second clone of the tree on the same machine,
# a build folder made anew or CI after a session compile nothing that is already cached.
# - Paths under the source tree are hashed relative to the build folder (CCACHE_BASEDIR), and
#   the debug information names the tree as "." (-fdebug-prefix-map), so that the clone's
#   own folder is in no hash and in no cached object.
# - Nothing else in a command line names the tree: the tests' paths are compiled into one
#   file of their own (tests/support/caminhos.cpp), the batches include their sources by
#   relative paths (cmake/lotes.cmake), and Qt Test's folders are not passed to every file.
# - Precompiled headers, used only when the sources are not compiled in batches, are cached
#   with the sloppiness and the flag they need.
if(NOT KT_CCACHE)
  return()
endif()
find_program(KT_CCACHE_PROGRAMA ccache)
if(NOT KT_CCACHE_PROGRAMA)
  return()
endif()
set(kt_ccache_lancador ${CMAKE_COMMAND} -E env
  CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
  CCACHE_SLOPPINESS=pch_defines,time_macros
  ${KT_CCACHE_PROGRAMA})
set(CMAKE_C_COMPILER_LAUNCHER ${kt_ccache_lancador})
set(CMAKE_CXX_COMPILER_LAUNCHER ${kt_ccache_lancador})
add_compile_options(-fdebug-prefix-map=${CMAKE_SOURCE_DIR}=.)
if(NOT KT_EM_LOTES)
  add_compile_options(-fpch-preprocess)
endif()
