# Tests of a Windows build run under Wine: CTest starts each test program
# through WineSession.sh (the emulator), in a Wine prefix made fresh for each
# test run by the fixture tests wine_session_start and wine_session_stop.
# Test programs join the run with velmora_wine_fixture(TARGET).
if(NOT (WIN32 AND CMAKE_CROSSCOMPILING) OR CMAKE_CROSSCOMPILING_EMULATOR)
  return()
endif()

find_program(VELMORA_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(VELMORA_WINE NAMES wine64 wine)
find_program(VELMORA_WINESERVER NAMES wineserver PATHS /usr/lib/wine)
if(NOT VELMORA_WINE OR NOT VELMORA_WINESERVER)
  message(STATUS "Wine not found: the Windows tests are built but cannot run here")
  return()
endif()

set(VELMORA_WINE_STATE ${CMAKE_BINARY_DIR}/wine)
set(VELMORA_WINE_SESSION ${VELMORA_WINE_STATE}/WineSession.sh)
configure_file(${CMAKE_CURRENT_LIST_DIR}/WineSession.sh.in ${VELMORA_WINE_SESSION} @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VELMORA_WINE_SESSION} run)
