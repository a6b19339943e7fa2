# The version is project(valbench VERSION ...) alone: the library header, --version, the lab's
# JSON, the packages and the Windows version resources all come from it.
# A VERSIONINFO resource for a Windows program: product name, version, description.
function(valbench_version_resource target description)
  if(WIN32)
    set(VALBENCH_RC_NAME ${target})
    set(VALBENCH_RC_DESCRIPTION "${description}")
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
  endif()
endfunction()
