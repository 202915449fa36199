# Precompiled headers, set in one place for every target of the tree: the
# standard library for all C++ targets, GoogleTest for the test binaries and
# the common Qt Widgets headers for the targets that use Qt. Parsing those
# headers again in every file was most of a build's compile time; each target
# of several C++ files now parses them once. TRAVESA_PCH=OFF builds without.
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

# Whether `target` sees the headers of `wanted` (directly or through the
# usage requirements of what it links).
function(_travesa_sees target wanted out)
  set(seen "")
  set(queue ${target})
  set(found FALSE)
  while(queue)
    list(POP_FRONT queue t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    if(t STREQUAL wanted)
      set(found TRUE)
      break()
    endif()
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
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(travesa_precompile_headers)
  if(NOT TRAVESA_PCH)
    return()
  endif()
  # Aliases stand for their real targets in the link lists walked below.
  foreach(pair "qt;Qt6::Widgets" "gtest;GTest::gtest" "gmock;GTest::gmock")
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
  _travesa_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    list(LENGTH sources count)
    if(count LESS TRAVESA_PCH_MIN_SOURCES)
      continue()
    endif()
    set(headers ${TRAVESA_PCH_STD})
    _travesa_sees(${t} ${real_gtest} gtest)
    if(gtest)
      list(APPEND headers ${TRAVESA_PCH_GTEST})
    endif()
    _travesa_sees(${t} ${real_gmock} gmock)
    if(gmock)
      list(APPEND headers ${TRAVESA_PCH_GMOCK})
    endif()
    if(TARGET Qt6::Widgets)
      _travesa_sees(${t} ${real_qt} qt)
      if(qt)
        list(APPEND headers ${TRAVESA_PCH_QT})
      endif()
    endif()
    # C++ only (a test may hold a C file); the closing bracket of a header
    # name would end the generator expression, hence $<ANGLE-R>.
    set(cxx_headers "")
    foreach(h ${headers})
      string(REGEX REPLACE ">$" "$<ANGLE-R>" h "${h}")
      list(APPEND cxx_headers "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
    endforeach()
    target_precompile_headers(${t} PRIVATE ${cxx_headers})
  endforeach()
endfunction()
