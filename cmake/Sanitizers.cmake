# TOLVERN_SANITIZE: every target under AddressSanitizer and
# UndefinedBehaviorSanitizer (a second build directory; `make test` runs the
# suite there too). TOLVERN_FUZZ (clang): coverage for libFuzzer as well, and
# the fuzz targets in fuzz/.
option(TOLVERN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TOLVERN_FUZZ "Build the libFuzzer targets (clang)" OFF)

if(TOLVERN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(TOLVERN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TOLVERN_FUZZ needs clang (libFuzzer)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
