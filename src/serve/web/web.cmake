# The web page's files, compiled into the program as byte arrays by
# embed.cmake (CMake alone, no other tool). Included by the service's
# CMakeLists.txt, so that the generated source belongs to its folder:
# vorelis_embed_web(target) adds it to the target that holds web_files.cpp.
set(_vorelis_web_dir ${CMAKE_CURRENT_LIST_DIR})

function(vorelis_embed_web target)
  set(_files ${_vorelis_web_dir}/index.html ${_vorelis_web_dir}/app.js
             ${_vorelis_web_dir}/style.css ${_vorelis_web_dir}/favicon.svg)
  set(_data ${CMAKE_CURRENT_BINARY_DIR}/web_data.cpp)
  add_custom_command(
    OUTPUT ${_data}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${_data} "-DFILES=${_files}"
            -P ${_vorelis_web_dir}/embed.cmake
    DEPENDS ${_files} ${_vorelis_web_dir}/embed.cmake
    COMMENT "Web page files compiled into the program"
    VERBATIM)
  target_sources(${target} PRIVATE ${_data})
endfunction()
