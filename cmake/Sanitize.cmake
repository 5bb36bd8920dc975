# TC_SANITIZE builds everything (tests, their child programs, the simulated
# telephone and the program) with gcc's address and undefined-behaviour
# sanitizers, for the second run of scripts/test. Use a build folder of its
# own: the flags reach every object.
option(TC_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(TC_SANITIZE)
  if(TC_FUZZ)
    message(FATAL_ERROR "TC_SANITIZE and TC_FUZZ each bring their own sanitizers: choose one")
  endif()
  add_compile_options(-fsanitize=address,undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
