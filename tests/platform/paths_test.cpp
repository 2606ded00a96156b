/*
 * Checks how device paths in UTF-16 or UTF-8 become host paths, and which of them are refused. The
 * fixture builds an install folder and a user folder under the temp folder and points the
 * library's settings at them; a test sets the user folder itself when it needs one. Most checks go
 * through `map`, which folds the result, or the refusal and the untouched output, into one string.
 * The settings belong to the library and outlast a test, so they are set before each one and
 * cleared after it.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/tempdir.h"

namespace {

namespace fs = std::filesystem;

class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::path(plat::tempFolder()) / ("paths-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(root / "install");
    fs::create_directories(root / "user");
    // The slash at the end is deliberate: the first test expects it to be dropped.
    plat::setInstallFolder((root / "install").string() + "/");
    plat::setUserDataFolder("");
  }
  void TearDown() override {
    plat::setInstallFolder("");
    plat::setUserDataFolder("");
    fs::remove_all(root);
  }
  std::string install() const { return (root / "install").string(); }
  std::string user() const { return (root / "user").string(); }
  static std::string map(std::u16string_view path, plat::PathAccess access = plat::PathAccess::Read) {
    // The preset text shows that a refusal leaves the output alone: such a path gives exactly
    // "refused:untouched".
    std::string out = "untouched";
    return plat::mapDevicePath(path, access, &out) ? out : "refused:" + out;
  }
  fs::path root;
};

TEST_F(PathsTest, InstallFolderAndTempMapInAnyCase) {
  EXPECT_EQ(plat::installFolder(), install()) << "trailing slashes are dropped";
  EXPECT_EQ(map(u"\\Program Files\\Vantorix\\Skarnwold Pik\\data.bar"), install() + "/data.bar");
  EXPECT_EQ(map(u"\\program files\\vantorix\\skarnwold pik\\data.bar"), install() + "/data.bar");
  // Both kinds of slash separate folders, even within one path, and the result has forward slashes
  // only.
  EXPECT_EQ(map(u"/PROGRAM FILES/Vantorix/Skarnwold Pik/sub\\x.dat"), install() + "/sub/x.dat");
  EXPECT_EQ(map(u"\\program files\\vantorix\\skarnwold pik\\caf\u00e9"), install() + "/caf\xc3\xa9");
  EXPECT_EQ(map(u"\\temp\\sound1.mid"), plat::tempFolder() + "/sound1.mid");
  EXPECT_EQ(map(u"\\TEMP\\x"), plat::tempFolder() + "/x");

  std::string out;
  EXPECT_TRUE(plat::mapDevicePathUtf8("\\program files\\vantorix\\skarnwold pik\\caf\xc3\xa9",
                                      plat::PathAccess::Read, &out));
  EXPECT_EQ(out, install() + "/caf\xc3\xa9");
  // 0xC3 opens a two-byte UTF-8 sequence that the path then breaks off, so the path is refused.
  EXPECT_FALSE(plat::mapDevicePathUtf8("\\program files\\vantorix\\skarnwold pik\\\xc3", plat::PathAccess::Read, &out));
  // The cast selects the overload that takes a pointer.
  EXPECT_FALSE(plat::mapDevicePath(static_cast<const char16_t*>(nullptr), plat::PathAccess::Read, &out));
}

TEST_F(PathsTest, UnsafeOrForeignPathsAreRefused) {
  // The folder name must match as a whole, so "pikx" is refused, and something must follow it.
  // Under \temp only a plain file name is taken. The string with a zero inside is given its
  // length, 41, since without it the text would end at the zero and look like a valid path.
  const std::u16string refused[] = {
      u"\\program files\\vantorix\\skarnwold pik\\..\\secret",
      u"\\program files\\vantorix\\skarnwold pik\\sub\\..\\..\\x",
      u"\\program files\\vantorix\\skarnwold pik\\.",
      u"\\program files\\vantorix\\skarnwold pik\\",
      u"\\program files\\vantorix\\skarnwold pik",
      u"\\program files\\vantorix\\skarnwold pik\\a\\\\b",
      u"\\program files\\vantorix\\skarnwold pik\\a\nb",
      u"\\program files\\vantorix\\skarnwold pik\\a\x7f",
      std::u16string(u"\\program files\\vantorix\\skarnwold pik\\a\0b", 41),
      u"\\program files\\vantorix\\skarnwold pik\\\u0142",
      u"\\program files\\vantorix\\skarnwold pikx\\data.bar",
      u"\\program files\\other\\data.bar",
      u"\\windows\\system.ini",
      u"data.bar",
      u"/data.bar",
      u"",
      u"\\temp\\..",
      u"\\temp\\a\\b",
      u"\\temp\\",
  };
  for (const auto& path : refused) {
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    EXPECT_EQ(map(path), "refused:untouched");
    EXPECT_EQ(map(path, plat::PathAccess::Write), "refused:untouched");
  }
}

TEST_F(PathsTest, UserDataFolderTakesWritesAndShadowsReads) {
  std::ofstream(install() + "/data.bar") << "game";
  plat::setUserDataFolder(user());
  const std::u16string store = u"\\program files\\vantorix\\skarnwold pik\\store.idx";
  const std::u16string data = u"\\program files\\vantorix\\skarnwold pik\\data.bar";
  EXPECT_EQ(map(data), install() + "/data.bar");
  // Reads choose the user's folder only for a file that exists there; writes go there in either
  // case.
  EXPECT_EQ(map(store), install() + "/store.idx") << "nothing written yet";
  EXPECT_EQ(map(store, plat::PathAccess::Write), user() + "/store.idx");
  std::ofstream(user() + "/store.idx") << "saved";
  EXPECT_EQ(map(store), user() + "/store.idx");

  // This mode empties the file it opens, so the sizes below tell which copy was opened: the user's
  // 5 bytes become 0 and the installed 4 stay.
  FILE* f = plat::openDeviceFile(store, "wb+");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_EQ(fs::file_size(user() + "/store.idx"), 0u) << "the write went to the user's copy";
  EXPECT_EQ(fs::file_size(install() + "/data.bar"), 4u);
}

TEST_F(PathsTest, OpenDeviceFileRefusesFolders) {
  fs::create_directories(root / "install" / "sub");
  // On Linux fopen can open a folder for reading, so the null result needs a check of its own.
  EXPECT_EQ(plat::openDeviceFile(u"\\program files\\vantorix\\skarnwold pik\\sub", "rb"), nullptr);
  EXPECT_EQ(plat::openDeviceFile(u"\\program files\\vantorix\\skarnwold pik\\missing", "rb"), nullptr);
  EXPECT_EQ(plat::openDeviceFile(u"\\program files\\vantorix\\skarnwold pik\\x", ""), nullptr);
}

}  // namespace
