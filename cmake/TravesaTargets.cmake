# Helpers shared by every folder's CMakeLists.txt.

# A shared library of the suite, placed in <program>/Lib and finding its
# siblings through $ORIGIN. Only symbols marked for export are visible.
function(travesa_shared_library name)
  add_library(${name} SHARED ${ARGN})
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${TRAVESA_LIB_DIR}
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    BUILD_RPATH "$ORIGIN"
    INSTALL_RPATH "$ORIGIN")
  # Static helpers linked in (travesa_core) stay private to the library.
  target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL)
endfunction()

# An executable of the program folder, finding the libraries in Lib/.
function(travesa_program name)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${TRAVESA_PROGRAM_DIR}
    BUILD_RPATH "$ORIGIN/Lib"
    INSTALL_RPATH "$ORIGIN/Lib")
  add_dependencies(${name} program_data)
endfunction()

# A GoogleTest binary of one folder. Usage:
#   travesa_test(core_tests SOURCES a.cpp b.cpp LIBS travesa_core)
function(travesa_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} travesa_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES
    BUILD_RPATH "${TRAVESA_LIB_DIR}")
  add_dependencies(${name} program_data)
  target_compile_definitions(${name} PRIVATE
    TRAVESA_PROGRAM_DIR="${TRAVESA_PROGRAM_DIR}"
    TRAVESA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
endfunction()

function(travesa_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()
