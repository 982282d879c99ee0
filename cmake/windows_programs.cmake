# MAPTOOLS_WINE: cross-build the file programs for Windows into win64/ beside
# this build, pack them, and run the program tests on the packed ones under Wine.
include(ExternalProject)

find_program(MAPTOOLS_WINE_COMMAND NAMES wine64 wine HINTS /usr/lib/wine REQUIRED)
find_program(MAPTOOLS_WINESERVER NAMES wineserver64 wineserver HINTS /usr/lib/wine REQUIRED)

# The programs the Windows build makes (the viewers write pictures to files); the editor waits for a console port.
set(WINDOWS_PROGRAMS mapmerge timmerge mapdump mapdiff mapemu fuelcols fuelrows)
set(WINDOWS_BUILD_DIR ${CMAKE_BINARY_DIR}/win64)
set(WINDOWS_PACKAGE maptools-${PROJECT_VERSION}-win64)
# The tests unpack the ZIP here and run what it holds.
set(WINDOWS_PROGRAM_DIR ${WINDOWS_BUILD_DIR}/unpacked/${WINDOWS_PACKAGE}/bin)
set(WINE_PREFIX_DIR ${WINDOWS_BUILD_DIR}/wine-prefix)

# The MinGW root has no toml++: the cross build compiles the host's headers
# in, from a folder that holds them alone (not the rest of /usr/include).
find_path(MAPTOOLS_HOST_TOML_INCLUDE toml++/toml.h REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/toml-headers)
file(CREATE_LINK ${MAPTOOLS_HOST_TOML_INCLUDE}/toml++ ${CMAKE_BINARY_DIR}/toml-headers/toml++ SYMBOLIC)

ExternalProject_Add(windows_programs
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${WINDOWS_BUILD_DIR}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
    -DCMAKE_BUILD_TYPE=Release
    -DMAPTOOLS_WERROR=${MAPTOOLS_WERROR}
    -DMAPTOOLS_TOML_HEADERS=${CMAKE_BINARY_DIR}/toml-headers
  BUILD_ALWAYS ON
  INSTALL_COMMAND "")
# The ZIP's time stamps from the last commit (or a fixed day outside a
# checkout), so the same sources give the same bytes.
execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  OUTPUT_VARIABLE WINDOWS_ZIP_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_failed)
if(git_failed OR NOT WINDOWS_ZIP_EPOCH)
  set(WINDOWS_ZIP_EPOCH 1798243200)
endif()
ExternalProject_Add_Step(windows_programs zip
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${WINDOWS_ZIP_EPOCH}
    ${CMAKE_CPACK_COMMAND} --config ${WINDOWS_BUILD_DIR}/CPackConfig.cmake -G ZIP > cpack.log
  WORKING_DIRECTORY ${WINDOWS_BUILD_DIR}
  DEPENDEES build
  ALWAYS ON)
