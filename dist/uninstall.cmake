# Removes every file listed in the install manifest MANIFEST (written by the
# last `cmake --install` of this build folder) and refreshes the desktop's
# caches. Folders stay, as they may hold other programs' files.
#
#   cmake -DMANIFEST=build/install_manifest.txt -P uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "${MANIFEST} does not exist: nothing was installed from this build folder")
endif()
file(STRINGS "${MANIFEST}" installed)
set(TESSELLOG_DATADIR "")
foreach(file ${installed})
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
    if(EXISTS "${file}")
      message(FATAL_ERROR "Could not remove ${file}")
    endif()
  endif()
  if(file MATCHES "^(.*)/applications/tessellog\\.desktop$")
    set(TESSELLOG_DATADIR "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(TESSELLOG_DATADIR)
  include(${CMAKE_CURRENT_LIST_DIR}/update_caches.cmake)
endif()
file(REMOVE "${MANIFEST}")
