/*
 * Checks what logPrintf delivers to its outputs: the installed sink, standard output and, with
 * LOG_TO_FILE, a log file. Captured collects the sink's lines, and LogTest installs it for the
 * length of one test, while gtest's capture takes standard output. The sink receives the formatted
 * text as it is, and standard output gets one more newline. In file builds an environment sets the
 * log folder and logs a line before the first test, since the folder has to be known when the file
 * is opened.
 */
#include "platform/log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

#ifdef LOG_TO_FILE
// The first line of the process opens log.txt, so the folder is set before
// any test runs.
std::filesystem::path logFolder() {
  // The name contains the current time, so it is computed once; otherwise each call would return a
  // different folder.
  static std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() /
             ("plat_log_test_" + std::to_string(std::chrono::steady_clock::now()
                                                    .time_since_epoch()
                                                    .count()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}
class LogFolderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    plat::setLogFolder(logFolder().c_str());
    logPrintf("log test started");  // opens log.txt before any capture
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing.
    std::filesystem::remove_all(logFolder(), ec);
  }
};
// Registration happens during static initialisation, before the tests run. gtest takes ownership
// of the object and deletes it.
[[maybe_unused]] ::testing::Environment* const g_logEnv =
    ::testing::AddGlobalTestEnvironment(new LogFolderEnvironment);
#endif

// The sink is a static function so that it fits a plain function pointer; the context brings back
// the object. Each line is copied, so it stays valid after the call.
struct Captured {
  std::vector<std::string> lines;
  static void sink(const char* line, void* ctx) {
    static_cast<Captured*>(ctx)->lines.emplace_back(line);
  }
};

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::setLogSink(&Captured::sink, &captured); }
  // The sink points into this fixture, so it is removed before the fixture is destroyed.
  void TearDown() override { plat::setLogSink(nullptr, nullptr); }
  Captured captured;
};

struct LineCase {
  const char* text;      // passed through "%s"
  const char* sinkLine;  // what the sink receives
  const char* output;    // what standard output receives
};

// The text, then one newline: a text's own newline at the end is kept, so
// an empty line follows it.
TEST_F(LogTest, TextThenOneNewline) {
  const LineCase cases[] = {
      {"ObjectManager::gc()", "ObjectManager::gc()", "ObjectManager::gc()\n"},
      {"ends with newline\n", "ends with newline\n", "ends with newline\n\n"},
      {"", "", "\n"},
      {"\n", "\n", "\n\n"},
      {"two\n\n", "two\n\n", "two\n\n\n"},
      {"\nstarts with newline", "\nstarts with newline", "\nstarts with newline\n"},
      {"inner\nnewline", "inner\nnewline", "inner\nnewline\n"},
  };
  for (const LineCase& c : cases) {
    // All cases share one fixture, so lines from the previous case have to go.
    captured.lines.clear();
    ::testing::internal::CaptureStdout();
    logPrintf("%s", c.text);
    std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(captured.lines.size(), 1u) << c.text;
    EXPECT_EQ(captured.lines[0], c.sinkLine);
    EXPECT_EQ(out, c.output);
  }
}

TEST_F(LogTest, FormatsArguments) {
  logPrintf("%s::%s %d @0x%x", "Application", "startApp", -3, 0xBEEFu);
  ASSERT_EQ(captured.lines.size(), 1u);
  EXPECT_EQ(captured.lines[0], "Application::startApp -3 @0xbeef");
}

// The 1024-byte buffer keeps 1023 characters and a terminator. With 1022 characters the text's own
// newline is the 1023rd and stays; with 1023 it is cut. The newline for standard output is added
// after the cut.
TEST_F(LogTest, LongLinesAreCutAtTheBuffer) {
  struct Case {
    size_t length;
    bool newline;
    size_t expected;
  } cases[] = {
      // A text's own newline is kept while it fits the buffer.
      {5000, false, 1023}, {1023, false, 1023}, {1024, false, 1023},
      {1022, true, 1023},  {1023, true, 1023},  {2000, true, 1023},
  };
  for (const Case& c : cases) {
    captured.lines.clear();
    std::string text(c.length, 'x');
    if (c.newline) text += '\n';
    ::testing::internal::CaptureStdout();
    logPrintf("%s", text.c_str());
    std::string out = ::testing::internal::GetCapturedStdout();
    const std::string kept = text.substr(0, c.expected);
    ASSERT_EQ(captured.lines.size(), 1u);
    EXPECT_EQ(captured.lines[0], kept) << c.length;
    EXPECT_EQ(out, kept + "\n") << c.length;
  }
  EXPECT_EQ(plat::kLogBufferSize, 1024);
}

TEST_F(LogTest, SinkRemovedGetsNothing) {
  // The null function alone turns the sink off, even though a context is still passed.
  plat::setLogSink(nullptr, &captured);
  ::testing::internal::CaptureStdout();
  logPrintf("quiet %d", 1);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(captured.lines.empty());
  EXPECT_EQ(out, "quiet 1\n");
}

TEST(Log, LinesFromThreadsDoNotInterleave) {
  ::testing::internal::CaptureStdout();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      // Every thread writes its own letter, and 900 characters stay below the cut at 1023, so a
      // mixed or broken line is easy to recognise.
      std::string body(900, char('a' + t));
      for (int i = 0; i < 50; ++i) logPrintf("%s", body.c_str());
    });
  }
  for (auto& th : threads) th.join();
  std::istringstream out(::testing::internal::GetCapturedStdout());
  std::string line;
  int count = 0;
  while (std::getline(out, line)) {
    ++count;
    // The length is checked first, which also guarantees that line[0] exists.
    ASSERT_EQ(line.size(), 900u);
    ASSERT_EQ(line, std::string(900, line[0]));
  }
  // Four threads with 50 lines each.
  EXPECT_EQ(count, 200);
}

#ifdef LOG_TO_FILE
TEST(Log, WritesToLogFileInFolder) {
  logPrintf("marker line %d", 12345);
  // The log still has the file open, so the line must have been flushed by the time logPrintf
  // returned.
  std::ifstream in(logFolder() / "log.txt");
  ASSERT_TRUE(in.good());
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_NE(all.str().find("marker line 12345\n"), std::string::npos);
}
#endif

}  // namespace
