# zelex_install_library(<target> DESCRIPTION <text> [PUBLIC_REQUIRES <modules>] [REQUIRES <modules>]
#                       [HEADERS <files>])
#
# Gives a shared library its SONAME (from the project's major version),
# installs it into the zelexTargets export set with its public headers, and
# writes and installs a pkg-config file named after the library.  PUBLIC_REQUIRES
# are pkg-config modules whose headers the public header includes; REQUIRES
# are needed only to link.
function(zelex_install_library target)
  cmake_parse_arguments(ARG "" "DESCRIPTION" "PUBLIC_REQUIRES;REQUIRES;HEADERS" ${ARGN})
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR})
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
  install(TARGETS ${target} EXPORT zelexTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  if(ARG_HEADERS)
    install(FILES ${ARG_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  endif()
  get_target_property(ZX_PC_NAME ${target} OUTPUT_NAME)
  if(NOT ZX_PC_NAME)
    set(ZX_PC_NAME ${target})
  endif()
  set(ZX_PC_DESCRIPTION "${ARG_DESCRIPTION}")
  string(REPLACE ";" " " ZX_PC_REQUIRES "${ARG_REQUIRES}")
  string(REPLACE ";" " " ZX_PC_PUBLIC_REQUIRES "${ARG_PUBLIC_REQUIRES}")
  # From <prefix>/<libdir>/pkgconfig back up to <prefix>.
  file(RELATIVE_PATH ZX_PC_UP /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" ZX_PC_UP "${ZX_PC_UP}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/library.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${ZX_PC_NAME}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${ZX_PC_NAME}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
