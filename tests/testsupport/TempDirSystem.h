#pragma once
// What the test folders and scoped variables need of the operating system;
// TempDir_linux.cpp and TempDir_win.cpp hold it, TempDir.cpp the rest.

#include <filesystem>
#include <optional>
#include <string>

namespace testsupport {

// A new folder below AParent that no one else has, open to its owner alone.
std::filesystem::path MakeUniqueFolder(const std::filesystem::path& AParent);

// A variable of the process's environment (UTF-8 on every system).
std::optional<std::string> GetEnvironment(const std::string& AName);
// Sets the variable, or removes it for std::nullopt.
void SetEnvironment(const std::string& AName, const std::optional<std::string>& AValue);

// Removes what std::filesystem::remove_all left of a tree deeper than the
// longest path the system accepts.
void RemoveDeepTree(const std::filesystem::path& APath);

}  // namespace testsupport
