# Run at install time: the menu entry for this prefix. Under /usr and /usr/local the program is
# on every PATH and the entry names it plainly; elsewhere (~/.local, /opt/…) it gives the
# installed program's full path, so the menu works whether or not that bin/ is on the PATH.
# Expects PELORA_DESKTOP_SOURCE and PELORA_DESKTOP_OUTPUT.
set(program "${CMAKE_INSTALL_PREFIX}/bin/pelora")
if(CMAKE_INSTALL_PREFIX MATCHES "^/usr(/local)?/?$" OR program MATCHES "[\"`$\\\\%]")
    set(exec "pelora")
else()
    set(exec "\"${program}\"")
endif()
file(READ "${PELORA_DESKTOP_SOURCE}" entry)
string(REGEX REPLACE "\nExec=[^\n]*" "\nExec=${exec}" entry "${entry}")
file(WRITE "${PELORA_DESKTOP_OUTPUT}" "${entry}")
