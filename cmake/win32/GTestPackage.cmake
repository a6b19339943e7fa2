# GoogleTest for the Windows build, from the sources Debian installs (/usr/src/googletest):
# configured, built and installed once into the build folder with this build's tool chain, at
# configure time, so that find_package(GTest) finds it as it finds Debian's on the host.
set(VALBENCH_WIN32_GTEST_PREFIX ${CMAKE_BINARY_DIR}/_deps/googletest)
set(stamp ${VALBENCH_WIN32_GTEST_PREFIX}/installed.stamp)
if(NOT EXISTS ${stamp})
  if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
    message(FATAL_ERROR "/usr/src/googletest is missing: run tools/bootstrap.sh test")
  endif()
  message(STATUS "Building GoogleTest for Windows into ${VALBENCH_WIN32_GTEST_PREFIX}")
  set(work ${CMAKE_BINARY_DIR}/_deps/googletest-build)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S /usr/src/googletest -B ${work}
      -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_INSTALL_PREFIX=${VALBENCH_WIN32_GTEST_PREFIX} -DBUILD_GMOCK=OFF
      -Dgtest_disable_pthreads=ON --log-level=WARNING
    RESULT_VARIABLE configured OUTPUT_QUIET)
  if(configured EQUAL 0)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${work} --target install -j 4
      RESULT_VARIABLE built OUTPUT_QUIET)
  endif()
  if(NOT configured EQUAL 0 OR NOT built EQUAL 0)
    message(FATAL_ERROR "GoogleTest for Windows did not build (in ${work})")
  endif()
  file(TOUCH ${stamp})
endif()
