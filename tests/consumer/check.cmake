# Installs the build in BUILD_DIR into WORK_DIR/prefix, checks what was installed, then builds
# the consumer project three ways and runs each build: against the installed CMake package,
# with the flags that pkg-config gives for the installed zorvel.pc, and from the source tree
# SOURCE_DIR by add_subdirectory, with GoogleTest hidden. Last, zorvel itself configures without
# GoogleTest, and its library alone builds no executable.
# Run with cmake -D BUILD_DIR=... -D SOURCE_DIR=... -D WORK_DIR=... -D GENERATOR=...
#   -D CXX_COMPILER=... -D LIBDIR=... -D VERSION=... -P check.cmake
set(consumer ${CMAKE_CURRENT_LIST_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out
                  TIMEOUT 600)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}\nfailed (${status}):\n${out}")
  endif()
endfunction()

function(check_consumer folder program)
  set(values ${folder}/values.txt)
  execute_process(COMMAND ${program} ${values} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 60)
  set(expected "header: values\nline 2: 255\nline 3: 4096\nline 4: -16\n")
  string(APPEND expected "line 5: ADA.IO_EXCEPTIONS.DATA_ERROR\nversion ${VERSION}\n")
  string(APPEND expected "library ${VERSION}\n")
  if(NOT status EQUAL 0 OR NOT out STREQUAL expected OR NOT err STREQUAL "")
    message(FATAL_ERROR "${program}: status ${status}\nstdout:\n${out}\nstderr:\n${err}")
  endif()
  file(READ ${values} written)
  if(NOT written STREQUAL "values\n16#FF#\n16#1000#\n-16#10#\nzz\n")
    message(FATAL_ERROR "${program} wrote:\n${written}")
  endif()
  message(STATUS "${program}: as expected")
endfunction()

function(check_cmake_consumer name)
  set(folder ${WORK_DIR}/${name})
  run(${CMAKE_COMMAND} -S ${consumer} -B ${folder} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_CXX_COMPILER=${CXX_COMPILER} ${ARGN})
  run(${CMAKE_COMMAND} --build ${folder})
  check_consumer(${folder} ${folder}/consumer)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(installed bin/quandrel share/man/man1/quandrel.1 share/man/man7/zorvel.7
        share/doc/zorvel/LICENSE share/doc/zorvel/CHANGELOG.md share/doc/zorvel/using.md
        share/doc/zorvel/messages.md include/zorvel/version.h
        include/zorvel/textio/text_output.h ${LIBDIR}/cmake/zorvel/zorvelConfig.cmake
        ${LIBDIR}/cmake/zorvel/zorvelConfigVersion.cmake ${LIBDIR}/pkgconfig/zorvel.pc)
  if(NOT EXISTS ${prefix}/${installed})
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()

check_cmake_consumer(package -DZORVEL_FROM=package -DCMAKE_PREFIX_PATH=${prefix})

# A shared library is found by the run-time linker through LD_LIBRARY_PATH.
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
set(ENV{LD_LIBRARY_PATH} ${prefix}/${LIBDIR})
execute_process(COMMAND pkg-config --cflags --libs zorvel OUTPUT_VARIABLE flags
                COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(flags UNIX_COMMAND "${flags}")
file(MAKE_DIRECTORY ${WORK_DIR}/pkg-config)
run(${CXX_COMPILER} -std=c++20 -o ${WORK_DIR}/pkg-config/consumer ${consumer}/consumer.cpp
    ${flags})
check_consumer(${WORK_DIR}/pkg-config ${WORK_DIR}/pkg-config/consumer)

check_cmake_consumer(source -DZORVEL_FROM=source -DZORVEL_SOURCE=${SOURCE_DIR}
                     -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)

# The library alone, as the guide installs it, configures without GoogleTest: the tests are
# skipped with a note, and nothing else than the library is built.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/library-only
                -G ${GENERATOR} -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out MATCHES "zorvel: GoogleTest not found, tests skipped")
  message(FATAL_ERROR "configuring without GoogleTest (${status}):\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/library-only
                -DZORVEL_TESTS=OFF -DZORVEL_EXAMPLES=OFF -DZORVEL_PROGRAM=OFF
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR out MATCHES "GoogleTest")
  message(FATAL_ERROR "configuring the library alone (${status}):\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/library-only -- -n
                OUTPUT_VARIABLE planned COMMAND_ERROR_IS_FATAL ANY)
if(planned MATCHES "Linking CXX executable")
  message(FATAL_ERROR "the library alone builds an executable:\n${planned}")
endif()
message(STATUS "the library alone: configured without GoogleTest")
