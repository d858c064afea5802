# The Debian package: `cpack -G DEB` in the build folder writes
# morvat_<version>_amd64.deb with the programs in /usr/bin, each with a manual
# page, the module in /usr/lib/morvat/ and its header in /usr/include/morvat/,
# and the network server's system unit with a commented example of its
# settings. The unit is installed disabled: a shared server needs settings,
# certificates and an account that only its administrator can give it.
#
# The module is a plugin that morvat-host opens by path (../lib/morvat beside
# the program, the same layout in the build tree and installed), not a
# library that programs link: kept out of the linker's search path, it needs
# no SONAME, no shlibs file and no RPATH in any program.

find_program(HELP2MAN_PROGRAM help2man)
find_program(GZIP_PROGRAM gzip)
if(NOT HELP2MAN_PROGRAM OR NOT GZIP_PROGRAM)
    message(FATAL_ERROR "help2man and gzip make the manual pages; scripts/bootstrap installs them")
endif()

set(MORVAT_MODULE_DIR lib/morvat)
add_custom_target(morvat_manpages ALL)

# morvat_packaged_program(<target> <summary>)
# Installs the program in bin/ with a manual page written by help2man from its
# --help and --version, <summary> being the page's one-line description.
function(morvat_packaged_program target summary)
    install(TARGETS ${target} RUNTIME DESTINATION bin)
    set(page ${CMAKE_BINARY_DIR}/man/${target}.1)
    # help2man decodes an included file as UTF-8 but not its --name argument.
    set(name_section ${CMAKE_BINARY_DIR}/man/${target}.h2m)
    file(WRITE ${name_section} "[NAME]\n${target} \\- ${summary}\n")
    # In the sanitizer build the page is made too; the leak check is the
    # tests' business, not the manual's.
    add_custom_command(OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            ${HELP2MAN_PROGRAM} --no-info --no-discard-stderr --locale=C.UTF-8
            --include=${name_section} --output=${page} $<TARGET_FILE:${target}>
        COMMAND ${GZIP_PROGRAM} -9nf ${page}
        DEPENDS ${target} ${name_section}
        COMMENT "Manual page of ${target}"
        VERBATIM)
    add_custom_target(${target}_manpage DEPENDS ${page}.gz)
    add_dependencies(morvat_manpages ${target}_manpage)
    install(FILES ${page}.gz DESTINATION share/man/man1)
endfunction()

morvat_packaged_program(morvat-host "carga el módulo de vacaciones en su ventana")
morvat_packaged_program(morvat-pvaca "programa las vacaciones de una empresa sin pantalla")
morvat_packaged_program(morvat-seed "escribe datos de demostración e importa días festivos")
morvat_packaged_program(morvat-server "sirve el módulo de vacaciones a los puestos de la red")

install(TARGETS DIzArudo LIBRARY DESTINATION ${MORVAT_MODULE_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/DIzArudo.h DESTINATION include/morvat)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/morvat-host.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/morvat-host.svg
    DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION share/doc/morvat)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/morvat-server.service DESTINATION lib/systemd/system)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/morvat-server.ini
    DESTINATION share/doc/morvat/examples)

# A native package's changelog, whose newest entry carries the project's version.
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
    COMMAND ${GZIP_PROGRAM} -9nkf ${CMAKE_BINARY_DIR}/doc/changelog
    DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog
    VERBATIM)
add_custom_target(morvat_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION share/doc/morvat)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvat)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Morvat maintainers <maintainers@morvat.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "vacation scheduling for payroll clerks")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Schedules the vacations that employees have deferred or accrued, on an\n"
    "embedded SQLite database or a shared PostgreSQL one: the host program with\n"
    "its window, the same job without a screen for scripts, a demo database\n"
    "writer with an iCalendar holiday import, the module with its C header, and\n"
    "the application server that serves a whole department over TLS.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps sees what the programs link; the database drivers are
# plugins the toolkit opens by name, so they are named here.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql")
# Forms draw Arial as its metric twin; the standard dialogs speak Spanish.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, qt6-translations-l10n")
include(CPack)
