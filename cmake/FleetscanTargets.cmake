# How every target of the tree is made: its warnings, and the headers it
# shows. Headers are included by their path from the top of the tree
# ("searchkit/scan_session.h"), but a target sees only the headers of the
# targets it links and its own: each library's headers are linked into a
# folder of their own in the build tree, and a target's include path holds
# just those folders. An include that skips a link then fails to build.

# The warnings of every target, the sanitizers when asked for, and the
# hardening of optimised builds.
add_library(fleetscan_warnings INTERFACE)
target_compile_options(fleetscan_warnings INTERFACE -Wall -Wextra -Wnon-virtual-dtor)
if(FLEETSCAN_SANITIZE)
  target_compile_options(fleetscan_warnings INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(fleetscan_warnings INTERFACE -fsanitize=address,undefined)
endif()

# Optimised builds are hardened as Debian hardens its packages: position-
# independent programs, a stack protector, checked buffer calls (which need
# the optimiser; not under the sanitizers, whose checks they would bypass),
# and a relocation table made read-only once loaded.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()
set(_fleetscan_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
target_compile_options(fleetscan_warnings INTERFACE "$<${_fleetscan_optimised}:-fstack-protector-strong>")
if(NOT FLEETSCAN_SANITIZE)
  target_compile_options(fleetscan_warnings INTERFACE
    "$<${_fleetscan_optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
target_link_options(fleetscan_warnings INTERFACE "$<${_fleetscan_optimised}:-Wl,-z,relro,-z,now>")

# The program's version, defined once: FLEETSCAN_VERSION, the string of
# project()'s VERSION.
add_library(fleetscan_version INTERFACE)
target_compile_definitions(fleetscan_version INTERFACE FLEETSCAN_VERSION="${PROJECT_VERSION}")

# Links each header in `headers` (names in the current folder) into
# `into`/<the folder's path from the top>/.
function(_fleetscan_stage_headers into)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  file(MAKE_DIRECTORY ${into}/${folder})
  foreach(header IN LISTS ARGN)
    get_filename_component(subfolder ${header} DIRECTORY)
    file(MAKE_DIRECTORY ${into}/${folder}/${subfolder})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${into}/${folder}/${header} SYMBOLIC)
  endforeach()
endfunction()

# fleetscan_headers(<target> [HEADERS h...] [INTERNAL h...])
# <target> shows the headers of its folder (or HEADERS, when its folder
# holds other targets' too) to the targets that link it, all but the
# INTERNAL ones; its own sources see all of them, and so do the targets
# that link <target>_internal (its tests).
function(fleetscan_headers target)
  cmake_parse_arguments(ARG "" "" "HEADERS;INTERNAL" ${ARGN})
  if(NOT ARG_HEADERS)
    file(GLOB ARG_HEADERS CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
      ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  set(public ${PROJECT_BINARY_DIR}/headers/${target})
  set(all ${PROJECT_BINARY_DIR}/headers/${target}-internal)
  file(REMOVE_RECURSE ${public} ${all})  # headers moved or gone since the last run
  set(shown ${ARG_HEADERS})
  list(APPEND ARG_HEADERS ${ARG_INTERNAL})
  list(REMOVE_DUPLICATES ARG_HEADERS)
  if(ARG_INTERNAL)
    list(REMOVE_ITEM shown ${ARG_INTERNAL})
  endif()
  _fleetscan_stage_headers(${public} ${shown})
  _fleetscan_stage_headers(${all} ${ARG_HEADERS})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${public}>)
  else()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${public}> PRIVATE ${all})
  endif()
  add_library(${target}_internal INTERFACE)
  target_include_directories(${target}_internal INTERFACE ${all})
  target_link_libraries(${target}_internal INTERFACE ${target})
endfunction()

# add_library with the warnings and, when it has any, the headers of the
# target's folder (see fleetscan_headers for HEADERS and INTERNAL;
# NO_HEADERS for a library with none of its own in a folder of others').
function(fleetscan_library target type)
  cmake_parse_arguments(ARG "NO_HEADERS" "" "HEADERS;INTERNAL" ${ARGN})
  add_library(${target} ${type} ${ARG_UNPARSED_ARGUMENTS})
  if(type STREQUAL "INTERFACE")
    target_link_libraries(${target} INTERFACE $<BUILD_INTERFACE:fleetscan_warnings>)
  else()
    target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:fleetscan_warnings>)
  endif()
  file(GLOB own CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT ARG_NO_HEADERS AND (ARG_HEADERS OR ARG_INTERNAL OR own))
    fleetscan_headers(${target} HEADERS ${ARG_HEADERS} INTERNAL ${ARG_INTERNAL})
  endif()
endfunction()

# add_executable with the warnings. It sees the headers of what it links
# only: a folder's headers belong to its libraries.
function(fleetscan_executable target)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE fleetscan_warnings)
endfunction()

# The program's libraries and what each links of ours, one line each, from
# the targets as they are: the README's list of layers is checked against
# it (the test readme_lists_the_libraries), so that the two cannot drift.
function(_fleetscan_collect_libraries folder result)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  set(found)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${folder})
    # Ours, not the tests', the benchmarks' or the build's own helpers.
    if(type MATCHES "LIBRARY$" AND target MATCHES "^fleetscan_" AND NOT target MATCHES
       "_internal$|_resources_|^fleetscan_(warnings|version|test_.*|qt_test_main|window_test_support|bench_.*|read_fault|searchkit|searchkit_shared)$"
       AND NOT path MATCHES "(^|/)tests$")
      get_target_property(links ${target} LINK_LIBRARIES)
      if(type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
      endif()
      set(ours)
      foreach(link IN LISTS links)
        string(REGEX REPLACE "^\\$<BUILD_INTERFACE:(.*)>$" "\\1" link "${link}")
        if(link MATCHES "^fleetscan_" AND NOT link MATCHES "^fleetscan_(warnings|version)$")
          string(REGEX REPLACE "^fleetscan_searchkit_objects$" "fleetscan_searchkit" link "${link}")
          list(APPEND ours ${link})
        endif()
      endforeach()
      list(REMOVE_DUPLICATES ours)
      list(SORT ours)
      list(JOIN ours ", " ours)
      if(NOT ours)
        set(ours "nothing of ours")
      endif()
      # The kit's objects are the kit: its static and shared libraries are made of them.
      string(REGEX REPLACE "^fleetscan_searchkit_objects$" "fleetscan_searchkit" target "${target}")
      list(APPEND found "- `${target}` (${path}/) links ${ours}")
    endif()
  endforeach()
  foreach(subfolder IN LISTS subfolders)
    _fleetscan_collect_libraries(${subfolder} more)
    list(APPEND found ${more})
  endforeach()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

function(fleetscan_write_library_list file)
  _fleetscan_collect_libraries(${PROJECT_SOURCE_DIR} lines)
  list(JOIN lines "\n" text)
  file(WRITE ${file} "${text}\n")
endfunction()
