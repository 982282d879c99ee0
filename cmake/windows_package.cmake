# The Windows ZIP: the programs in bin/, the README, the licence and the
# manual pages as plain text with CR LF line ends.
find_program(GROFF groff REQUIRED)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME maptools-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGING_INSTALL_PREFIX "")
set(CPACK_STRIP_FILES ON)

set(manual_texts)
foreach(page IN LISTS MAN_PAGES)
  string(REGEX REPLACE "\\.[0-9]$" "" name ${page})
  set(text ${CMAKE_BINARY_DIR}/manual/${name}.txt)
  add_custom_command(OUTPUT ${text}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/manual
    COMMAND sh -c "GROFF_NO_SGR=1 '${GROFF}' -man -Tascii -P-bcou \"$1\" | sed 's/$/\\r/' > \"$2\"" sh
      ${MAN_DIR}/${page} ${text}
    DEPENDS ${MAN_DIR}/${page}
    VERBATIM)
  list(APPEND manual_texts ${text})
endforeach()
add_custom_target(manual_texts ALL DEPENDS ${manual_texts})

install(FILES ${manual_texts} DESTINATION manual)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION .)
