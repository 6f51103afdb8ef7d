# Build conventions of the handset system.
#
#  handset_library(NAME [DEPS ...]) and handset_sources(NAME [HOST] files...)
#      System code, linked into the images and into tests (see below).
#  handset_image(NAME SOURCES ... DEPS ...)
#      A non-PIE executable linked at 0x10400000 that runs on the simulated handset.
#  handset_test(NAME SOURCES ... DEPS ... [HOST] [LABELS ...])
#      A GoogleTest executable registered with CTest. Without HOST it is linked like an image and
#      runs kernels on the simulated processor; with HOST it is an ordinary AddressSanitizer build.
#      Its own files under tests/ are compiled at -O1; the system code it links keeps its flags.
#      Its main (tests/support/gtest_main.cpp) ends with status 77 when a test skipped
#      (GTEST_SKIP) and none failed, which CTest reports as skipped.
#  handset_test_objects(NAME SOURCES ... DEPS ... [HOST])
#      Helpers that several tests share, compiled once with the flags of handset_test (HOST or
#      not) into an object library that the tests name in their DEPS. HOST flags are also those
#      of handset_tool, so host tools share such objects too.
#  handset_tool(NAME SOURCES ... DEPS ...)
#      A host tool in build/bin.
#  handset_bench(NAME SOURCES ... DEPS ...)
#      A Google Benchmark executable in build/bin (linked like an image), part of the target
#      `benchmarks`; CTest runs it once in its short mode (handset_bench_test).

# The images link their dependencies statically, from Debian's archives: `z` is the archive.
find_library(HANDSET_ZLIB_ARCHIVE NAMES libz.a REQUIRED)
add_library(z STATIC IMPORTED GLOBAL)
set_target_properties(z PROPERTIES IMPORTED_LOCATION ${HANDSET_ZLIB_ARCHIVE})
# `jpeg` is libjpeg's archive; the images give it their own memory manager (the kernel heap).
if(NOT TARGET jpeg)
  find_library(HANDSET_JPEG_ARCHIVE NAMES libjpeg.a REQUIRED)
  add_library(jpeg STATIC IMPORTED GLOBAL)
  set_target_properties(jpeg PROPERTIES IMPORTED_LOCATION ${HANDSET_JPEG_ARCHIVE})
endif()

# The string and memory functions that system code calls are its own (handset_string): an
# interrupt that arrives inside one is taken there, as in any other code of the image.
set(HANDSET_OWN_STRING_FUNCTIONS memcpy memmove memset memcmp memchr strlen strnlen strcmp
    strncmp strchr strrchr strcpy strncpy strcat)
set(HANDSET_WRAP_STRING)
foreach(f IN LISTS HANDSET_OWN_STRING_FUNCTIONS)
  list(APPEND HANDSET_WRAP_STRING -Wl,--wrap=${f})
endforeach()

set(HANDSET_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers -Wno-volatile)
set(HANDSET_UBSAN_FLAGS)
set(HANDSET_ASAN_FLAGS)
if(HANDSET_SANITIZE)
  set(HANDSET_UBSAN_FLAGS -fsanitize=undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined)
  # AddressSanitizer checks each access by a call into its run-time library, not by inline code:
  # the same checks, a fifth less compile time and smaller objects for the host builds.
  set(HANDSET_ASAN_FLAGS -fsanitize=address --param=asan-instrumentation-with-call-threshold=0
      ${HANDSET_UBSAN_FLAGS})
endif()

# Code of the handset: no red zone (interrupt trampolines may push onto an interrupted stack),
# frame pointers for the crash backtrace, no RTTI, no exceptions, fixed addresses below 4 GB.
set(HANDSET_SYSTEM_FLAGS -mno-red-zone -fno-omit-frame-pointer -fno-rtti -fno-exceptions
    -fno-pie -fno-strict-aliasing -fno-threadsafe-statics)
