# Include floors: a subsystem may include its own floor and the floors below,
# never one above; tools include only the public headers.
#
#   cmake -DROOT=<source tree> -P layering.cmake
#
# A folder of src/ missing from the table fails too: each new subsystem is
# given its floor here (and in the README's layout table).
set(FLOOR_base 0)  # include/camcore/base.h, below everything
foreach(s util diag ipc)
  set(FLOOR_${s} 1)
endforeach()
foreach(s system capability storage hwio config)
  set(FLOOR_${s} 2)
endforeach()
foreach(s sysreq peers media osd net firmware identity)
  set(FLOOR_${s} 3)
endforeach()

# Public headers whose name is not their subsystem's.
set(HEADER_OF_charset util)
set(HEADER_OF_device_settings util)
# The schedule and action building blocks are shared plain records that the
# utilities' arming checks read too.
set(HEADER_OF_config_blocks util)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P layering.cmake")
endif()

set(faults "")

# The subsystem an include names: "camcore/config_sections.h" is config's,
# "util/spawn.h" util's; "" for anything else (system headers, local files).
function(included_subsystem inc out)
  set(r "")
  set(alias "")
  if(inc MATCHES "^camcore/([a-z0-9_]+)\\.h$")
    set(alias ${CMAKE_MATCH_1})
  endif()
  if(alias AND DEFINED HEADER_OF_${alias})
    set(r ${HEADER_OF_${alias}})
  elseif(inc MATCHES "^camcore/([a-z0-9]+)[_.]")
    set(r ${CMAKE_MATCH_1})
  elseif(inc MATCHES "^([a-z0-9_]+)/" AND IS_DIRECTORY ${ROOT}/src/${CMAKE_MATCH_1})
    set(r ${CMAKE_MATCH_1})
  endif()
  set(${out} "${r}" PARENT_SCOPE)
endfunction()

# Lines '#include "x"' of a file as "line:x" entries.
function(quoted_includes file out)
  file(STRINGS ${file} lines)
  set(r "")
  set(n 0)
  foreach(l IN LISTS lines)
    math(EXPR n "${n} + 1")
    if(l MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      list(APPEND r "${n}:${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${r}" PARENT_SCOPE)
endfunction()

function(check_floor file own)
  if(NOT DEFINED FLOOR_${own})
    set(faults "${faults}${file}: subsystem ${own} has no floor in tests/checks/layering.cmake\n" PARENT_SCOPE)
    return()
  endif()
  quoted_includes(${ROOT}/${file} incs)
  foreach(e IN LISTS incs)
    string(REGEX REPLACE "^([0-9]+):(.*)" "\\1" line "${e}")
    string(REGEX REPLACE "^([0-9]+):(.*)" "\\2" inc "${e}")
    included_subsystem("${inc}" target)
    if(target STREQUAL "")
      continue()
    endif()
    if(NOT DEFINED FLOOR_${target})
      set(faults "${faults}${file}:${line}: ${inc}: subsystem ${target} has no floor\n")
    elseif(FLOOR_${target} GREATER FLOOR_${own})
      set(faults "${faults}${file}:${line}: ${own} (floor ${FLOOR_${own}}) includes ${inc} of ${target} (floor ${FLOOR_${target}})\n")
    endif()
  endforeach()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/src/*.h ${ROOT}/src/*.cpp ${ROOT}/src/*.c ${ROOT}/src/*.inc)
foreach(f IN LISTS sources)
  string(REGEX REPLACE "^src/([^/]+)/.*" "\\1" own "${f}")
  check_floor(${f} ${own})
endforeach()

file(GLOB headers RELATIVE ${ROOT} ${ROOT}/include/camcore/*.h)
foreach(f IN LISTS headers)
  string(REGEX REPLACE "^include/camcore/([a-z0-9_]+)\\.h$" "\\1" name "${f}")
  if(DEFINED HEADER_OF_${name})
    set(own ${HEADER_OF_${name}})
  else()
    string(REGEX REPLACE "^include/camcore/([a-z0-9]+).*" "\\1" own "${f}")
  endif()
  check_floor(${f} ${own})
endforeach()

# Tools are programs like any other: the public headers, their own files.
file(GLOB_RECURSE tool_sources RELATIVE ${ROOT} ${ROOT}/tools/*.h ${ROOT}/tools/*.cpp ${ROOT}/tools/*.c)
foreach(f IN LISTS tool_sources)
  quoted_includes(${ROOT}/${f} incs)
  foreach(e IN LISTS incs)
    string(REGEX REPLACE "^([0-9]+):(.*)" "\\1" line "${e}")
    string(REGEX REPLACE "^([0-9]+):(.*)" "\\2" inc "${e}")
    included_subsystem("${inc}" target)
    if(inc MATCHES "(^|/)src/" OR (NOT target STREQUAL "" AND NOT inc MATCHES "^camcore/"))
      set(faults "${faults}${f}:${line}: a tool includes ${inc}, an internal header of the library\n")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "includes that run up a floor or into the library's internals:\n${faults}")
endif()
list(LENGTH sources ns)
list(LENGTH tool_sources nt)
message(STATUS "layering: ${ns} library files and ${nt} tool files keep their floors")
