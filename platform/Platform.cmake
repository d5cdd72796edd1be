# Libraries of the platform layer's implementations.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  find_package(PkgConfig REQUIRED)
  # libudev names optical drives and labels, and tells of block devices coming and going.
  pkg_check_modules(UDEV REQUIRED IMPORTED_TARGET libudev)
  target_link_libraries(platform PRIVATE PkgConfig::UDEV)
  # libblkid reads labels and UUIDs from file systems' superblocks where udev gives none.
  pkg_check_modules(BLKID REQUIRED IMPORTED_TARGET blkid)
  target_link_libraries(platform PRIVATE PkgConfig::BLKID)
  # SQLite holds the per-user registry store where the system has no
  # registry of its own (RegistryStore_linux.cpp); Windows has the real one
  # (RegistryStore_win.cpp).
  find_package(SQLite3 REQUIRED)
  target_link_libraries(platform PUBLIC SQLite::SQLite3)
endif()
if(WIN32)
  # advapi32: the registry and security descriptors; shell32: the special
  # folders and CommandLineToArgvW; version: version resources.
  target_link_libraries(platform PUBLIC advapi32 shell32 version)
endif()
