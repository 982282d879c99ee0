# The Windows ZIP: the programs in bin/, README.txt and LICENSE.txt, and the
# manual pages as plain text, every text file with CR LF line ends, as
# Notepad shows them. Packed with SOURCE_DATE_EPOCH set, it is the same bytes
# from the same sources.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME maptools-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGING_INSTALL_PREFIX "")
set(CPACK_STRIP_FILES ON)

# The manual pages as text need groff; without it the ZIP has none, and says so.
find_program(GROFF groff)
set(manual_texts)
if(GROFF)
  foreach(page IN LISTS MAN_PAGES)
    string(REGEX REPLACE "\\.[0-9]$" "" name ${page})
    set(text ${CMAKE_BINARY_DIR}/manual/${name}.txt)
    add_custom_command(OUTPUT ${text}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/manual
      COMMAND sh -c "GROFF_NO_SGR=1 '${GROFF}' -Wchar -man -Tascii -P-bcou \"$1\" | sed 's/$/\\r/' > \"$2\"" sh
        ${MAN_DIR}/${page} ${text}
      DEPENDS ${MAN_DIR}/${page}
      VERBATIM)
    list(APPEND manual_texts ${text})
  endforeach()
  add_custom_target(manual_texts ALL DEPENDS ${manual_texts})
  install(FILES ${manual_texts} DESTINATION manual)
  set(WINDOWS_MANUAL_LINE "  manual\\          every program's manual page as text: every message and\n                     exit status\n")
else()
  message(STATUS "groff not found: the Windows ZIP holds no manual pages (scripts/setup test installs groff-base)")
  set(WINDOWS_MANUAL_LINE "")
endif()

# The README for Windows users, with what this build holds.
set(WINDOWS_VIEWER_LINES "")
if(fuelcols IN_LIST MAPTOOLS_PROGRAMS)
  set(WINDOWS_VIEWER_LINES "  bin\\fuelcols.exe   draws the fuel table as curves, one per column, into an\n                     SVG or PBM picture\n  bin\\fuelrows.exe   the same with one curve per row\n")
endif()
set(WINDOWS_MAPEMU_LINES "")
if(mapemu IN_LIST MAPTOOLS_PROGRAMS)
  set(WINDOWS_MAPEMU_LINES "  bin\\mapemu.exe     loads an image into an EPROM emulator on a COM port\n")
endif()
set(WINDOWS_GRAPH_SECTION "")
if(fuelcols IN_LIST MAPTOOLS_PROGRAMS)
  set(WINDOWS_GRAPH_SECTION "
Seeing the fuel graph
---------------------

fuelcols.exe and fuelrows.exe draw the graph into a picture file, named by
MAPTOOLS_DISPLAY (svg:FILE or pbm:FILE), and wait for Enter; open the SVG in
any web browser:

  set MAPTOOLS_DISPLAY=svg:fuel.svg
  fuelcols map.txt < NUL
  start fuel.svg

In PowerShell: $env:MAPTOOLS_DISPLAY = \"svg:fuel.svg\". Without
MAPTOOLS_DISPLAY they say in one line how to write the graph to a file.
")
endif()
configure_file(${CMAKE_SOURCE_DIR}/package/README-windows.txt ${CMAKE_BINARY_DIR}/README-windows.txt @ONLY)
foreach(pair IN ITEMS "README-windows.txt|README.txt" "LICENSE|LICENSE.txt")
  string(REPLACE "|" ";" pair ${pair})
  list(GET pair 0 from)
  list(GET pair 1 to)
  if(from STREQUAL "LICENSE")
    set(from_path ${CMAKE_SOURCE_DIR}/LICENSE)
  else()
    set(from_path ${CMAKE_BINARY_DIR}/${from})
  endif()
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/zip-text/${to}
    COMMAND ${CMAKE_COMMAND} -DIN=${from_path} -DOUT=${CMAKE_BINARY_DIR}/zip-text/${to}
      -P ${CMAKE_SOURCE_DIR}/cmake/crlf_text.cmake
    DEPENDS ${from_path} ${CMAKE_SOURCE_DIR}/cmake/crlf_text.cmake)
  list(APPEND zip_texts ${CMAKE_BINARY_DIR}/zip-text/${to})
endforeach()
add_custom_target(zip_texts ALL DEPENDS ${zip_texts})
install(FILES ${zip_texts} DESTINATION .)