# Code of the loader image, which must fit the flash's loader volume: built for size, without
# the sanitizer's checks, a section per function and datum for the link to drop what the loader
# never reaches (its kernel is the library ruda_loader, ruda's sources built so).
set(HANDSET_LOADER_CODE_FLAGS -Os -fno-sanitize=all -ffunction-sections -fdata-sections)
set(HANDSET_IMAGE_LINK -no-pie -Wl,-z,now -Wl,-Ttext-segment=0x10400000
    -Wl,--section-start=.hostbrk=0x300000000)

function(handset_add_all_directories)
  foreach(root IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${root})
      continue()
    endif()
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS
         RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${root}/CMakeLists.txt
         ${CMAKE_SOURCE_DIR}/${root}/*/CMakeLists.txt)
    list(SORT lists)
    foreach(l IN LISTS lists)
      get_filename_component(d ${l} DIRECTORY)
      add_subdirectory(${CMAKE_SOURCE_DIR}/${d} ${CMAKE_BINARY_DIR}/${d})
    endforeach()
  endforeach()
endfunction()

function(_handset_system_target t)
  target_compile_options(${t} PRIVATE ${HANDSET_WARNINGS}
      $<$<COMPILE_LANGUAGE:CXX>:${HANDSET_SYSTEM_FLAGS}>
      $<$<COMPILE_LANGUAGE:C>:-mno-red-zone -fno-omit-frame-pointer -fno-pie>)
  target_include_directories(${t} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# handset_library(NAME [DEPS ...]): one library of system code (ruda, jvm, native, browser, kits),
# to which directories add their files with handset_sources. NAME_host is its AddressSanitizer
# twin for host tests and tools; it holds only the files added with HOST.
function(handset_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  add_library(${name} STATIC)
  _handset_system_target(${name})
  target_compile_options(${name} PRIVATE ${HANDSET_UBSAN_FLAGS})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
endfunction()

# handset_sources(LIB [HOST] files...): files of a directory, relative to it. HOST files are also
# built into LIB_host (they must not need the simulated processor).
function(handset_sources lib)
  cmake_parse_arguments(A "HOST" "" "" ${ARGN})
  set(files)
  foreach(f IN LISTS A_UNPARSED_ARGUMENTS)
    list(APPEND files ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
  target_sources(${lib} PRIVATE ${files})
  if(A_HOST)
    if(NOT TARGET ${lib}_host)
      add_library(${lib}_host STATIC)
      _handset_system_target(${lib}_host)
      target_compile_options(${lib}_host PRIVATE ${HANDSET_ASAN_FLAGS})
      target_link_libraries(${lib}_host PUBLIC sim)
    endif()
    target_sources(${lib}_host PRIVATE ${files})
  endif()
endfunction()

function(_handset_image_link t)
  target_link_options(${t} PRIVATE ${HANDSET_IMAGE_LINK} ${HANDSET_UBSAN_FLAGS}
      ${HANDSET_WRAP_STRING})
  target_link_libraries(${t} PRIVATE handset_string)
  # No weak stand-in may win over a real definition that an archive of the link holds.
  target_link_options(${t} PRIVATE "-Wl,-Map=$<TARGET_FILE:${t}>.map")
  add_custom_command(TARGET ${t} POST_BUILD
      COMMAND ${CMAKE_SOURCE_DIR}/tools/check-standins $<TARGET_FILE:${t}>
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      VERBATIM)
  # The boot stack must be the first object of the zero-initialised data: entry code first.
  set_target_properties(${t} PROPERTIES POSITION_INDEPENDENT_CODE OFF
      BUILD_RPATH "${CMAKE_BINARY_DIR}/lib")
endfunction()

# LAYOUT: the image's section order (a script added to the default one); its stored digests are
# written after linking by md5stamp.
function(handset_image name)
  cmake_parse_arguments(A "" "LAYOUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${CMAKE_SOURCE_DIR}/ruda/arm/boot/entry.S ${A_SOURCES})
  _handset_system_target(${name})
  target_compile_options(${name} PRIVATE ${HANDSET_UBSAN_FLAGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} sim)
  _handset_image_link(${name})
  if(A_LAYOUT)
    get_filename_component(layout ${A_LAYOUT} ABSOLUTE)
    target_link_options(${name} PRIVATE -Wl,-T,${layout})
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${layout})
    add_dependencies(${name} md5stamp)
    add_custom_command(TARGET ${name} POST_BUILD
        COMMAND $<TARGET_FILE:md5stamp> $<TARGET_FILE:${name}>
        VERBATIM)
  endif()
  add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_SOURCE_DIR}/tools/check-image-layout $<TARGET_FILE:${name}>
      VERBATIM)
endfunction()

# Test code is compiled at -O1 (the system code under test keeps the build's flags): -O2 costs a
# third more processor time over the test files, the largest part of a build. Functions stay
# aligned as at -O2: the VM's native tables keep the JNI flag in bit 0 of a function's address,
# and test files define natives.
function(_handset_test_code_flags)
  foreach(f IN LISTS ARGN)
    get_filename_component(abs ${f} ABSOLUTE)
    if(NOT abs MATCHES "^${CMAKE_SOURCE_DIR}/tests/.*\\.(cpp|c)$")
      continue()
    endif()
    get_property(options SOURCE ${abs} PROPERTY COMPILE_OPTIONS)
    if(NOT "-O1" IN_LIST options)
      set_property(SOURCE ${abs} APPEND PROPERTY COMPILE_OPTIONS -O1 -falign-functions)
    endif()
  endforeach()
endfunction()

function(handset_test name)
  cmake_parse_arguments(A "HOST" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  _handset_test_code_flags(${A_SOURCES})
  if(A_HOST)
    add_executable(${name} ${A_SOURCES})
    target_compile_options(${name} PRIVATE ${HANDSET_WARNINGS} ${HANDSET_ASAN_FLAGS} -fno-pie)
    target_link_options(${name} PRIVATE ${HANDSET_ASAN_FLAGS} -no-pie)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${A_DEPS} gtest gmock handset_gtest_main)
  else()
    add_executable(${name} ${CMAKE_SOURCE_DIR}/ruda/arm/boot/entry.S ${A_SOURCES})
    _handset_system_target(${name})
    # Test code may use exceptions and RTTI-free GoogleTest.
    target_compile_options(${name} PRIVATE ${HANDSET_UBSAN_FLAGS} -fexceptions)
    target_link_libraries(${name} PRIVATE ${A_DEPS} sim_testing sim gtest gmock
        handset_gtest_main)
    _handset_image_link(${name})
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set_property(GLOBAL APPEND PROPERTY HANDSET_TEST_TARGETS ${name})
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS "${A_LABELS}"
      SKIP_RETURN_CODE 77)
endfunction()

# handset_test_objects(NAME [HOST] SOURCES ... DEPS ...): a test's own files shared by several
# tests of the same kind. Their objects go into each test that names NAME in its DEPS, as if the
# test listed the files itself.
function(handset_test_objects name)
  cmake_parse_arguments(A "HOST" "" "SOURCES;DEPS" ${ARGN})
  _handset_test_code_flags(${A_SOURCES})
  add_library(${name} OBJECT ${A_SOURCES})
  if(A_HOST)
    target_compile_options(${name} PRIVATE ${HANDSET_WARNINGS} ${HANDSET_ASAN_FLAGS} -fno-pie)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  else()
    _handset_system_target(${name})
    target_compile_options(${name} PRIVATE ${HANDSET_UBSAN_FLAGS} -fexceptions)
  endif()
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

function(handset_tool name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${HANDSET_WARNINGS} ${HANDSET_ASAN_FLAGS} -fno-pie)
  target_link_options(${name} PRIVATE ${HANDSET_ASAN_FLAGS} -no-pie)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
endfunction()

function(handset_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${name} ${CMAKE_SOURCE_DIR}/ruda/arm/boot/entry.S ${A_SOURCES})
  _handset_system_target(${name})
  target_compile_options(${name} PRIVATE -fexceptions)
  target_link_libraries(${name} PRIVATE ${A_DEPS} sim_testing sim benchmark::benchmark
      Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench)
  _handset_image_link(${name})
  add_dependencies(benchmarks ${name})
  handset_bench_test(${name})
endfunction()

# handset_java_bench(NAME CLASS COMMENT): a benchmark script NAME.sh of this folder that runs
# CLASS.java (compiled against the class library into classes/ of the build folder) under jrun
# beside a peer; the script is copied to bin/NAME and given its CTest entry.
function(handset_java_bench name class comment)
  set(classes ${CMAKE_CURRENT_BINARY_DIR}/classes)
  add_custom_command(
      OUTPUT ${classes}/${class}.class
      COMMAND ${CMAKE_COMMAND} -E make_directory ${classes}
      COMMAND ${ECJ_PROGRAM} -source 1.4 -target 1.4 -nowarn
              -bootclasspath ${CMAKE_BINARY_DIR}/javalib/classes -d ${classes}
              ${CMAKE_CURRENT_SOURCE_DIR}/${class}.java
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${name}.sh
              ${CMAKE_BINARY_DIR}/bin/${name}
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${class}.java ${CMAKE_CURRENT_SOURCE_DIR}/${name}.sh
              javalib
      COMMENT "${comment}"
      VERBATIM)
  add_custom_target(${name}_programs ALL DEPENDS ${classes}/${class}.class)
  add_dependencies(benchmarks ${name}_programs jrun)
  handset_bench_test(${name} COMMAND ${CMAKE_BINARY_DIR}/bin/${name})
endfunction()

# handset_bench_test(NAME [COMMAND ...]): CTest entry bench.NAME that runs the benchmark program
# once, briefly (HANDSET_BENCH_QUICK shrinks its batches), so that none breaks unnoticed. A
# program that cannot run here (no TAP device, say) ends with status 77: skipped.
function(handset_bench_test name)
  cmake_parse_arguments(A "" "" "COMMAND" ${ARGN})
  if(NOT A_COMMAND)
    set(A_COMMAND ${name} --benchmark_min_time=0.001)
  endif()
  add_test(NAME bench.${name} COMMAND ${A_COMMAND})
  set_tests_properties(bench.${name} PROPERTIES TIMEOUT 600 LABELS bench
      ENVIRONMENT HANDSET_BENCH_QUICK=1 SKIP_RETURN_CODE 77)
  handset_timed_tests(bench.${name})
endfunction()

# handset_boot_tests(TESTS...): tests that boot an image and wait for what its screen, console or
# control socket shows. Each holds the handset lock and two processors, so that `ctest -j` never
# runs two of them against each other and on two cores nothing else runs beside one (under
# `./handset test`, whose slots are shares of processors, they take two processors' slots).
function(handset_boot_tests)
  set_tests_properties(${ARGN} PROPERTIES RESOURCE_LOCK handset PROCESSORS 2)
  set_property(GLOBAL APPEND PROPERTY HANDSET_BOOT_TESTS ${ARGN})
endfunction()

# handset_net_test(NAME COMMAND ...): a test that bridges the handset's links to Linux's network
# stack: COMMAND runs in a network namespace of its own with the TUN/TAP device
# (tests/support/in_net_namespace.sh), and the test is skipped where the machine offers neither.
function(handset_net_test name)
  cmake_parse_arguments(A "" "" "COMMAND" ${ARGN})
  add_test(NAME ${name} COMMAND sh ${CMAKE_SOURCE_DIR}/tests/support/in_net_namespace.sh ${A_COMMAND})
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()

# handset_timed_tests(TESTS...): tests that boot an image briefly or measure time: they hold the
# handset lock, so no two of them run at once.
function(handset_timed_tests)
  set_tests_properties(${ARGN} PROPERTIES RESOURCE_LOCK handset)
endfunction()

# handset_natives(files...): native methods of the class library (native/), added to the native
# library and to the sources whose registration macros make the native method table.
function(handset_natives)
  handset_sources(native ${ARGN})
  foreach(f IN LISTS ARGN)
    set_property(GLOBAL APPEND PROPERTY HANDSET_NATIVE_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
endfunction()

# handset_native_methods(VAR [NATIVES] RECORDS...): the .nativemethods section built by
# nativesgen from native record files and, with NATIVES, from the registration macros of every
# source added with handset_natives (the image must link the native library); VAR receives the
# generated assembler source to add to an image.
function(handset_native_methods var)
  cmake_parse_arguments(A "NATIVES" "" "" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${var}.S)
  set(records)
  foreach(f IN LISTS A_UNPARSED_ARGUMENTS)
    get_filename_component(abs ${f} ABSOLUTE)
    list(APPEND records ${abs})
  endforeach()
  if(A_NATIVES)
    get_property(sources GLOBAL PROPERTY HANDSET_NATIVE_SOURCES)
    list(APPEND records ${sources})
  endif()
  add_custom_command(OUTPUT ${out}
      COMMAND nativesgen -o ${out} ${records}
      DEPENDS nativesgen ${records}
      COMMENT "Native method table"
      VERBATIM)
  set(${var} ${out} PARENT_SCOPE)
endfunction()

# CTest's processor slots. `./handset test` gives CTest HANDSET_SLOTS_PER_PROCESSOR slots of
# resource `procs` per processor (a resource spec of its own) and runs as many tests as slots
# allow: a test takes the slots of its share of a processor measured by tools/test-shares
# (tests/test-shares.txt: user and system time over wall time), so that tests that mostly wait
# on timers, peers and the handset's clock run many to a processor and a processor-bound test has
# one to itself. A test that is not measured takes a whole processor; a boot test two.
set(HANDSET_SLOTS_PER_PROCESSOR 10 CACHE INTERNAL "CTest slots of one processor")

function(_handset_directory_tests dir out)
  get_property(tests DIRECTORY ${dir} PROPERTY TESTS)
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d IN LISTS subdirectories)
    _handset_directory_tests(${d} more)
    list(APPEND tests ${more})
  endforeach()
  set(${out} ${tests} PARENT_SCOPE)
endfunction()

# handset_test_shares(FILE): called once, after every directory: writes each test's slots into a
# file that CTest reads after all tests are defined (a last directory of its own includes it;
# CMake 3.25 sets no property of another directory's test).
function(handset_test_shares file)
  set(lines)
  if(EXISTS ${file})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(STRINGS ${file} lines REGEX "^[^#]")
  endif()
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^([^ ]+) +([0-9]+)" ok "${line}")
    if(NOT ok)
      message(FATAL_ERROR "${file}: not a line of NAME SLOTS: ${line}")
    endif()
    set("_slots_${CMAKE_MATCH_1}" ${CMAKE_MATCH_2})
  endforeach()
  get_property(boot GLOBAL PROPERTY HANDSET_BOOT_TESTS)
  set(whole ${HANDSET_SLOTS_PER_PROCESSOR})
  math(EXPR two "2 * ${whole}")
  _handset_directory_tests(${CMAKE_SOURCE_DIR} tests)
  set(out "# Generated by handset_test_shares (cmake/Handset.cmake) from ${file}.\n")
  foreach(t IN LISTS tests)
    if(t IN_LIST boot)
      set(n ${two})
    elseif(DEFINED "_slots_${t}")
      set(n ${_slots_${t}})
      if(n LESS 1)
        set(n 1)
      elseif(n GREATER ${two})
        set(n ${two})
      endif()
    else()
      set(n ${whole})
    endif()
    string(APPEND out "set_tests_properties([=[${t}]=] PROPERTIES RESOURCE_GROUPS procs:${n})\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/test-shares.cmake.new "${out}")
  file(COPY_FILE ${CMAKE_BINARY_DIR}/test-shares.cmake.new ${CMAKE_BINARY_DIR}/test-shares.cmake
       ONLY_IF_DIFFERENT)
  add_subdirectory(${CMAKE_SOURCE_DIR}/cmake/shares ${CMAKE_BINARY_DIR}/test-shares)
endfunction()
