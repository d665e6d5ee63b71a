# Writes pxfx.pc into OUTPUT from cmake/pxfx.pc.in: paths relative to the .pc file, from the
# directories the install uses, so a multiarch CMAKE_INSTALL_LIBDIR (lib/x86_64-linux-gnu under
# /usr) still finds ${prefix}/include.
function(pxfx_write_pkg_config template output)
  file(RELATIVE_PATH PXFX_PC_LIBDIR ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_FULL_LIBDIR})
  file(RELATIVE_PATH PXFX_PC_INCLUDEDIR ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig
       ${CMAKE_INSTALL_FULL_INCLUDEDIR})
  if(PXFX_PC_LIBDIR STREQUAL "")
    set(PXFX_PC_LIBDIR ".")
  endif()
  configure_file(${template} ${output} @ONLY)
endfunction()
