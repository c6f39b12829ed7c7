# cmake -DCOMPILER=c++ -DINCLUDES=dir|... -DOWN=header -DFORBIDDEN=header|...
#       -DFIXTURE=upward_include.cpp -P unreachable_headers.cmake
# Compiles the fixture with a target's include directories: with its own
# header alone it must compile, and with each forbidden header it must fail
# because that header is not found.
string(REPLACE "|" ";" _includes "${INCLUDES}")
string(REPLACE "|" ";" _forbidden "${FORBIDDEN}")
set(_flags -std=c++20 -fsyntax-only)
foreach(_d ${_includes})
  list(APPEND _flags -I${_d})
endforeach()

function(_compile forbidden result output)
  execute_process(COMMAND ${COMPILER} ${_flags} "-DVORELIS_OWN_HEADER=\"${OWN}\""
                          "-DVORELIS_FORBIDDEN_HEADER=\"${forbidden}\"" ${FIXTURE}
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  set(${result} ${_rc} PARENT_SCOPE)
  set(${output} "${_out}" PARENT_SCOPE)
endfunction()

_compile(${OWN} _rc _out)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${OWN}, a header of the target's own, does not compile:\n${_out}")
endif()
set(_failed 0)
foreach(_h ${_forbidden})
  _compile(${_h} _rc _out)
  string(FIND "${_out}" "${_h}" _named)
  if(_rc EQUAL 0)
    message(SEND_ERROR "${_h} is within reach of a layer below it or beside it")
  elseif(_named LESS 0 OR NOT _out MATCHES "No such file|not found")
    message(SEND_ERROR "${_h}: the compile failed, but not for want of the header:\n${_out}")
  else()
    message(STATUS "out of reach: ${_h}")
  endif()
endforeach()
