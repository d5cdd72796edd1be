#pragma once
// What the copier tests write and where: a byte pattern for sources, and
// targets that only count what they get (no disk space needed for a source
// of several GiB) and can come up short like a full disk.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/TargetFile.h"

namespace testsupport {

inline std::string Pattern(std::size_t ASize) {
  std::string bytes(ASize, '\0');
  for (std::size_t i = 0; i < ASize; ++i) bytes[i] = static_cast<char>('A' + i % 23);
  return bytes;
}

class CountingTargets final : public platform::ITargetCreator {
 public:
  std::int64_t Capacity = INT64_MAX;
  std::int64_t Written = 0;
  int Writes = 0;
  std::string LastBytes;  // of the last write

  std::unique_ptr<platform::ITargetFile> Create(const std::filesystem::path& /*APath*/,
                                                std::string& /*AError*/) override {
    Written = 0;
    return std::make_unique<TFile>(*this);
  }

 private:
  struct TFile final : platform::ITargetFile {
    explicit TFile(CountingTargets& AOwner) : Owner(AOwner) {}
    std::int64_t Size() const override { return Owner.Written; }
    std::int64_t Write(const std::byte* AData, std::size_t ACount) override {
      ++Owner.Writes;
      const auto n =
          std::min<std::int64_t>(static_cast<std::int64_t>(ACount), Owner.Capacity - Owner.Written);
      Owner.LastBytes.assign(reinterpret_cast<const char*>(AData), static_cast<std::size_t>(n));
      Owner.Written += n;
      return n;
    }
    CountingTargets& Owner;
  };
};

}  // namespace testsupport
