# Precompiled headers, set in one place for every target of the tree: the
# standard library for all C++ targets, GoogleTest for the test binaries and
# the common Qt Widgets headers for the targets that use Qt. Parsing those
# headers again in every file was most of a build's compile time. Targets that
# would build the same header with compatible flags share one (REUSE_FROM):
# each header is some 80 to 200 MB, and one per target filled small disks.
# TRAVESA_PCH=OFF builds without.
option(TRAVESA_PCH "Precompile the standard library, GoogleTest and Qt headers" ON)

set(TRAVESA_PCH_STD
  <algorithm> <array> <cstdint> <cstdio> <cstdlib> <cstring> <exception> <filesystem>
  <fstream> <functional> <map> <memory> <mutex> <optional> <set> <stdexcept> <string>
  <string_view> <system_error> <utility> <vector>)
set(TRAVESA_PCH_GTEST <gtest/gtest.h>)
set(TRAVESA_PCH_GMOCK <gmock/gmock.h>)
set(TRAVESA_PCH_QT
  <QApplication> <QWidget> <QLabel> <QLineEdit> <QPushButton> <QVBoxLayout> <QHBoxLayout>
  <QGroupBox> <QComboBox> <QAction> <QFormLayout> <QGridLayout> <QDialog> <QCheckBox>
  <QString>)

# A target gets a header of its own only when it compiles this many C++ files:
# for fewer the header costs more than it saves.
set(TRAVESA_PCH_MIN_SOURCES 3)

# Every target of `dir` and of the folders below it.
function(_travesa_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _travesa_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Every target whose headers `target` sees (itself, and through the usage
# requirements of what it links), aliases resolved.
function(_travesa_seen target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(type ${t} TYPE)
    set(links "")
    if(t STREQUAL target AND NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${t} LINK_LIBRARIES)
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    foreach(l ${links} ${iface})
      # Link-only dependencies bring no headers.
      if(l MATCHES "^\\$<LINK_ONLY:" OR l MATCHES "-NOTFOUND$")
        continue()
      endif()
      string(REGEX REPLACE "^\\$<[^:]*:([^>]*)>$" "\\1" l "${l}")
      if(TARGET ${l})
        get_target_property(aliased ${l} ALIASED_TARGET)
        if(aliased)
          set(l ${aliased})
        endif()
        list(APPEND queue ${l})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(travesa_precompile_headers)
  if(NOT TRAVESA_PCH)
    return()
  endif()
  # Aliases stand for their real targets in the link lists walked below.
  foreach(pair "qt;Qt6::Widgets" "qttest;Qt6::Test" "gtest;GTest::gtest" "gmock;GTest::gmock")
    list(GET pair 0 key)
    list(GET pair 1 name)
    set(real_${key} ${name})
    if(TARGET ${name})
      get_target_property(a ${name} ALIASED_TARGET)
      if(a)
        set(real_${key} ${a})
      endif()
    endif()
  endforeach()
  # First pass: each target's headers, and the key of what must match for
  # two targets to share one precompiled header.
  _travesa_targets_below(${CMAKE_SOURCE_DIR} targets)
  set(candidates "")
  set(keys "")
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    set(c_sources ${sources})
    list(FILTER c_sources INCLUDE REGEX "\\.c$")
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    list(LENGTH sources count)
    if(count LESS TRAVESA_PCH_MIN_SOURCES)
      continue()
    endif()
    _travesa_seen(${t} seen)
    set(headers ${TRAVESA_PCH_STD})
    if(real_gtest IN_LIST seen)
      list(APPEND headers ${TRAVESA_PCH_GTEST})
    endif()
    if(real_gmock IN_LIST seen)
      list(APPEND headers ${TRAVESA_PCH_GMOCK})
    endif()
    if(real_qt IN_LIST seen)
      list(APPEND headers ${TRAVESA_PCH_QT})
    endif()
    set(_travesa_headers_${t} ${headers})
    list(APPEND candidates ${t})
    # CMake cannot share a header with a target that also compiles C, and
    # clang refuses one built under other macro definitions.
    if(c_sources OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      continue()
    endif()
    # GCC refuses a header built with other -fpic/-fpie, visibility or
    # debug settings, so those are part of the key.
    if(type STREQUAL "EXECUTABLE")
      set(kind pie)
    else()
      set(kind pic)
    endif()
    # GCC also wants every macro the header was built under, and Qt's
    # modules each define one: the Qt modules seen are part of the key.
    set(qt_modules ${seen})
    list(FILTER qt_modules INCLUDE REGEX "^Qt6::")
    list(SORT qt_modules)
    # Qt's test library defines each folder's paths as macros too; nothing
    # here looks test data up through them (QFINDTESTDATA), so they go and
    # the test binaries of all folders share a header.
    if(real_qttest IN_LIST seen)
      target_compile_options(${t} PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
    endif()
    get_target_property(visibility ${t} CXX_VISIBILITY_PRESET)
    get_target_property(options ${t} COMPILE_OPTIONS)
    string(MAKE_C_IDENTIFIER "${headers};${kind};${visibility};${options};${qt_modules}" key)
    list(APPEND _travesa_members_${key} ${t})
    list(APPEND keys ${key})
  endforeach()
  list(REMOVE_DUPLICATES keys)

  # Second pass: a group's header is built by the member with the fewest
  # macro definitions of its own, and serves every member that defines all
  # of those the same way (macros the header never saw do not matter).
  foreach(key ${keys})
    set(owner "")
    set(fewest "")
    foreach(t ${_travesa_members_${key}})
      get_target_property(definitions ${t} COMPILE_DEFINITIONS)
      if(NOT definitions)
        set(definitions "")
      endif()
      set(_travesa_definitions_${t} ${definitions})
      list(LENGTH definitions n)
      if(owner STREQUAL "" OR n LESS fewest)
        set(owner ${t})
        set(fewest ${n})
      endif()
    endforeach()
    foreach(t ${_travesa_members_${key}})
      if(t STREQUAL owner)
        continue()
      endif()
      set(alike TRUE)
      foreach(d ${_travesa_definitions_${owner}})
        if(NOT d IN_LIST _travesa_definitions_${t})
          set(alike FALSE)
        endif()
      endforeach()
      if(alike)
        set(_travesa_reuse_${t} ${owner})
      endif()
    endforeach()
  endforeach()

  # GCC before 15 drops the `#pragma GCC diagnostic` lines of a precompiled
  # header, libstdc++'s own among them; the few false positives that lets
  # through are silenced at the lines that raise them
  # (core/include/core/StringCopyWarnings.h), never here for whole targets.
  foreach(t ${candidates})
    if(DEFINED _travesa_reuse_${t})
      target_precompile_headers(${t} REUSE_FROM ${_travesa_reuse_${t}})
      continue()
    endif()
    # C++ only (a test may hold a C file); the closing bracket of a header
    # name would end the generator expression, hence $<ANGLE-R>.
    set(cxx_headers "")
    foreach(h ${_travesa_headers_${t}})
      string(REGEX REPLACE ">$" "$<ANGLE-R>" h "${h}")
      list(APPEND cxx_headers "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
    endforeach()
    target_precompile_headers(${t} PRIVATE ${cxx_headers})
  endforeach()
endfunction()
