# A generator that runs on the build machine while the library is built.
# Natively it is an ordinary program of the build; when cross-building it is
# compiled with the build machine's own C++ compiler, since the target's
# binaries do not run here.  The program's path is in the global property
# CAMCORE_HOST_TOOL_<name>.
function(camcore_host_tool name src)
  if(CMAKE_CROSSCOMPILING)
    find_program(CAMCORE_HOST_CXX NAMES c++ g++ clang++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}-host)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CAMCORE_HOST_CXX} -std=c++17 -O2 -Wall -Wextra -Werror -o ${out} ${src}
      DEPENDS ${src}
      COMMENT "Building ${name} for the build machine")
    add_custom_target(${name} DEPENDS ${out})
    set_property(GLOBAL PROPERTY CAMCORE_HOST_TOOL_${name} ${out})
  else()
    add_executable(${name} ${src})
    target_compile_options(${name} PRIVATE ${CAMCORE_WARNINGS})
    set_property(GLOBAL PROPERTY CAMCORE_HOST_TOOL_${name} $<TARGET_FILE:${name}>)
  endif()
endfunction()
