# The i686 deliverables' headers: 32-bit x86, GUI subsystem, and the manifest.
get_filename_component(host_tools "${TARROW_MKPACKAGE}" DIRECTORY)
get_filename_component(win32_out "${TARROW_OUT_DIR}/../win32" ABSOLUTE)
add_test(NAME pe_headers COMMAND "${host_tools}/pecheck"
  "${win32_out}/installer.exe" "${win32_out}/Uninstall.exe" "${win32_out}/TarrowSetup.exe")
# Each deliverable, every DPI variant of its images included, stays within 2.5 MiB.
add_test(NAME deliverable_sizes COMMAND "${CMAKE_COMMAND}" -DLIMIT=2621440
  "-DFILES=${win32_out}/installer.exe;${win32_out}/Uninstall.exe" -P "${CMAKE_SOURCE_DIR}/cmake/checksize.cmake")
