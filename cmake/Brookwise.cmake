# Shared build rules. Every folder is one library made of its *.cpp files; its *Test.cpp files make one
# GoogleTest executable registered with CTest under one label.

set(BROOKWISE_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wimplicit-fallthrough)
if(BROOKWISE_WERROR)
  list(APPEND BROOKWISE_WARNINGS -Werror)
endif()

# A fuzz build instruments the whole tree: coverage guides the fuzzer through the libraries under test, and
# AddressSanitizer + UBSan see their faults, not just the harness's. The sanitizer runtime carries the coverage
# hooks, so the tests and the deliverables of this tree link too.
if(BROOKWISE_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "BROOKWISE_BUILD_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++), which brings libFuzzer")
  endif()
  if(NOT BROOKWISE_SANITIZE)
    set(BROOKWISE_SANITIZE address,undefined)
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(BROOKWISE_SANITIZE)
  add_compile_options(-fsanitize=${BROOKWISE_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${BROOKWISE_SANITIZE})
endif()

function(brookwise_warnings target)
  target_compile_options(${target} PRIVATE ${BROOKWISE_WARNINGS})
endfunction()

# brookwise_library(<target> [LIBS deps...] [TEST_LIBS deps...] [LABEL label] [EXCLUDE files...])
# Sources: every *.cpp below this folder except tests, main.cpp and files under sub-folders that have their own
# CMakeLists.txt. Includes are written from the repository root ("platform/foundation/URL.h").
function(brookwise_library target)
  cmake_parse_arguments(A "" "LABEL" "LIBS;TEST_LIBS;EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*Tests.cpp)
  file(GLOB testsupport CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*TestSupport.cpp)
  list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  foreach(t IN LISTS tests testsupport)
    list(REMOVE_ITEM srcs ${t})
  endforeach()
  foreach(e IN LISTS A_EXCLUDE)
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${e})
  endforeach()
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${A_LIBS})
    brookwise_warnings(${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${A_LIBS})
  endif()
  if(tests)
    if(NOT A_LABEL)
      message(FATAL_ERROR "${target}: tests need a LABEL")
    endif()
    add_executable(${target}_tests ${tests} ${testsupport})
    target_link_libraries(${target}_tests PRIVATE ${target} ${A_TEST_LIBS} GTest::gmock GTest::gtest_main)
    brookwise_warnings(${target}_tests)
    gtest_discover_tests(${target}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30
        PROPERTIES LABELS ${A_LABEL} TIMEOUT 120)
  endif()
endfunction()

# brookwise_static_runtime(<executables...>): the deliverables carry the C++ runtime and utf8proc inside them, so a
# short-lived extension process maps and relocates fewer shared objects at start-up, and leave out the sections
# nothing reaches, most of them the runtime's, so fewer pages are mapped in. Not with a sanitizer: its runtime
# wants the shared C++ runtime.
find_library(BROOKWISE_UTF8PROC_ARCHIVE NAMES libutf8proc.a)
if(BROOKWISE_UTF8PROC_ARCHIVE AND TARGET PkgConfig::UTF8PROC)
  get_target_property(brookwise_utf8proc_shared PkgConfig::UTF8PROC INTERFACE_LINK_LIBRARIES)
  set_target_properties(PkgConfig::UTF8PROC PROPERTIES INTERFACE_LINK_LIBRARIES
      "$<IF:$<BOOL:$<TARGET_PROPERTY:BROOKWISE_STATIC_RUNTIME>>,${BROOKWISE_UTF8PROC_ARCHIVE},${brookwise_utf8proc_shared}>")
endif()
function(brookwise_static_runtime)
  if(BROOKWISE_SANITIZE)
    return()
  endif()
  foreach(executable IN LISTS ARGN)
    set_property(TARGET ${executable} PROPERTY BROOKWISE_STATIC_RUNTIME ON)
    set_property(TARGET ${executable} APPEND PROPERTY LINK_OPTIONS -static-libstdc++ -static-libgcc -Wl,--gc-sections)
  endforeach()
endfunction()
