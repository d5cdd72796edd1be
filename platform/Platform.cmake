# Libraries of the platform layer's implementations.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  find_package(PkgConfig REQUIRED)
  # libudev names optical drives and labels, and tells of block devices coming and going.
  pkg_check_modules(UDEV REQUIRED IMPORTED_TARGET libudev)
  target_link_libraries(platform PRIVATE PkgConfig::UDEV)
  # libblkid reads labels and UUIDs from file systems' superblocks where udev gives none.
  pkg_check_modules(BLKID REQUIRED IMPORTED_TARGET blkid)
  target_link_libraries(platform PRIVATE PkgConfig::BLKID)
endif()
# SQLite holds the per-user registry store where the system has no registry
# of its own; Windows has the real one (RegistryStore_win.cpp).
if(WIN32)
  get_target_property(_sources platform SOURCES)
  list(FILTER _sources EXCLUDE REGEX "/(RegistryStore|RegistrySqlite)\\.cpp$")
  set_property(TARGET platform PROPERTY SOURCES ${_sources})
else()
  find_package(SQLite3 REQUIRED)
  target_link_libraries(platform PUBLIC SQLite::SQLite3)
endif()
if(WIN32)
  # shell32: CommandLineToArgvW.
  target_link_libraries(platform PUBLIC shell32)
endif()
