// The copier on the running Linux system: a sparse source past 4 GiB through
// the system's reader, a source cut short while it is read, a full and a
// read-only tmpfs as the target, and a target another process holds.

#include <sys/mount.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "CopyCases.h"
#include "CountingTargets.h"
#include "EventText.h"
#include "FaultInjector.h"
#include "ForkedSteps.h"
#include "ScopedMount.h"
#include "TempDir.h"
#include "engine/BadFileRestorator.h"

namespace {

using testsupport::CountingTargets;
using testsupport::FaultInjector;
using testsupport::Pattern;
using testsupport::Recorder;
using testsupport::TempDir;

// The same through the system's reader, on a sparse file of the real file
// system whose last bytes are data; the target only counts what it gets.
TEST(CopierOnDisk, SparseSourcePastFourGiBIsReadWhole) {
  TempDir dir;
  const auto source = dir / "big.iso";
  const std::int64_t size = (std::int64_t{9} << 29) + 1000;
  {
    std::ofstream out(source, std::ios::binary);
    out.seekp(size - 1000);
    out << std::string(1000, 'z');
  }
  CountingTargets targets;
  ScopedRestoratorIo io(nullptr, &targets);
  std::int64_t started = -1, progress = 0;
  platform::ReadPath path{};
  const auto result = BadFileRestorator::SaveFile(
      source, dir / "copy",
      [&](TFileSaveEventType AEvent, const std::filesystem::path&, std::int64_t ACount,
          TFileSaveCancelMode&) {
        if (AEvent == fseStartFile) started = ACount;
        if (AEvent == fseProgress) progress += ACount;
      },
      &path);
  std::filesystem::remove(source);
  EXPECT_EQ(result, fscNormal);
  EXPECT_EQ(started, size);
  EXPECT_EQ(progress, size);
  EXPECT_EQ(targets.Written, size);
  EXPECT_EQ(targets.LastBytes, std::string(1000, 'z'));
  std::cout << "read path: " << platform::ReadPathText(path) << '\n';
}

// A source file cut short while it is copied: the copy ends with an error
// where the file now ends instead of padding it with zeros to its old size.
TEST(CopierOnDisk, SourceThatShrinksWhileCopiedIsAnError) {
  for (const int runSectors : {1, 32}) {
    SCOPED_TRACE(runSectors);
    ScopedRunSectors runs(runSectors);
    TempDir dir;
    const std::string bytes = Pattern(1 << 20);
    testsupport::WriteFileBytes(dir / "src.bin", bytes);
    TFileSaveReport report;
    int progress = 0;
    const auto result = BadFileRestorator::SaveFile(
        dir / "src.bin", dir / "t.bin",
        [&](TFileSaveEventType AEvent, const std::filesystem::path&, std::int64_t,
            TFileSaveCancelMode&) {
          if (AEvent == fseProgress && ++progress == 1)
            std::filesystem::resize_file(dir / "src.bin", 100000);
        },
        nullptr, &report);
    EXPECT_EQ(result, fscError);
    EXPECT_EQ(report.Error, platform::ReadErrorText(platform::ReadError::Shrunk));
    EXPECT_TRUE(report.ZeroRanges.empty());
    const std::string saved = testsupport::ReadFileBytes(dir / "t.bin");
    EXPECT_LE(saved.size(), 100000u);
    EXPECT_EQ(saved, bytes.substr(0, saved.size()));
  }
}

// A real full file system: a 64 KiB tmpfs.
TEST(CopierOnDisk, FullTargetDiskEndsWithErrorPromptly) {
  TempDir dir;
  const auto mountPoint = dir / "small";
  std::filesystem::create_directory(mountPoint);
  ASSERT_EQ(::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k"), 0)
      << "cannot mount a tmpfs (needs root): " << std::strerror(errno);
  struct Unmount {
    std::filesystem::path Path;
    ~Unmount() { ::umount2(Path.c_str(), MNT_DETACH); }
  } unmount{mountPoint};
  FaultInjector disc;
  disc.AddFile("/s", Pattern(1 << 20));
  ScopedRestoratorIo io(&disc);
  Recorder rec;
  rec.source = "/s";
  TFileSaveReport report;
  EXPECT_EQ(BadFileRestorator::SaveFile("/s", mountPoint / "t", rec.Proc(), nullptr, &report),
            fscError);
  EXPECT_EQ(report.Error, "cannot write the target file: No space left on device");
  EXPECT_LE(disc.TotalReads("/s"), 64 * 1024 / 2048 + 1);
  ASSERT_FALSE(rec.events.empty());
  EXPECT_EQ(rec.events.back().rfind("end", 0), std::string::npos) << "no end event after an error";
  EXPECT_LE(std::filesystem::file_size(mountPoint / "t"), 64u * 1024u);
}

// A target folder on a read-only file system: each file's error names the
// system's reason, whether the file goes straight into the folder or into a
// folder that must be made first.
TEST(CopierOnDisk, AReadOnlyTargetSaysWhy) {
  TempDir dir;
  const auto mountPoint = dir / "ro";
  std::filesystem::create_directory(mountPoint);
  testsupport::ScopedMount ro({"-t", "tmpfs", "-o", "ro,size=64k", "tmpfs"}, mountPoint);
  ASSERT_TRUE(ro.mounted()) << ro.error();
  FaultInjector disc;
  disc.AddFile("/s", "abc");
  ScopedRestoratorIo io(&disc);
  TFileSaveReport report;
  EXPECT_EQ(BadFileRestorator::SaveFile("/s", mountPoint / "t", nullptr, nullptr, &report),
            fscError);
  EXPECT_EQ(report.Error,
            "cannot create \"" + (mountPoint / "t").string() + "\": Read-only file system");
  try {
    BadFileRestorator::SaveFile("/s", mountPoint / "sub" / "t", nullptr);
    FAIL() << "no exception";
  } catch (const CreateDirectoryException& e) {
    EXPECT_EQ(e.Reason(), "Read-only file system");
    EXPECT_EQ(FailureText(e), std::string(e.what()) + ": Read-only file system");
  }
}

// Two programs saving to one target at once: the one that comes second finds
// the target held, truncates and writes nothing and says why; the file holds
// the first one's bytes alone. Once the first has finished the target is free.
TEST(CopierOnDisk, ATargetAnotherProgramIsWritingIsLeftToIt) {
  TempDir dir;
  const auto target = dir / "t.bin";
  const std::string first = Pattern(6000);
  const std::string second(5000, 'S');
  testsupport::WriteFileBytes(dir / "src.bin", second);
  std::unique_ptr<platform::ITargetFile> held;  // the other program's open target
  const auto write = [&](std::size_t AFrom, std::size_t ATo) {
    if (held->Write(reinterpret_cast<const std::byte*>(first.data() + AFrom), ATo - AFrom) !=
        static_cast<std::int64_t>(ATo - AFrom))
      throw std::runtime_error("short write");
  };
  testsupport::ForkedSteps other(
      [&] {
        std::string error;
        held = platform::SystemTargetCreator().Create(target, error);
        if (!held) throw std::runtime_error(error);
        write(0, 1000);
      },
      [&] {
        write(1000, first.size());
        held.reset();
      });
  ASSERT_TRUE(other.FirstDone());

  TFileSaveReport report;
  EXPECT_EQ(BadFileRestorator::SaveFile(dir / "src.bin", target, nullptr, nullptr, &report),
            fscError);
  EXPECT_EQ(report.Error, "cannot create \"" + target.string() + "\": " + platform::TargetBusyText);
  EXPECT_EQ(testsupport::ReadFileBytes(target), first.substr(0, 1000)) << "neither cut nor grown";

  ASSERT_EQ(other.Finish(), 0);
  EXPECT_TRUE(testsupport::ReadFileBytes(target) == first) << "the first program's bytes alone";
  EXPECT_EQ(BadFileRestorator::SaveFile(dir / "src.bin", target, nullptr), fscNormal);
  EXPECT_EQ(testsupport::ReadFileBytes(target), second);
}

}  // namespace
