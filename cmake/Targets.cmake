# What every target of this project says about itself: its warnings, its own include folder, and
# (inside a user's project that set no build type) its optimisation.

# Warnings are the targets' own, not the dependencies': GoogleTest or a peer's headers must not
# stop our build. COMPILE_WARNING_AS_ERROR (ON in the presets the tests run) makes a new warning
# a failing build; `cmake --compile-no-warning-as-error` turns that off for one configure.
function(valbench_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # What a Release build has: valbench measured unoptimised measures nothing, and its run-time
  # checks its invariants with assert in debug builds only.
  if(VALBENCH_OWN_OPTIMISATION)
    target_compile_options(${target} PRIVATE -O3)
    target_compile_definitions(${target} PRIVATE NDEBUG)
  endif()
  # Silent narrowing is a bug here more often than not (80-bit values, 32-bit Windows sizes).
  # clang's -Wconversion is a different, louder set; the clang build is the fuzz build only.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wconversion)
  endif()
endfunction()

# A library's headers are reached as "<folder>/<name>.h" from the project root, and only by the
# targets that link it. The project root itself is on nobody's include path: each library adds a
# folder of its own holding one link, <folder> -> the sources, so a file that includes a header
# of a library it does not link fails to compile.
#   valbench_own_headers(valbench_runtime runtime)
#   valbench_own_headers(lab_stats tools/lab/stats)
function(valbench_own_headers target folder)
  set(root "${PROJECT_BINARY_DIR}/headers/${target}")
  get_filename_component(parent "${root}/${folder}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  if(NOT IS_SYMLINK "${root}/${folder}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC "$<BUILD_INTERFACE:${root}>")
endfunction()
