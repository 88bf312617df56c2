# Helpers that keep the per-folder build files short.
#
# edk_warnings: the compiler warnings every target of ours is built with. Link it (PRIVATE) into
# each library, program, test, fuzz driver and benchmark; EDK_WERROR turns them into errors
# (tools/test, and with it CI, builds that way so that no warning lands).
option(EDK_WERROR "Treat compiler warnings as errors" OFF)
add_library(edk_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(edk_warnings INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wnon-virtual-dtor -Woverloaded-virtual>)
  if(EDK_WERROR)
    target_compile_options(edk_warnings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
  endif()
endif()
# Qt's guards: no implicit casts between QString, QByteArray, char pointers and QUrl, no narrowing
# argument conversions in connect(), and none of the calls Qt deprecated before 6.0 (BEFORE is the
# spelling Qt 6.4 reads; later versions take it as well). Later deprecations are warnings.
target_compile_definitions(edk_warnings INTERFACE
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_DISABLE_DEPRECATED_BEFORE=0x060000)

#
# edk_library(NAME DIR [DEPS ...]): one static library from every .cpp/.h/.ui in DIR (recursive
# with RECURSIVE). Sources are globbed, so adding a module means adding its files.
function(edk_library name dir)
  cmake_parse_arguments(ARG "RECURSIVE" "" "DEPS;EXCLUDE" ${ARGN})
  if(ARG_RECURSIVE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui ${dir}/*.qrc)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui ${dir}/*.qrc)
  endif()
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  list(FILTER srcs INCLUDE REGEX "\\.(cpp|h|ui|qrc)$")
  set(has_cpp FALSE)
  foreach(s IN LISTS srcs)
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    target_link_libraries(${name} PRIVATE edk_warnings)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# edk_test(NAME DIR [DEPS ...]): one GoogleTest executable from the .cpp files in DIR, run with
# the offscreen Qt platform and a private HOME so that no test touches the user's files.
function(edk_test name dir)
  cmake_parse_arguments(ARG "" "TIMEOUT" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  list(FILTER srcs INCLUDE REGEX "\\.(cpp|h)$")
  if(NOT srcs)
    return()
  endif()
  # Tests of the programs' code get a fresh run context per test.
  if(ARG_DEPS MATCHES "common_|examdesk|certdesk")
    list(APPEND srcs ${CMAKE_SOURCE_DIR}/tests/support/fresh_context.cpp)
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE test_support ${ARG_DEPS} edk_warnings)
  target_compile_definitions(${name} PRIVATE
    EDK_SOURCE_DIR="${CMAKE_SOURCE_DIR}" EDK_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${ARG_TIMEOUT})
endfunction()
