# TC_FUZZ builds everything with the address and undefined-behaviour
# sanitizers and the fuzzer's coverage, so the fuzz programs see the real
# code instrumented. It needs clang; the plain build and CI never use it.
option(TC_FUZZ "Build the libFuzzer programs in fuzz/ (needs clang)" OFF)
if(TC_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TC_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
