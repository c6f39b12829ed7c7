# The Debian package (make deb): CPack's DEB generator on an installation
# configured for /usr, its dependencies found by dpkg-shlibdeps.
include(GNUInstallDirs)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorelis)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_CONTACT "VORELIS maintainers <maintainers@users.noreply.c-seed-1465a46e.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "look up chemical substances by trivial name, CAS number or formula")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "VORELIS is a database of chemical substances and their German trivial names,
with their CAS numbers, molecular formulas, molar masses, melting and boiling
points, densities, vapour pressures and odour thresholds. Its full-screen
terminal program (German) searches by name fragment, CAS number or molecular
formula, shows and prints substance sheets and fills in an update form.
The same searches run from the command line without a terminal and write
text, CSV or JSON, and over HTTP (vorelis serve, with a systemd unit,
vorelis-serve.service, that is not enabled by the package).
.
The tools vorelis-import, vorelis-export and vorelis-check build a database
from CSV files, write it back as CSV and check it before it is shipped.
A demo database of 274 substances is installed under ${CMAKE_INSTALL_FULL_DATADIR}/vorelis/demo.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The copyright file in Debian's machine-readable format: the copyright
# lines and the licence text of LICENSE.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE _lines)
set(VORELIS_COPYRIGHT "")
set(VORELIS_LICENSE_TEXT "")
set(_in_text FALSE)
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^Copyright (\\([cC]\\) |© )?(.*)$")
    list(APPEND VORELIS_COPYRIGHT "${CMAKE_MATCH_2}")
  elseif(_line MATCHES "^Permission ")
    set(_in_text TRUE)
  endif()
  if(_in_text)
    if(_line STREQUAL "")
      string(APPEND VORELIS_LICENSE_TEXT " .\n")
    else()
      string(APPEND VORELIS_LICENSE_TEXT " ${_line}\n")
    endif()
  endif()
endforeach()
list(JOIN VORELIS_COPYRIGHT "\n " VORELIS_COPYRIGHT)
string(STRIP "${VORELIS_LICENSE_TEXT}" VORELIS_LICENSE_TEXT)
set(VORELIS_LICENSE_TEXT " ${VORELIS_LICENSE_TEXT}")
configure_file(${PROJECT_SOURCE_DIR}/dist/debian/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The package's own form of the files, made in its staging root after
# everything else is installed there: the compilers' notes taken out of the
# stripped programs, manual pages and changelog compressed, the licence in
# the copyright file instead of a file of its own.
set(CPACK_CUSTOM_INSTALL_VARIABLES VORELIS_DEBIAN_PACKAGE=ON)
install(CODE "set(_strip \"${CMAKE_STRIP}\")")
install(CODE [[
  if(VORELIS_DEBIAN_PACKAGE)
    set(_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    file(GLOB _programs "${_root}/bin/*")
    execute_process(COMMAND "${_strip}" --remove-section=.comment --remove-section=.note ${_programs}
                    COMMAND_ERROR_IS_FATAL ANY)
    file(GLOB _pages "${_root}/share/man/man1/*.1")
    foreach(_file ${_pages} "${_root}/share/doc/vorelis/changelog")
      execute_process(COMMAND gzip -9nf "${_file}" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    file(REMOVE "${_root}/share/doc/vorelis/LICENSE")
  endif()
]])
include(CPack)
