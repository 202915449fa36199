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
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
  # clang leaves the sanitizer runtime to the fuzzing executable.
  if(NOT TRAVESA_FUZZ)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  add_dependencies(program_folder ${name})
endfunction()

# An executable of the program folder, finding the libraries in Lib/.
function(travesa_program name)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${TRAVESA_PROGRAM_DIR}
    BUILD_RPATH "$ORIGIN/Lib"
    INSTALL_RPATH "$ORIGIN/Lib")
  add_dependencies(${name} program_data)
  add_dependencies(program_folder ${name})
endfunction()

option(TRAVESA_TESTS_LINE_TABLES "Test binaries with line tables only (-g1), not full debug information" ON)

# A GoogleTest binary of one folder. Usage:
#   travesa_test(core_tests SOURCES a.cpp b.cpp LIBS travesa_core)
function(travesa_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} travesa_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES
    BUILD_RPATH "${TRAVESA_LIB_DIR}")
  add_dependencies(${name} program_data)
  # Line tables only: a failure names file and line, and the full debug
  # information of the largest files of the tree would cost a good part of
  # their compile time.
  if(TRAVESA_TESTS_LINE_TABLES)
    target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
  endif()
  target_compile_definitions(${name} PRIVATE
    TRAVESA_PROGRAM_DIR="${TRAVESA_PROGRAM_DIR}"
    TRAVESA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(TRAVESA_SANITIZE)
    # The leak checker's list of what system libraries keep, built in.
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/sanitizer/LeakSuppressions.cpp)
  endif()
  # One variable only: test discovery splits a list into separate properties.
  # Parameterised tests are named by their name generators; the parameter's
  # printed value (a byte dump for most structs) stays out of the names.
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

function(travesa_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# An engine folder: a static library travesa_<name> of src/*.cpp with
# include/ public, the extra links of its cmake/*.cmake files, and a
# <name>_tests binary of tests/*.cpp. Adding a file needs no CMake edit.
macro(travesa_engine_folder name)
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(_sources)
    add_library(travesa_${name} STATIC ${_sources})
    target_include_directories(travesa_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(travesa_${name} PUBLIC travesa_core)
    travesa_warnings(travesa_${name})
    file(GLOB _links CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/*.cmake)
    foreach(_f ${_links})
      include(${_f})
    endforeach()
    file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    list(FILTER _tests EXCLUDE REGEX "/tests/forms_[^/]*$")
    if(_tests)
      travesa_test(${name}_tests SOURCES ${_tests} LIBS travesa_${name})
    endif()
  endif()
  travesa_forms_folder(${name})
endmacro()

# The Qt forms of an engine folder: a static library travesa_<name>_forms of
# forms/*.cpp over the engine and ui/, and a <name>_forms_tests binary of
# tests/forms_*.cpp (offscreen). The main program links every such library.
macro(travesa_forms_folder name)
  file(GLOB _form_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/forms/*.cpp
                                            ${CMAKE_CURRENT_SOURCE_DIR}/forms/*.h)
  if(_form_sources AND Qt6_FOUND)
    add_library(travesa_${name}_forms STATIC ${_form_sources})
    set_target_properties(travesa_${name}_forms PROPERTIES AUTOMOC ON)
    target_include_directories(travesa_${name}_forms PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/forms)
    target_link_libraries(travesa_${name}_forms PUBLIC travesa_${name} travesa_ui)
    travesa_warnings(travesa_${name}_forms)
    file(GLOB _form_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/forms_*.cpp)
    if(_form_tests)
      travesa_test(${name}_forms_tests SOURCES ${_form_tests} LIBS travesa_${name}_forms Qt6::Test)
    endif()
  endif()
endmacro()
