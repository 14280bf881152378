# Installs the build in BUILD_DIR into WORK_DIR/prefix, checks what was installed (and that no
# internal header and nothing of the C library's stream layout reaches a user), then builds the
# consumer project three ways and runs each build: against the installed CMake package, with the
# flags that pkg-config gives for the installed zorvel.pc, and from the source tree SOURCE_DIR by
# add_subdirectory, with GoogleTest hidden. Last, zorvel itself configures without GoogleTest,
# and its library alone builds no executable.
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

# The installed headers are the contract: no internal folder, and the umbrella header compiles
# on its own without a warning. What its own text brings into a user's translation unit names
# no field or macro of the C library's streams and no build choice of the library; the
# standard headers it includes are the C++ library's business and left out of the look.
file(GLOB_RECURSE internal_headers ${prefix}/include/zorvel/*)
list(FILTER internal_headers INCLUDE REGEX "/internal/")
if(internal_headers)
  message(FATAL_ERROR "internal headers installed: ${internal_headers}")
endif()
set(umbrella ${WORK_DIR}/umbrella.cpp)
file(WRITE ${umbrella} "#include \"zorvel/zorvel.h\"\n")
set(strict -std=c++20 -Wall -Wextra -Wpedantic -Werror -I${prefix}/include)
run(${CXX_COMPILER} ${strict} -fsyntax-only ${umbrella})
execute_process(COMMAND ${CXX_COMPILER} ${strict} -E ${umbrella} OUTPUT_VARIABLE preprocessed
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CXX_COMPILER} ${strict} -E -dM ${umbrella} OUTPUT_VARIABLE macros
                COMMAND_ERROR_IS_FATAL ANY)
# The lines that come from zorvel's own headers, found by the compiler's line markers; the
# characters that a CMake list treats as its own are replaced first.
string(REGEX REPLACE "[][;]" "," preprocessed "${preprocessed}")
string(REPLACE "\n" ";" preprocessed "${preprocessed}")
set(own_text "")
set(in_own FALSE)
foreach(line IN LISTS preprocessed)
  if(line MATCHES "^# [0-9]+ \"([^\"]*)\"")
    string(FIND "${CMAKE_MATCH_1}" "${prefix}/include/zorvel/" at)
    set(in_own FALSE)
    if(at EQUAL 0)
      set(in_own TRUE)
    endif()
  elseif(in_own)
    string(APPEND own_text "${line}\n")
  endif()
endforeach()
if(NOT own_text MATCHES "Scan_Integer")
  message(FATAL_ERROR "the line markers of the installed headers were not found")
endif()
foreach(name _IO_ ZORVEL_PORTABLE_STDIO ZORVEL_GLIBC_STDIO c_stdio)
  string(FIND "${own_text}" "${name}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the installed headers show ${name} to a user")
  endif()
endforeach()
if(macros MATCHES "ZORVEL_[A-Z_]*STDIO")
  message(FATAL_ERROR "the installed headers define ${CMAKE_MATCH_0}")
endif()

check_cmake_consumer(package -DZORVEL_FROM=package -DCMAKE_PREFIX_PATH=${prefix})

# A shared library is found by the run-time linker through LD_LIBRARY_PATH.
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
set(ENV{LD_LIBRARY_PATH} ${prefix}/${LIBDIR})
execute_process(COMMAND pkg-config --cflags --libs zorvel OUTPUT_VARIABLE flags
                COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(flags UNIX_COMMAND "${flags}")
file(MAKE_DIRECTORY ${WORK_DIR}/pkg-config)
if(flags MATCHES "ZORVEL_")
  message(FATAL_ERROR "zorvel.pc passes a build choice of the library: ${flags}")
endif()
run(${CXX_COMPILER} -std=c++20 -Wall -Wextra -Werror -o ${WORK_DIR}/pkg-config/consumer
    ${consumer}/consumer.cpp ${flags})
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
