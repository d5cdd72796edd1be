/*
 * Tests the in-memory file tree. TCustomFile entries attach to a TCustomDir parent through the
 * constructor, Add or SetDir. Each parent keeps a running Size, which the tests expect to change
 * only one level up as children load, resize, move or are deleted. Deleting a child detaches it,
 * while a folder's Clear or destruction frees its whole subtree. TCustomFileList holds the same
 * pointers without owning them and sums their sizes, duplicates included. A table then checks
 * Level, Path, PathNoDrive and FullName along a root/a/b/x.txt chain, with and without 0x08 on the
 * root.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ParamName.h"
#include "engine/FileTree.h"

namespace {

using testsupport::PrintTo;

// Builds a directory record in the order name, attributes, size; attributes default to 0x20, so
// most callers give only a name and a size.
platform::DirectoryEntry Rec(const char* name, std::int64_t size, std::uint32_t attr = 0x20) {
  return {name, attr, size};
}

// Only files feed a folder's Size: the new child folder lands at index 1, behind the existing
// file, and the root stays at the file's 10.
TEST(FileTreeSizes, NewFolderGoesToTheEndAndLeavesParentSize) {
  TCustomDir root;
  auto* first = new TCustomFile(&root);
  first->SetSize(10);
  auto* dir = new TCustomDir(&root);
  ASSERT_EQ(root.Count(), 2);
  EXPECT_EQ(root.Files(1), dir);
  EXPECT_EQ(dir->Dir(), &root);
  EXPECT_EQ(root.Size(), 10);
}

// Sizes roll up one level only: loading 1000 into a file under a parent already at 500 gives 1500,
// then SetSize(200) takes it to 1500 - 1000 + 200 = 700, while the grandparent keeps the value it
// had before the file existed.
TEST(FileTreeSizes, LoadAndAssignCorrectTheParentOnlyOneLevelUp) {
  TCustomDir grand;
  auto* parent = new TCustomDir(&grand);
  parent->SetSize(500);
  const auto grandSize = grand.Size();
  auto* entry = new TCustomFile(parent);
  entry->LoadFromRec(Rec("x.bin", 1000));
  EXPECT_EQ(parent->Size(), 1500);
  EXPECT_EQ(grand.Size(), grandSize);
  entry->SetSize(200);
  EXPECT_EQ(parent->Size(), 700);
  EXPECT_EQ(grand.Size(), grandSize);
}

// 0x430 loses every bit above the low byte, leaving 0x30; name and size come across unchanged.
TEST(FileTreeSizes, LoadFromRecKeepsTheLowEightAttributeBits) {
  TCustomFile entry;
  entry.LoadFromRec(Rec("link", 7, 0x430));
  EXPECT_EQ(entry.Attr(), 0x30);
  EXPECT_EQ(entry.Name(), "link");
  EXPECT_EQ(entry.Size(), 7);
}

// 5 << 32 plus 3 << 32 must give 8 << 32, which holds only if the folder sums in 64 bits.
TEST(FileTreeSizes, SixtyFourBitSizesAddUp) {
  TCustomDir dir;
  auto* big = new TCustomFile(&dir);
  big->SetSize(std::int64_t{5} << 32);
  auto* other = new TCustomFile(&dir);
  other->SetSize(std::int64_t{3} << 32);
  EXPECT_EQ(dir.Size(), std::int64_t{8} << 32);
}

// Add on a second folder takes the file out of the first: a drops to 0 entries and 0 bytes, b
// gains the file with its 40 bytes, and the file's Dir points at b.
TEST(FileTreeOwnership, AddingToAnotherFolderMovesTheEntry) {
  TCustomDir root;
  auto* a = new TCustomDir(&root);
  auto* b = new TCustomDir(&root);
  auto* f = new TCustomFile(a);
  f->SetSize(40);
  b->Add(f);
  EXPECT_EQ(a->Count(), 0);
  EXPECT_EQ(a->Size(), 0);
  ASSERT_EQ(b->Count(), 1);
  EXPECT_EQ(b->Files(0), f);
  EXPECT_EQ(b->Size(), 40);
  EXPECT_EQ(f->Dir(), b);
}

// Assigning the current parent again still removes and re-appends: x moves behind y, and the total
// stays 3 + 4 = 7.
TEST(FileTreeOwnership, AssigningTheSameParentMovesToTheEnd) {
  TCustomDir root;
  auto* x = new TCustomFile(&root);
  x->SetSize(3);
  auto* y = new TCustomFile(&root);
  y->SetSize(4);
  x->SetDir(&root);
  ASSERT_EQ(root.Count(), 2);
  EXPECT_EQ(root.Files(0), y);
  EXPECT_EQ(root.Files(1), x);
  EXPECT_EQ(root.Size(), 7);
}

// A plain delete of a child unhooks it from its folder first, so the folder keeps no dangling
// pointer and no longer counts its 9 bytes.
TEST(FileTreeOwnership, DeletingAChildDetachesItAndSubtractsItsSize) {
  TCustomDir root;
  auto* keep = new TCustomFile(&root);
  keep->SetSize(1);
  auto* gone = new TCustomFile(&root);
  gone->SetSize(9);
  delete gone;
  ASSERT_EQ(root.Count(), 1);
  EXPECT_EQ(root.Files(0), keep);
  EXPECT_EQ(root.Size(), 1);
}

// Delete acts only on the folder's own children: b.Delete(f) leaves f in a, while a.Delete(f)
// detaches f without freeing it and f keeps its size of 5.
TEST(FileTreeOwnership, DeleteOfAStrangerIsIgnoredAndDeleteDoesNotDestroy) {
  TCustomDir a, b;
  auto* f = new TCustomFile(&a);
  f->SetSize(5);
  b.Delete(f);
  EXPECT_EQ(f->Dir(), &a);
  EXPECT_EQ(a.Count(), 1);
  a.Delete(f);  // now detached and ours
  // From here the test owns f; the unique_ptr frees it because a no longer holds it.
  std::unique_ptr<TCustomFile> owned(f);
  EXPECT_EQ(owned->Dir(), nullptr);
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Size(), 0);
  EXPECT_EQ(owned->Size(), 5);
}

// Add(nullptr) throws IncorrectParameterException with a fixed message, and the folder stays
// empty.
TEST(FileTreeOwnership, AddingNullThrowsAndChangesNothing) {
  TCustomDir dir;
  try {
    dir.Add(nullptr);
    FAIL() << "no exception";
  } catch (const IncorrectParameterException& e) {
    EXPECT_STREQ(e.what(), "Parameter has incorrect type.");
  }
  EXPECT_EQ(dir.Count(), 0);
}

// With one child, both -1 and 1 are out of range: the folder throws ListIndexException naming the
// index, whereas an empty TCustomFileList throws std::out_of_range for the same indices.
TEST(FileTreeOwnership, IndexOutOfRangeThrowsWithTheIndex) {
  TCustomDir dir;
  new TCustomFile(&dir);
  TCustomFileList list;
  for (int i : {-1, 1}) {
    try {
      dir.GetFiles(i);
      FAIL() << "no exception for " << i;
    } catch (const ListIndexException& e) {
      EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(i) + ")");
    }
    EXPECT_THROW(list.GetFiles(i), std::out_of_range);
  }
}

// Deleting the root frees the whole tree (the sanitizer build reports leaks).
TEST(FileTreeOwnership, ClearAndDestroyFreeTheSubtree) {
  // Clear frees the nested folder-in-folder file and the direct file; the tree built afterwards is
  // freed by reset.
  auto root = std::make_unique<TCustomDir>();
  auto* a = new TCustomDir(root.get());
  new TCustomFile(new TCustomDir(a));
  new TCustomFile(root.get());
  root->Clear();
  EXPECT_EQ(root->Count(), 0);
  new TCustomFile(new TCustomDir(root.get()));
  root.reset();
}

// The list keeps pointers only: f counted twice gives 2 × (3 << 31) + 1 = (3 << 32) + 1, and
// Delete drops only the first f. After the list's scope ends, both files are still in root and g
// keeps its size.
TEST(FileTreeList, ListDoesNotOwnAndCountsDuplicates) {
  TCustomDir root;
  auto* f = new TCustomFile(&root);
  f->SetSize(std::int64_t{3} << 31);
  auto* g = new TCustomFile(&root);
  g->SetSize(1);
  {
    TCustomFileList list;
    EXPECT_EQ(list.Size(), 0);
    list.Add(f);
    list.Add(g);
    list.Add(f);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Size(), (std::int64_t{3} << 32) + 1);
    list.Delete(f);  // the first occurrence only
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Files(0), g);
    EXPECT_EQ(list.Files(1), f);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    list.Add(g);
  }
  EXPECT_EQ(root.Count(), 2);
  EXPECT_EQ(g->Size(), 1);
}

// root (named after the drive, 0x08) / a / b / x.txt
struct PathRow {
  const char* Name;
  const char* rootName;
  std::uint8_t rootAttr;
  int depth;  // 0 root, 1 a, 2 b, 3 x.txt
  // Expected Level; in every row it equals depth.
  int level;
  // Expected Path: the parent's FullName, empty for the root itself.
  const char* path;
  // Expected PathNoDrive: the Path without the root's name when the root has 0x08, and the whole
  // Path when it does not.
  const char* pathNoDrive;
  // Expected FullName: Path and the entry's own name joined by one '/'; a lone root gives just its
  // name, and a root named D: comes back as /D:.
  const char* fullName;
};

class FileTreePaths : public testing::TestWithParam<PathRow> {};

// Builds root, a, b and x.txt and checks the entry picked by depth; root's destructor frees the
// three children.
TEST_P(FileTreePaths, BuildsPathsFromTheParentChain) {
  const auto& row = GetParam();
  TCustomDir root;
  root.SetName(row.rootName);
  root.SetAttr(row.rootAttr);
  auto* a = new TCustomDir(&root);
  a->SetName("a");
  auto* b = new TCustomDir(a);
  b->SetName("b");
  auto* x = new TCustomFile(b);
  x->SetName("x.txt");
  const TCustomFile* entries[] = {&root, a, b, x};
  const TCustomFile* e = entries[row.depth];
  EXPECT_EQ(e->Level(), row.level);
  // In the generic form, with '/' between names on every system (Windows puts
  // its own '\\' there) and repeated separators read as one.
  EXPECT_EQ(e->Path().generic_string(), row.path);
  EXPECT_EQ(e->PathNoDrive().generic_string(), row.pathNoDrive);
  EXPECT_EQ(e->FullName().generic_string(), row.fullName);
}

// Rows cover a mount-point root name, a literal D: root, a root of "/" where joining must not
// double the separator, and roots without 0x08, whose name then stays in PathNoDrive.
INSTANTIATE_TEST_SUITE_P(
    Table, FileTreePaths,
    testing::Values(PathRow{"MountPointRoot", "/media/u/D", 0x08, 0, 0, "", "", "/media/u/D"},
                    PathRow{"MountPointFolderA", "/media/u/D", 0x08, 1, 1, "/media/u/D", "",
                            "/media/u/D/a"},
                    PathRow{"MountPointFolderB", "/media/u/D", 0x08, 2, 2, "/media/u/D/a", "a",
                            "/media/u/D/a/b"},
                    PathRow{"MountPointFile", "/media/u/D", 0x08, 3, 3, "/media/u/D/a/b", "a/b",
                            "/media/u/D/a/b/x.txt"},
                    PathRow{"LiteralRootName", "D:", 0x08, 0, 0, "", "", "/D:"},
                    PathRow{"LiteralRootFile", "D:", 0x08, 3, 3, "D:/a/b", "a/b", "D:/a/b/x.txt"},
                    PathRow{"SlashRootAddsNoSecondDelimiter", "/", 0x08, 1, 1, "/", "", "/a"},
                    PathRow{"RootWithoutDriveBitIsInPathNoDrive", "D:", 0x00, 3, 3, "D:/a/b",
                            "D:/a/b", "D:/a/b/x.txt"},
                    PathRow{"RootWithoutDriveBitFolderA", "/media/u/D", 0x00, 1, 1, "/media/u/D",
                            "/media/u/D", "/media/u/D/a"}),
    testsupport::RowName());

// A file straight under a drive root has the root's name as its Path and an empty PathNoDrive,
// because the root is the only folder above it.
TEST(FileTreePaths, FileDirectlyInTheRoot) {
  TCustomDir root;
  root.SetName("/media/u/D");
  root.SetAttr(0x08);
  auto* f = new TCustomFile(&root);
  f->SetName("z.txt");
  EXPECT_EQ(f->Path(), "/media/u/D");
  EXPECT_TRUE(f->PathNoDrive().empty());
  EXPECT_EQ(f->FullName(), "/media/u/D/z.txt");
}

}  // namespace
