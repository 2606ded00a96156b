// Stands up a runtime (heaps, collector, class descriptors) for one test and
// captures the log lines written meanwhile.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"
#include "runtime/application.h"

// Gives each test a newly created runtime and destroys it afterwards, while a separately declared
// capture object collects log lines for as long as it lives.
class LogCapture {
 public:
  LogCapture() { plat::setLogSink(&LogCapture::sink, this); }
  // The sink was given a raw pointer to this object, so it must be unhooked here; an earlier sink
  // is not restored.
  ~LogCapture() { plat::setLogSink(nullptr, nullptr); }
  const std::vector<std::string>& lines() const { return m_lines; }
  bool contains(const std::string& text) const {
    for (const auto& l : m_lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  void clear() { m_lines.clear(); }

 private:
  static void sink(const char* line, void* ctx) { static_cast<LogCapture*>(ctx)->m_lines.emplace_back(line); }
  std::vector<std::string> m_lines;
};

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = ApplicationImpl::getInstance()->createApplication();
    // Failing here is fatal, so the test body never runs with a null app.
    ASSERT_NE(app, nullptr);
  }
  void TearDown() override { ApplicationImpl::getInstance()->destroyApplication(); }
  Application* app = nullptr;
};
