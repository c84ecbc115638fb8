# Refreshes the desktop's caches for the data folder TESSELLOG_DATADIR after
# an install or an uninstall into a live system: the shared MIME database
# (without it the log type is unknown), the desktop entries' MIME index, and
# the icon theme's cache where there is one (a stale cache would hide the
# icon; where there is none, the theme is read directly). Tools that are
# missing are passed over: they only speed up or enable the desktop's view.
if(DEFINED ENV{DESTDIR} AND NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()

function(tessellog_run_if_found tool)
  find_program(found_${tool} ${tool})
  if(found_${tool})
    execute_process(COMMAND ${found_${tool}} ${ARGN} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(WARNING "${tool} ${ARGN} failed (${status})")
    endif()
  endif()
endfunction()

if(IS_DIRECTORY "${TESSELLOG_DATADIR}/mime/packages")
  message(STATUS "Updating the MIME database in ${TESSELLOG_DATADIR}/mime")
  tessellog_run_if_found(update-mime-database "${TESSELLOG_DATADIR}/mime")
endif()
if(IS_DIRECTORY "${TESSELLOG_DATADIR}/applications")
  tessellog_run_if_found(update-desktop-database -q "${TESSELLOG_DATADIR}/applications")
endif()
if(EXISTS "${TESSELLOG_DATADIR}/icons/hicolor/icon-theme.cache")
  tessellog_run_if_found(gtk-update-icon-cache -q -t -f "${TESSELLOG_DATADIR}/icons/hicolor")
endif()
