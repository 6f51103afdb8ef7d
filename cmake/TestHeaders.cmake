# Precompiled GoogleTest and GoogleMock headers for the test programs.
#
# The two headers are about half the compile time of a test file. GCC takes a precompiled header
# only when it was made with the options of the file that uses it, so the tests are grouped by
# their compile options and each group shares one precompiled header, made once by a small
# target of its own (handset_pch_N) with those options and the test files' -O1. Only the test
# files (tests/*.cpp) take it; system files that a test compiles itself keep their plain form.
# CMake adds -Winvalid-pch, so under -Werror a header that does not fit fails the build instead
# of being quietly compiled again.
#
# With the headers precompiled, GCC 12 inlines libstdc++'s string code differently and reports
# -Warray-bounds on `std::string(PATH) + "/file"` (the known false positive of its memcpy range
# check in basic_string's move), in a number of test files that compile clean without. In the test
# files that warning stays a warning; everywhere else, and for every other warning, -Werror holds.
#
# ccache caches such compiles only when told that the header's macros and time macros are the
# precompiled ones (pch_defines, time_macros) and, for its preprocessor mode, with
# -fpch-preprocess; the test targets run ccache with those settings.

function(_handset_test_launcher t)
  if(CCACHE_PROGRAM)
    set_target_properties(${t} PROPERTIES CXX_COMPILER_LAUNCHER
        "env;CCACHE_SLOPPINESS=pch_defines,time_macros;${CCACHE_PROGRAM}")
  endif()
  target_compile_options(${t} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
endfunction()

# handset_test_headers(): called once, after every directory has defined its tests.
function(handset_test_headers)
  get_property(tests GLOBAL PROPERTY HANDSET_TEST_TARGETS)
  set(kinds 0)
  foreach(t IN LISTS tests)
    get_target_property(options ${t} COMPILE_OPTIONS)
    string(MD5 key "${options}")
    if(NOT DEFINED _pch_${key})
      math(EXPR kinds "${kinds} + 1")
      set(owner handset_pch_${kinds})
      set(_pch_${key} ${owner})
      set(source ${CMAKE_BINARY_DIR}/test-headers/${owner}.cpp)
      file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled test headers of ${owner}.\n")
      add_library(${owner} OBJECT ${source})
      # The options of the tests of this kind, then those of their own files (tests/*.cpp).
      set_target_properties(${owner} PROPERTIES COMPILE_OPTIONS "${options}")
      target_compile_options(${owner} PRIVATE -O1 -falign-functions)
      target_include_directories(${owner} PRIVATE ${CMAKE_SOURCE_DIR})
      target_link_libraries(${owner} PRIVATE gtest gmock)
      target_precompile_headers(${owner} PRIVATE
          "$<$<COMPILE_LANGUAGE:CXX>:<gtest/gtest.h>>" "$<$<COMPILE_LANGUAGE:CXX>:<gmock/gmock.h>>")
      _handset_test_launcher(${owner})
    endif()
    target_precompile_headers(${t} REUSE_FROM ${_pch_${key}})
    _handset_test_launcher(${t})
    get_target_property(dir ${t} SOURCE_DIR)
    get_target_property(sources ${t} SOURCES)
    foreach(f IN LISTS sources)
      if(f MATCHES "^\\$<")
        continue()
      endif()
      get_filename_component(abs ${f} ABSOLUTE BASE_DIR ${dir})
      if(abs MATCHES "^${CMAKE_SOURCE_DIR}/tests/.*\\.cpp$")
        get_property(file_options SOURCE ${abs} TARGET_DIRECTORY ${t} PROPERTY COMPILE_OPTIONS)
        if(NOT "-Wno-error=array-bounds" IN_LIST file_options)
          set_property(SOURCE ${abs} TARGET_DIRECTORY ${t} APPEND PROPERTY COMPILE_OPTIONS
              -Wno-error=array-bounds)
        endif()
      else()
        set_source_files_properties(${abs} TARGET_DIRECTORY ${t}
            PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  endforeach()
endfunction()
