# Builds the library from the table of layers XQ_LAYERS (set in the top
# CMakeLists.txt).  Each row is "subsystem:dep,dep,...": the folder src/<subsystem>
# and the subsystems whose headers it may include.  A row may name only rows
# above it, so the table is an order from the bottom up and has no cycles.
#
# Every subsystem with sources becomes an OBJECT library xq_<subsystem>.  Its
# include path is the public include/ folder and, for itself and each allowed
# subsystem, a folder of the build tree that holds one link <name> -> src/<name>.
# So `#include "bignum/bignum.h"` resolves only where bignum is allowed, and
# no target sees src/ itself.  A build-time check (cmake/check_layers.cmake)
# also rejects `#include "../..."` and any include of a subsystem the row
# does not allow.
#
# Sets XQ_LAYER_TARGETS (the object libraries, bottom first) and
# XQ_LAYER_INCLUDE_DIRS (every subsystem's include folder, for tests), and
# defines xq_clock, the generator's clock, which is not among the layers'
# targets so that the test build can link another clock in its place.

set(XQ_LAYER_ROOT ${CMAKE_BINARY_DIR}/layers)
set(XQ_LAYER_NAMES)
set(XQ_LAYER_TARGETS)
set(XQ_LAYER_INCLUDE_DIRS)

file(GLOB_RECURSE XQ_LAYER_CHECKED_FILES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)
set(XQ_LAYER_STAMP ${CMAKE_BINARY_DIR}/layers.checked)
string(REPLACE ";" "|" XQ_LAYER_ROWS "${XQ_LAYERS}")
add_custom_command(OUTPUT ${XQ_LAYER_STAMP}
  COMMAND ${CMAKE_COMMAND} -DXQ_LAYER_ROWS=${XQ_LAYER_ROWS} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
          -DSTAMP=${XQ_LAYER_STAMP} -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
  DEPENDS ${XQ_LAYER_CHECKED_FILES} ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
  COMMENT "Checking that every include in src/ points down the table of layers"
  VERBATIM)
add_custom_target(xq_layer_check DEPENDS ${XQ_LAYER_STAMP})

foreach(row ${XQ_LAYERS})
  if(NOT row MATCHES "^([a-z0-9_]+):([a-z0-9_,]*)$")
    message(FATAL_ERROR "layers: malformed row '${row}'")
  endif()
  set(name ${CMAKE_MATCH_1})
  string(REPLACE "," ";" deps "${CMAKE_MATCH_2}")
  foreach(dep ${deps})
    if(NOT dep IN_LIST XQ_LAYER_NAMES)
      message(FATAL_ERROR "layers: ${name} may use only subsystems listed above it, not ${dep}")
    endif()
  endforeach()
  list(APPEND XQ_LAYER_NAMES ${name})

  set(dir ${XQ_LAYER_ROOT}/${name})
  if(EXISTS ${CMAKE_SOURCE_DIR}/src/${name} AND NOT EXISTS ${dir}/${name})
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${name} ${dir}/${name} SYMBOLIC)
  endif()

  if(name STREQUAL "platform")
    # One implementation per operating system, and the processor's feature
    # word (cpu.cpp), which every system shares.
    if(WIN32)
      file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/windows*.cpp)
    else()
      file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/linux*.cpp)
    endif()
    list(APPEND sources ${CMAKE_SOURCE_DIR}/src/platform/cpu.cpp)
    # The generator's clock is an object library of its own: the shipped
    # library links it, the test build links a replacement.
    set(clock_sources ${sources})
    list(FILTER clock_sources INCLUDE REGEX "_clock\\.cpp$")
    list(FILTER sources EXCLUDE REGEX "_clock\\.cpp$")
    add_library(xq_clock OBJECT ${clock_sources})
    target_include_directories(xq_clock PRIVATE ${CMAKE_SOURCE_DIR}/include ${dir})
    target_compile_definitions(xq_clock PRIVATE XQ32_BUILDING)
    target_compile_options(xq_clock PRIVATE ${XQ_WARNINGS} -fvisibility=hidden
                           -fvisibility-inlines-hidden -fno-exceptions -fno-rtti)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
  endif()
  if(NOT sources)
    continue()  # a subsystem still to come
  endif()

  set(target xq_${name})
  add_library(${target} OBJECT ${sources})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/include ${dir})
  target_include_directories(${target} INTERFACE ${dir})
  foreach(dep ${deps})
    if(TARGET xq_${dep})
      target_link_libraries(${target} PRIVATE xq_${dep})
    endif()
  endforeach()
  target_compile_definitions(${target} PRIVATE XQ32_BUILDING)
  target_compile_options(${target} PRIVATE ${XQ_WARNINGS} -fvisibility=hidden
                         -fvisibility-inlines-hidden -fno-exceptions -fno-rtti)
  add_dependencies(${target} xq_layer_check)
  list(APPEND XQ_LAYER_TARGETS ${target})
  list(APPEND XQ_LAYER_INCLUDE_DIRS ${dir})
endforeach()

# Every folder under src/ must have its row.
file(GLOB src_entries LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/src/*)
foreach(entry ${src_entries})
  get_filename_component(entry_name ${entry} NAME)
  if(IS_DIRECTORY ${entry} AND NOT entry_name IN_LIST XQ_LAYER_NAMES)
    message(FATAL_ERROR "layers: src/${entry_name} has no row in XQ_LAYERS")
  endif()
endforeach()
