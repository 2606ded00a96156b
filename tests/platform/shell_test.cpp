/*
 * Checks the Windows-style shell calls as plat provides them on Linux: language, browser, shell
 * bars, metrics, orientation, power queues, folders, message boxes and the single-instance lock.
 * Tests that need a window or a private folder run on the ShellTest fixture, the others stand
 * alone. Effects on the outside are captured as data: a spawn function records command lines, a
 * log sink records message boxes, and EnvScope undoes environment changes. The instance tests play
 * both the first and the second start inside one process, with the lock holder asked to come
 * forward through a request that it polls or that its message pump picks up.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "video_fixture.h"

using namespace plat;

namespace {

class ShellTest : public testsupport::VideoFixture {};

// Sets environment variables for one scope, then restores them.
class EnvScope {
 public:
  // A null value removes the variable, which is a different case from setting it to an empty
  // string.
  void set(const char* name, const char* value) {
    // The old value has to be saved before setenv or unsetenv replaces it.
    remember(name);
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvScope() {
    // Going backwards matters when a name was set twice: the second entry holds the first
    // replacement, the first entry the original. Undoing the newest first leaves the original in
    // place at the end.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
      if (it->had)
        setenv(it->name.c_str(), it->value.c_str(), 1);
      else
        unsetenv(it->name.c_str());
    }
  }

 private:
  void remember(const char* name) {
    const char* v = getenv(name);
    // The value is copied, because the pointer from getenv may stop being valid once the
    // environment changes. The flag tells an unset variable from one that was set but empty.
    m_saved.push_back(Saved{name, v ? v : "", v != nullptr});
  }
  struct Saved {
    std::string name, value;
    bool had;
  };
  std::vector<Saved> m_saved;
};

TEST(ShellLanguage, UserLanguageComesFromTheLocale) {
  // A null field means that the variable is unset. The table also fixes that the country does not
  // matter (fr_CA and fr_FR both give 0x040C), that case does not matter (EN_GB), and that an
  // unknown or missing locale falls back to 0x0409.
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    LANGID expected;
  } cases[] = {
      {nullptr, nullptr, "de_DE.UTF-8", 0x0407},
      {nullptr, nullptr, "cs_CZ.UTF-8", 0x0405},
      {nullptr, nullptr, "fr_CA", 0x040C},
      {nullptr, nullptr, "es_ES@euro", 0x040A},
      {nullptr, nullptr, "pt_BR.UTF-8", 0x0416},
      {nullptr, nullptr, "it_IT.UTF-8", 0x0410},
      {nullptr, nullptr, "EN_GB", 0x0409},
      {nullptr, nullptr, "C", 0x0409},
      {nullptr, nullptr, "POSIX", 0x0409},
      {nullptr, nullptr, "xx_YY", 0x0409},
      {nullptr, nullptr, nullptr, 0x0409},
      {"", "", "de_DE", 0x0407},            // empty values do not count
      {"fr_FR.UTF-8", "cs_CZ", "de_DE", 0x040C},  // LC_ALL first
      {nullptr, "cs_CZ", "de_DE", 0x0405},  // then LC_MESSAGES
  };
  for (const Case& c : cases) {
    // Created inside the loop, so each row's variables are restored before the next row starts.
    EnvScope env;
    env.set("LC_ALL", c.lcAll);
    env.set("LC_MESSAGES", c.lcMessages);
    env.set("LANG", c.lang);
    EXPECT_EQ(GetUserDefaultUILanguage(), c.expected) << (c.lang ? c.lang : "(no LANG)");
  }
  EnvScope env;
  env.set("LC_ALL", nullptr);
  env.set("LC_MESSAGES", nullptr);
  env.set("LANG", "de_AT.UTF-8");
  // The low ten bits of a LANGID hold the primary language: 0x0407 & 0x3FF is 7. Masking leaves
  // the sublanguage for Austria open.
  EXPECT_EQ(GetUserDefaultUILanguage() & 0x3FF, 7);  // German's primary id
}

TEST(ShellBrowser, OnlyHttpAndHttpsAddressesAreBrowsable) {
  // The accepted rows show that the scheme is matched without regard to case and that a port,
  // query and fragment may follow. The refused ones have no host, another scheme, something before
  // the scheme, a missing slash, or a space, newline or DEL character.
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {
      {"http://example.com", true},
      {"https://example.com/a/b?c=d&e=f#g", true},
      {"HTTPS://Example.COM/", true},
      {"http://example.com:8080/x", true},
      {"http://ex\xC3\xA4mple.com/", true},  // non-ASCII goes through as UTF-8
      {"http://", false},
      {"https:///path", false},
      {"http://?q", false},
      {"ftp://example.com", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto:a@b.c", false},
      {" http://example.com", false},
      {"-http://example.com", false},
      {"http://exa mple.com", false},
      {"http://example.com/\n", false},
      {"http://example.com/\x7F", false},
      {"http:/example.com", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isBrowsableUrl(c.url), c.ok) << c.url;
}

// Takes the place of starting a program: it records each argument list and reports whatever result
// the test has chosen.
struct SpawnLog {
  std::vector<std::vector<std::string>> calls;
  bool result = true;
  // Static, so that it fits a plain function pointer; the object comes back through ctx. The
  // argument list ends at a null pointer, and the strings are copied so that they outlast the
  // call.
  static bool spawn(const char* const* argv, void* ctx) {
    auto* self = static_cast<SpawnLog*>(ctx);
    std::vector<std::string> args;
    for (; *argv; ++argv) args.emplace_back(*argv);
    self->calls.push_back(args);
    return self->result;
  }
};

TEST_F(ShellTest, BrowserRequestRunsXdgOpenWithTheAddressAsOneArgument) {
  SpawnLog log;
  setSpawnFunction(&SpawnLog::spawn, &log);
  EXPECT_FALSE(openInBrowser(u"https://example.com/promo?id=1;rm -rf"));  // refused: space
  EXPECT_TRUE(log.calls.empty());
  // The semicolon and $(id) must arrive unchanged inside the second argument, since the address
  // goes to the program as an argument and not as text for a command line to split.
  EXPECT_TRUE(openInBrowser(u"https://example.com/promo?id=1;x=$(id)"));
  ASSERT_EQ(log.calls.size(), 1u);
  EXPECT_EQ(log.calls[0],
            (std::vector<std::string>{"xdg-open", "https://example.com/promo?id=1;x=$(id)"}));
  EXPECT_FALSE(openInBrowser(u"file:///etc/passwd"));
  EXPECT_FALSE(openInBrowser(nullptr));
  // The UTF-16 character U+00E4 has to reach the program as the two UTF-8 bytes C3 A4.
  EXPECT_TRUE(openInBrowser(u"http://\u00e4.example/"));
  ASSERT_EQ(log.calls.size(), 2u);
  EXPECT_EQ(log.calls[1][1], "http://\xC3\xA4.example/");
  log.result = false;  // the program cannot be started
  EXPECT_FALSE(openInBrowser(u"http://example.com"));
  // The failed start is counted as well: the address was accepted and the spawn function was
  // called, and only its result was false.
  EXPECT_EQ(log.calls.size(), 3u);
}

TEST_F(ShellTest, FullScreenModeHidesAndShowsTheShellParts) {
  HWND w = createActiveWindow();
  ShellState st = shellState();
  EXPECT_TRUE(st.taskBarVisible);
  EXPECT_TRUE(st.sipButtonVisible);
  EXPECT_TRUE(st.startIconVisible);
  // One call hides all three parts, and 21 below shows them again. The two values share no bit (42
  // & 21 is 0).
  ASSERT_TRUE(SHFullScreen(w, 42));
  st = shellState();
  EXPECT_FALSE(st.taskBarVisible);
  EXPECT_FALSE(st.sipButtonVisible);
  EXPECT_FALSE(st.startIconVisible);
  ASSERT_TRUE(SHFullScreen(w, 21));
  st = shellState();
  EXPECT_TRUE(st.taskBarVisible);
  EXPECT_TRUE(st.sipButtonVisible);
  EXPECT_TRUE(st.startIconVisible);
  // Without a window the call is refused, even with flags that worked before.
  EXPECT_FALSE(SHFullScreen(nullptr, 42));

  // The task bar as a window, as the shutdown finds it.
  HWND taskBar = FindWindowW(u"HHTaskBar", nullptr);
  ASSERT_NE(taskBar, nullptr);
  EXPECT_NE(taskBar, w);
  // Hiding the task bar through its window must change the same state that SHFullScreen changes
  // and shellState reports.
  ShowWindow(taskBar, SW_HIDE);
  EXPECT_FALSE(shellState().taskBarVisible);
  ShowWindow(taskBar, SW_SHOW);
  EXPECT_TRUE(shellState().taskBarVisible);
  // The task bar can be found and shown but not brought to the foreground.
  EXPECT_FALSE(SetForegroundWindow(taskBar));
}

TEST(ShellMetrics, ScreenPlatformTypeAndWorkArea) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 640);
  // An index that is not supported yields 0.
  EXPECT_EQ(GetSystemMetrics(77), 0);
  char16_t type[80] = {};
  // The size is passed in bytes, 160 for these 80 characters.
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof type, type, 0));
  EXPECT_EQ(std::u16string(type), u"Linux");
  EXPECT_NE(std::u16string(type), u"PocketPC");
  char16_t tiny[3];
  // Three characters are 6 bytes, while "Linux" with its terminator takes 6 * 2 = 12. The call
  // must fail instead of cutting the text short.
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof tiny, tiny, 0));
  RECT area{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
  EXPECT_EQ(area.right, 480);
  EXPECT_EQ(area.bottom, 640);
  EXPECT_FALSE(SystemParametersInfoW(12345, 0, &area, 0));
}

// Queries with CDS_TEST, which applies nothing; the call writes the current orientation into the
// structure. dmSize and dmFields must be filled in beforehand, or the result is
// DISP_CHANGE_BADPARAM.
LONG readOrientation(DWORD* out) {
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_DISPLAYORIENTATION;
  LONG r = ChangeDisplaySettingsEx(nullptr, &dm, nullptr, CDS_TEST, nullptr);
  *out = dm.dmDisplayOrientation;
  return r;
}

// Sends the same structure with CDS_RESET, which makes the change take effect.
LONG writeOrientation(DWORD o) {
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_DISPLAYORIENTATION;
  dm.dmDisplayOrientation = o;
  return ChangeDisplaySettingsEx(nullptr, &dm, nullptr, CDS_RESET, nullptr);
}

// The comparison adds 1 for each WM_SETTINGCHANGE and 0 for other messages, so unrelated messages
// in the queue do no harm.
int settingChanges(std::vector<MSG> msgs) {
  int n = 0;
  for (const MSG& m : msgs) n += m.message == WM_SETTINGCHANGE;
  return n;
}

TEST_F(ShellTest, OrientationIsReadSetAndAnnounced) {
  createActiveWindow();
  DWORD o = 99;
  ASSERT_EQ(readOrientation(&o), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(o, DMDO_0);  // the device's native orientation at start

  // The user turns the device: the window is told.
  ASSERT_TRUE(simulateOrientationChange(DMDO_90));
  // drain() also empties the queue, so each later count covers only what happened since.
  EXPECT_EQ(settingChanges(drain()), 1);
  readOrientation(&o);
  EXPECT_EQ(o, DMDO_90);
  EXPECT_FALSE(simulateOrientationChange(3));

  // The program turns it back; setting the same again changes nothing.
  ASSERT_EQ(writeOrientation(DMDO_0), DISP_CHANGE_SUCCESSFUL);
  ASSERT_EQ(writeOrientation(DMDO_0), DISP_CHANGE_SUCCESSFUL);
  // Two writes, one message: only the first one changed the orientation.
  EXPECT_EQ(settingChanges(drain()), 1);
  readOrientation(&o);
  EXPECT_EQ(o, DMDO_0);

  // A locked orientation cannot be changed by the program.
  setOrientationLocked(true);
  ASSERT_TRUE(simulateOrientationChange(DMDO_270));
  // The lock binds the program alone. The user's turn to DMDO_270 went through, and the refused
  // write leaves it in place.
  EXPECT_EQ(writeOrientation(DMDO_0), DISP_CHANGE_FAILED);
  readOrientation(&o);
  EXPECT_EQ(o, DMDO_270);
  setOrientationLocked(false);
  // Discards the message from the turn made under the lock, so that the final check for an empty
  // queue covers only the rejected calls.
  drain();

  EXPECT_EQ(writeOrientation(3), DISP_CHANGE_BADMODE);
  DEVMODEW dm{};
  dm.dmSize = 192;
  dm.dmFields = DM_DISPLAYORIENTATION;
  // The structure is refused for a wrong size, then for naming no field, then for being absent.
  // These are parameter errors, unlike an orientation value that does not exist, which gives
  // DISP_CHANGE_BADMODE.
  EXPECT_EQ(ChangeDisplaySettingsEx(nullptr, &dm, nullptr, CDS_TEST, nullptr),
            DISP_CHANGE_BADPARAM);
  dm.dmSize = sizeof dm;
  dm.dmFields = 0;
  EXPECT_EQ(ChangeDisplaySettingsEx(nullptr, &dm, nullptr, CDS_TEST, nullptr),
            DISP_CHANGE_BADPARAM);
  EXPECT_EQ(ChangeDisplaySettingsEx(nullptr, nullptr, nullptr, CDS_TEST, nullptr),
            DISP_CHANGE_BADPARAM);
  EXPECT_TRUE(drain().empty());
}

// Options shared by the power tests. The limit of 4 messages is what the overflow check relies on,
// and 536 bytes is the size of the buffers they read into.
MSGQUEUEOPTIONS powerQueueOptions() {
  MSGQUEUEOPTIONS o{};
  o.dwSize = sizeof o;
  o.dwFlags = MSGQUEUE_NOPRECOMMIT;
  o.dwMaxMessages = 4;
  o.cbMaxMessage = 536;
  o.bReadAccess = TRUE;
  return o;
}

TEST(ShellPower, TransitionsReachRequestingQueues) {
  MSGQUEUEOPTIONS opts = powerQueueOptions();
  HANDLE q = CreateMsgQueue(nullptr, &opts);
  ASSERT_NE(q, nullptr);
  alignas(4) uint8_t buf[536];
  // Both start at 1 so that the check for 0 shows that a failed read resets the count.
  DWORD read = 1, flags = 1;
  EXPECT_FALSE(ReadMsgQueue(q, buf, sizeof buf, &read, 0, &flags));  // nothing yet
  EXPECT_EQ(read, 0u);
  // The return value is the number of queues that took the message; an open queue without a
  // request does not count.
  EXPECT_EQ(simulatePowerTransition(POWER_STATE_SUSPEND, u"suspend"), 0);  // no request

  HANDLE req = RequestPowerNotifications(q, PBT_TRANSITION);
  ASSERT_NE(req, nullptr);
  EXPECT_EQ(simulatePowerTransition(POWER_STATE_SUSPEND, u"suspend"), 1);
  ASSERT_TRUE(ReadMsgQueue(q, buf, sizeof buf, &read, 0, &flags));
  // The text "suspend" has 7 characters plus a terminator, and 8 * 2 bytes make 16.
  EXPECT_EQ(read, kPowerBroadcastHeaderBytes + 16);
  POWER_BROADCAST pb;
  std::memcpy(&pb, buf, sizeof pb);
  EXPECT_EQ(pb.Message, PBT_TRANSITION);
  EXPECT_EQ(pb.Flags, POWER_STATE_SUSPEND);
  EXPECT_EQ(pb.Length, 16u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf + kPowerBroadcastHeaderBytes)),
            u"suspend");

  // Four fit; the fifth is lost while the queue is full.
  for (DWORD f : {POWER_STATE_ON, POWER_STATE_IDLE, POWER_STATE_ON, POWER_STATE_UNATTENDED})
    EXPECT_EQ(simulatePowerTransition(f, u"x"), 1);
  EXPECT_EQ(simulatePowerTransition(POWER_STATE_ON, u"x"), 0);
  // A buffer too small leaves the message in the queue.
  EXPECT_FALSE(ReadMsgQueue(q, buf, 8, &read, 0, &flags));
  std::vector<DWORD> order;
  while (ReadMsgQueue(q, buf, sizeof buf, &read, 0, &flags)) {
    // Copies just the header, since these messages carry a shorter text that the test does not
    // compare.
    std::memcpy(&pb, buf, kPowerBroadcastHeaderBytes);
    order.push_back(pb.Flags);
  }
  // Messages come out in the order sent. The first one is still there, so the read with the 8-byte
  // buffer did not consume it, and the fifth is absent.
  EXPECT_EQ(order, (std::vector<DWORD>{POWER_STATE_ON, POWER_STATE_IDLE, POWER_STATE_ON,
                                       POWER_STATE_UNATTENDED}));

  ASSERT_TRUE(StopPowerNotifications(req));
  // A handle is good for one stop or close. Repeating either fails, and a closed queue can be
  // neither read nor registered again.
  EXPECT_FALSE(StopPowerNotifications(req));
  EXPECT_EQ(simulatePowerTransition(POWER_STATE_ON, u"on"), 0);
  ASSERT_TRUE(CloseMsgQueue(q));
  EXPECT_FALSE(CloseMsgQueue(q));
  EXPECT_FALSE(ReadMsgQueue(q, buf, sizeof buf, &read, 0, &flags));
  EXPECT_EQ(RequestPowerNotifications(q, PBT_TRANSITION), nullptr);

  // Creation is refused for a structure size that does not match, for a message size of zero and
  // for a named queue. Fresh options are taken for the second case so that only one field is wrong
  // at a time.
  MSGQUEUEOPTIONS bad = powerQueueOptions();
  bad.dwSize = 12;
  EXPECT_EQ(CreateMsgQueue(nullptr, &bad), nullptr);
  bad = powerQueueOptions();
  bad.cbMaxMessage = 0;
  EXPECT_EQ(CreateMsgQueue(nullptr, &bad), nullptr);
  EXPECT_EQ(CreateMsgQueue(u"named", &opts), nullptr);
}

TEST(ShellPower, ReadWaitsUpToItsTimeout) {
  MSGQUEUEOPTIONS opts = powerQueueOptions();
  HANDLE q = CreateMsgQueue(nullptr, &opts);
  HANDLE req = RequestPowerNotifications(q, POWER_NOTIFY_ALL);
  uint8_t buf[536];
  DWORD read, flags;
  EXPECT_FALSE(ReadMsgQueue(q, buf, sizeof buf, &read, 20, &flags));  // times out
  // Posts after 30 ms, when the reader is normally already waiting. The read has up to 5000 ms, so
  // it should return on the arrival and not on the timeout.
  std::thread later([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    simulatePowerTransition(POWER_STATE_ON, u"on");
  });
  EXPECT_TRUE(ReadMsgQueue(q, buf, sizeof buf, &read, 5000, &flags));
  // The thread has to finish before the queue it posts to is closed.
  later.join();
  StopPowerNotifications(req);
  CloseMsgQueue(q);
}

TEST_F(ShellTest, SpecialFoldersAreDevicePathsBackedByXdgFolders) {
  char16_t path[MAX_PATH];
  ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_PROGRAM_FILES, FALSE));
  EXPECT_EQ(std::u16string(path), u"\\Program Files");
  ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_PERSONAL, FALSE));
  EXPECT_EQ(std::u16string(path), u"\\My Documents");
  EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, 0x24, FALSE));

  EnvScope env;
  // Both variables point into the fixture's folder, so creating folders here leaves the real home
  // directory alone.
  env.set("XDG_DATA_HOME", (m_dir + "/data").c_str());
  env.set("HOME", (m_dir + "/home").c_str());
  const std::string data = hostFolder(CSIDL_PROGRAM_FILES, true);
  EXPECT_EQ(data, m_dir + "/data/skarnwold");
  struct stat st;
  ASSERT_EQ(stat(data.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The new folder may be open to its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A relative value is passed over, and the default below HOME is used instead.
  env.set("XDG_DATA_HOME", "relative/ignored");
  EXPECT_EQ(hostFolder(CSIDL_APPDATA, false), m_dir + "/home/.local/share/skarnwold");
  env.set("XDG_DOCUMENTS_DIR", nullptr);
  // With no documents folder configured, HOME itself is the answer.
  EXPECT_EQ(hostFolder(CSIDL_PERSONAL, false), m_dir + "/home");
  EXPECT_EQ(hostFolder(0x24, false), "");

  EXPECT_EQ(userRuntimeFolder(), m_dir);  // XDG_RUNTIME_DIR (the fixture's)
  env.set("XDG_RUNTIME_DIR", nullptr);
  const std::string fallback = userRuntimeFolder();
  EXPECT_EQ(fallback, "/tmp/" + std::to_string(getuid()));
  // lstat looks at the entry itself. On Linux a symbolic link reports mode 0777 and would fail the
  // next check, which wants no rights for group or others.
  ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(ShellTest, MessageBoxesBecomeLogLines) {
  struct Lines {
    std::vector<std::string> all;
    static void sink(const char* line, void* ctx) { static_cast<Lines*>(ctx)->all.push_back(line); }
  } lines;
  setLogSink(&Lines::sink, &lines);
  EXPECT_EQ(MessageBoxW(nullptr, u"Could not connect", u"WinInetHttpClient::open",
                        MB_OK | MB_ICONINFORMATION),
            IDOK);
  // Nobody is there to answer, so a yes/no box returns IDYES at once.
  EXPECT_EQ(MessageBoxW(nullptr, u"Keep?", u"Notice", MB_YESNO), IDYES);
  // Detaches the sink before lines goes out of scope, since the sink holds a pointer to it.
  setLogSink(nullptr, nullptr);
  ASSERT_EQ(lines.all.size(), 2u);
  EXPECT_EQ(lines.all[0], "WinInetHttpClient::open: Could not connect");
  EXPECT_EQ(lines.all[1], "Notice: Keep?");
}

// --- Single instance ---

TEST_F(ShellTest, SecondAcquireFailsAndAsksTheFirstToComeForward) {
  // The key is built from the window class and the title; all calls on the same instance have to
  // use the same one.
  const std::string key = instanceKey(u"VantorixClass", u"Vantorix - Skarnwold Pik");
  InstanceStatus st;
  InstanceLock* first = acquireInstanceLock(key.c_str(), &st);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(st, InstanceStatus::Acquired);
  EXPECT_TRUE(instanceRunning(key.c_str()));
  EXPECT_FALSE(takeFrontRequest(first));

  // The second attempt fails even within the same process. As a side effect it leaves a request
  // for the holder, which the next line picks up.
  EXPECT_EQ(acquireInstanceLock(key.c_str(), &st), nullptr);
  EXPECT_EQ(st, InstanceStatus::Running);
  EXPECT_TRUE(takeFrontRequest(first));
  EXPECT_FALSE(takeFrontRequest(first));  // one request, taken once

  releaseInstanceLock(first);
  EXPECT_FALSE(instanceRunning(key.c_str()));
  EXPECT_FALSE(sendFrontRequest(key.c_str()));  // nobody listens
  InstanceLock* again = acquireInstanceLock(key.c_str(), &st);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(st, InstanceStatus::Acquired);
  releaseInstanceLock(again);

  // A key that could lead out of the lock folder, or that is empty, gives Failed. Callers can tell
  // this from Running, where another start holds the lock.
  EXPECT_EQ(acquireInstanceLock("../escape", &st), nullptr);
  EXPECT_EQ(st, InstanceStatus::Failed);
  EXPECT_EQ(acquireInstanceLock("", &st), nullptr);
  EXPECT_EQ(st, InstanceStatus::Failed);
}

TEST(ShellInstance, KeysAreFileNameSafeAndTellTextsApart) {
  const std::string k = instanceKey(u"VantorixClass", u"Vantorix - Skarnwold Pik");
  // The readable part is the class, a dash and the title with its spaces turned into underscores.
  // More text follows the last dash.
  EXPECT_EQ(k.rfind("VantorixClass-Vantorix_-_Skarnwold_Pik-", 0), 0u) << k;
  for (char c : k) EXPECT_TRUE(isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_');
  // Both of these would read A-b_c, and both of the next pair A-b-c, so the readable part alone
  // cannot tell them apart; the rest of the key has to.
  EXPECT_NE(instanceKey(u"A", u"b c"), instanceKey(u"A", u"b_c"));
  EXPECT_NE(instanceKey(u"A-b", u"c"), instanceKey(u"A", u"b-c"));
  // The same texts must give the same key each time, or a second start would look for a different
  // lock.
  EXPECT_EQ(instanceKey(u"../..", u"/"), instanceKey(u"../..", u"/"));
  EXPECT_EQ(instanceKey(u"../..", u"/").find('/'), std::string::npos);
}

TEST_F(ShellTest, FindWindowSeesAnInstanceHeldElsewhereAndBringsItForward) {
  // Another start holds the class and title (here: a lock without a window).
  const std::string key = instanceKey(u"TestClass", u"Running Elsewhere");
  InstanceStatus st;
  InstanceLock* other = acquireInstanceLock(key.c_str(), &st);
  ASSERT_NE(other, nullptr);
  // The handle stands for a window that does not belong to this side: it is not null, but it is
  // not visible either.
  HWND found = FindWindowW(u"TestClass", u"Running Elsewhere");
  ASSERT_NE(found, nullptr);
  EXPECT_FALSE(IsWindowVisible(found));
  // Callers may set the lowest bit of a found handle before passing it on, so SetForegroundWindow
  // has to accept it in that form.
  HWND marked = reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(found) | 1);
  EXPECT_TRUE(SetForegroundWindow(marked));
  EXPECT_TRUE(takeFrontRequest(other));
  EXPECT_EQ(GetForegroundWindow(), nullptr);  // nothing of ours came forward
  // Creating the same window here fails and asks the holder again.
  EXPECT_EQ(createWindow(u"Running Elsewhere"), nullptr);
  // The failed creation sent a fresh request; the earlier one was already taken above.
  EXPECT_TRUE(takeFrontRequest(other));
  EXPECT_EQ(FindWindowW(u"TestClass", u"Not Running"), nullptr);
  releaseInstanceLock(other);
  EXPECT_EQ(FindWindowW(u"TestClass", u"Running Elsewhere"), nullptr);
}

TEST_F(ShellTest, RunningWindowComesForwardWhenASecondStartAsks) {
  HWND w = createActiveWindow();
  ShowWindow(w, SW_MINIMIZE);
  // Clears the messages caused by minimizing, so that the two expected below can only come from
  // the request.
  drain();
  ASSERT_EQ(GetForegroundWindow(), nullptr);
  // The window made by createActiveWindow holds the lock for this class and title.
  const std::string key = instanceKey(u"TestClass", u"Test Window");
  InstanceStatus st;
  EXPECT_EQ(acquireInstanceLock(key.c_str(), &st), nullptr);  // the second start
  EXPECT_EQ(st, InstanceStatus::Running);
  auto msgs = drain();  // the first one's pump sees the request
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].message, WM_ACTIVATE);
  EXPECT_EQ(msgs[0].wParam, WA_ACTIVE);
  EXPECT_EQ(msgs[1].message, WM_SETFOCUS);
  EXPECT_EQ(GetForegroundWindow(), w);
  // The lock goes with the window.
  ASSERT_TRUE(DestroyWindow(w));
  EXPECT_FALSE(instanceRunning(key.c_str()));
}

}  // namespace
