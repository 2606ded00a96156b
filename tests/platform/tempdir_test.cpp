// The private temporary folder and the mapping of "\temp\..." onto it.
#include "platform/tempdir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace plat;

TEST(TempDir, FolderIsPrivateAndStaysTheSame) {
  std::string folder = tempFolder();
  ASSERT_FALSE(folder.empty());
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask 0777 keeps the nine permission bits and drops the file type, so 0700 means that the
  // owner alone can read, write and enter the folder.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(tempFolder(), folder);
}

TEST(TempDir, MapsOnlyPlainNamesUnderTemp) {
  const std::string folder = tempFolder();
  struct Case {
    const char* path;
    const char* name;  // null: refused
  };
  const Case cases[] = {
      {"\\temp\\sound1.ogg", "sound1.ogg"},
      {"\\TEMP\\Sound2.MID", "Sound2.MID"},
      {"/temp/a b", "a b"},
      {"\\temp\\\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},  // Latin-1 names become UTF-8
      {"\\temp\\", nullptr},
      {"\\temp\\.", nullptr},
      {"\\temp\\..", nullptr},
      {"\\temp\\a\\b", nullptr},
      {"\\temp\\a/b", nullptr},
      {"\\temp\\a\x01", nullptr},
      {"\\temp\\a\x7F", nullptr},
      {"\\tempx\\a", nullptr},
      {"\\tem", nullptr},
      {"temp\\a", nullptr},
      {"\\Program Files\\a", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The marker text must come back unchanged for a refused path, which shows that a failed
    // mapping does not write to the output string.
    std::string host = "untouched";
    bool mapped = mapTempPath(c.path, &host);
    EXPECT_EQ(mapped, c.name != nullptr);
    EXPECT_EQ(host, c.name ? folder + "/" + c.name : "untouched");
  }
  std::string host;
  EXPECT_TRUE(mapTempPath(u"\\temp\\\u00E9.mid", &host));
  EXPECT_EQ(host, folder + "/\xC3\xA9.mid");
  EXPECT_FALSE(mapTempPath(u"\\temp\\\u0101.mid", &host));  // above 0xFF
  // The cast picks the narrow overload; a bare nullptr would fit the char16_t one just as well.
  EXPECT_FALSE(mapTempPath(static_cast<const char*>(nullptr), &host));
}

TEST(TempDir, ResolvesOtherPathsAsHostPaths) {
  std::string host;
  // U+1F600 is a surrogate pair in UTF-16 and has to be joined into one four-byte UTF-8 sequence.
  // Unlike names under \temp\, host paths may hold characters above 0xFF.
  ASSERT_TRUE(resolveMediaPath(u"/usr/share/x\u00E9\U0001F600.mid", &host));
  EXPECT_EQ(host, "/usr/share/x\xC3\xA9\xF0\x9F\x98\x80.mid");
  ASSERT_TRUE(resolveMediaPath("relative.ogg", &host));
  EXPECT_EQ(host, "relative.ogg");
  ASSERT_TRUE(resolveMediaPath("\\temp\\x.ogg", &host));
  EXPECT_EQ(host, tempFolder() + "/x.ogg");
  // A refused temp name fails outright and is not passed through as a host path.
  EXPECT_FALSE(resolveMediaPath("\\temp\\..", &host));
}

TEST(TempDir, RemovedWithItsFilesAtExit) {
  // The child is a fresh run of this test (threadsafe style) that makes its
  // folder under `base` and exits; the base folder is named once, by the
  // parent, and handed down through the environment.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  if (!getenv("TEMPDIR_TEST_BASE")) {
    char base[] = "/tmp/tempdir-test-XXXXXX";
    ASSERT_NE(mkdtemp(base), nullptr);
    setenv("TEMPDIR_TEST_BASE", base, 1);
  }
  const std::string base = getenv("TEMPDIR_TEST_BASE");
  // Only exit code 0 passes: 3 means the folder was not made under base, 4 that the file is not
  // there. TMPDIR is set before the child's first tempFolder() call because later calls return the
  // same folder.
  EXPECT_EXIT(
      {
        setenv("TMPDIR", base.c_str(), 1);
        std::string folder = tempFolder();
        if (folder.rfind(base + "/", 0) != 0) exit(3);
        std::ofstream(folder + "/left.tmp") << "data";
        exit(std::filesystem::exists(folder + "/left.tmp") ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(std::filesystem::is_empty(base));
  std::filesystem::remove_all(base);
  // Without this, a repeated run in the same process would take the deleted base from the
  // environment instead of making a new one.
  unsetenv("TEMPDIR_TEST_BASE");
}

}  // namespace
