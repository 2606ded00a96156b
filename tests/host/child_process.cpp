/*
 * Runs a program as a child process, captures its output through two pipes and waits for its end
 * within a time limit. runChild and runScenario both lead to run, which prepares folder, arguments
 * and environment, spawns the child, reads the pipes in a poll loop and then reaps it. In a
 * scenario child, runChildScenarioIfAsked finds the function in a table filled by static
 * registrars before main. Reported values travel back as lines on standard error, which
 * ChildResult parses from the captured text.
 */
#include "host/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace childrun {
namespace {

constexpr const char* kScenarioVariable = "TEST_CHILD_SCENARIO";

// The map is a local static because registrars in other source files run during static
// initialisation, in no fixed order between files. The first call constructs it, whichever
// registrar comes first.
std::map<std::string, ScenarioFunction>& scenarios() {
  static std::map<std::string, ScenarioFunction> m;
  return m;
}

std::string g_current;

// Keeps ordinary log lines that happen to contain '=' out of report(): "error: x=1" gives the key
// "error: x", which fails on the colon, while "s_state[3].x" passes. The casts are needed because
// the character functions are undefined for negative values.
bool validKey(const std::string& key) {
  if (key.empty()) return false;
  if (!(std::isalpha(static_cast<unsigned char>(key[0])) || key[0] == '_')) return false;
  for (char c : key)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '[' || c == ']'))
      return false;
  return true;
}

// The child's environment: the parent's with the changes.
std::vector<std::string> environmentFor(const ChildOptions& o, const std::string& folder,
                                        const std::vector<std::pair<std::string, std::string>>& extra) {
  std::map<std::string, std::string> env;
  // Keeps the parent's order, which the sorted map loses. An erased name stays in this list and is
  // skipped at the end because env no longer holds it.
  std::vector<std::string> order;
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (!eq) continue;
    std::string name(*e, size_t(eq - *e));
    if (!env.count(name)) order.push_back(name);
    env[name] = eq + 1;
  }
  auto set = [&](const std::string& name, const std::string& value) {
    if (!env.count(name)) order.push_back(name);
    env[name] = value;
  };
  // A scenario name is only ever given on purpose.
  env.erase(kScenarioVariable);
  if (!folder.empty()) {
    set("HOME", folder);
    set("XDG_RUNTIME_DIR", folder + "/runtime");
    set("XDG_DATA_HOME", folder + "/data");
    set("XDG_CONFIG_HOME", folder + "/config");
    set("XDG_CACHE_HOME", folder + "/cache");
    set("TMPDIR", folder + "/tmp");
  }
  if (o.headless) {
    set("SKARNWOLD_HEADLESS", "1");
    set("SDL_VIDEODRIVER", "offscreen");
    set("SDL_AUDIODRIVER", "dummy");
  }
  // Later steps win: extra replaces the defaults above, o.env replaces both, and unsetEnv removes
  // a name even if o.env has just set it.
  for (const auto& [k, v] : extra) set(k, v);
  for (const auto& [k, v] : o.env) set(k, v);
  for (const auto& k : o.unsetEnv) env.erase(k);
  std::vector<std::string> out;
  for (const auto& name : order)
    if (env.count(name)) out.push_back(name + "=" + env[name]);
  return out;
}

bool makeFolders(const std::string& folder) {
  std::error_code ec;
  // The empty name comes first and makes the folder itself. Folders that already exist are not an
  // error, so a given folder can be used by several runs.
  for (const char* sub : {"", "/runtime", "/data", "/config", "/cache", "/tmp"}) {
    std::filesystem::create_directories(folder + sub, ec);
    if (ec) return false;
  }
  // The XDG rules require the runtime folder to be accessible to its owner only.
  chmod((folder + "/runtime").c_str(), 0700);
  return true;
}

ChildResult run(const std::string& program, const ChildOptions& o,
                const std::vector<std::pair<std::string, std::string>>& extraEnv) {
  ChildResult r;
  std::string folder = o.folder;
  bool ownFolder = false;
  if (folder.empty()) {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/child-run-XXXXXX";
    // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated copy.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
      r.err = r.output = std::string("cannot make the child's folder: ") + std::strerror(errno);
      return r;
    }
    folder = buf.data();
    ownFolder = true;
  }
  if (!makeFolders(folder)) {
    r.err = r.output = "cannot make the child's folders under " + folder;
    return r;
  }
  r.folder = folder;

  std::vector<std::string> argStore;
  argStore.push_back(program);
  for (const auto& a : o.args) argStore.push_back(a);
  // The pointers refer into argStore, so it has to be complete before the first one is taken: a
  // later push_back could move the strings. The same holds for envStore, and both must live until
  // the spawn.
  std::vector<char*> argv;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore = environmentFor(o, folder, extraEnv);
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  int outPipe[2], errPipe[2];
  // Close-on-exec keeps these descriptors out of other children started meanwhile; a stray copy of
  // a write end would hold back the end of the stream. The dup2 actions below make copies without
  // the flag, so the child keeps just its standard streams.
  if (pipe2(outPipe, O_CLOEXEC) != 0) return r;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return r;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  if (!o.workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, o.workDir.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A group of its own, so that a timeout ends whatever it started too;
  // default signal handling whatever this process changed.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setpgroup(&attr, 0);
  // The attributes set above take effect only through these flags. Group 0 means a new group whose
  // id is the child's pid, which is what lets kill(-pid) reach it.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::fflush(stdout);
  std::fflush(stderr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The parent has to give up its write ends, or the reads below would never see the end of the
  // streams.
  close(outPipe[1]);
  close(errPipe[1]);
  // posix_spawn returns the error number itself, so the message uses rc and not errno.
  if (rc != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    r.err = r.output = "cannot start " + program + ": " + std::strerror(rc);
    if (ownFolder) std::filesystem::remove_all(folder);
    return r;
  }
  r.started = true;

  const auto deadline = start + std::chrono::milliseconds(o.timeoutMs);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  char buf[8192];
  // Runs until both pipes are at their end, not until the child exits. A process the child left
  // behind with the pipes open can therefore hold the loop until the deadline.
  while (open > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      r.timedOut = true;
      break;
    }
    const int n = poll(fds, 2, int(std::min<long long>(left, 500)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hang-up is handled by reading too, since the pipe may still hold the last output; only a
      // read of 0 or an error closes it. poll ignores the entry once its fd is -1.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t got = read(fds[i].fd, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        continue;
      }
      (i == 0 ? r.out : r.err).append(buf, size_t(got));
      // The order is that of the reads here. When both streams are ready in one poll, standard
      // output goes first, whichever was written first.
      r.output.append(buf, size_t(got));
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Whatever the child left running in its group goes with it.
  kill(-pid, SIGKILL);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  if (r.timedOut) {
    // The child may have exited normally while another process held the pipes open until the
    // deadline, so a code already stored is replaced.
    r.exitCode = -1;
    // Whole seconds, rounded down: a limit of 1500 ms is shown as 1 s.
    r.output += "\n[killed after " + std::to_string(o.timeoutMs / 1000) + " s]\n";
  }
  if (ownFolder) {
    std::error_code ec;
    // The form with an error code does not throw, so a failed clean-up does not lose the result.
    std::filesystem::remove_all(folder, ec);
  }
  return r;
}

}  // namespace

namespace {

// Calls f(key, value) for every "key=value" line of the child's standard
// error, in order.
template <class F>
void forEachReportLine(const std::string& err, F f) {
  size_t pos = 0;
  while (pos < err.size()) {
    size_t end = err.find('\n', pos);
    // A last line without a line end still counts. pos then passes the size and ends the loop.
    if (end == std::string::npos) end = err.size();
    const std::string line = err.substr(pos, end - pos);
    pos = end + 1;
    // The first '=' splits the line, so "url=a=b" gives the key "url" and the value "a=b".
    const size_t eq = line.find('=');
    if (eq != std::string::npos) f(line.substr(0, eq), line.substr(eq + 1));
  }
}

}  // namespace

std::vector<std::string> ChildResult::values(const std::string& key) const {
  std::vector<std::string> out;
  forEachReportLine(err, [&](const std::string& k, const std::string& v) {
    if (k == key) out.push_back(v);
  });
  return out;
}

// An empty result does not tell a key that was never reported from one reported with an empty
// value.
std::string ChildResult::value(const std::string& key) const {
  std::vector<std::string> v = values(key);
  return v.empty() ? std::string() : v.back();
}

std::map<std::string, std::string> ChildResult::report() const {
  std::map<std::string, std::string> out;
  forEachReportLine(err, [&](const std::string& k, const std::string& v) {
    if (validKey(k)) out[k] = v;
  });
  return out;
}

ChildResult runChild(const std::string& program, const ChildOptions& options) {
  return run(program, options, {});
}

ChildResult runScenario(const std::string& scenario, const ChildOptions& options) {
  std::error_code ec;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  // Passing the resolved path gives the child the binary's real name as argv[0]; if the link
  // cannot be read, the link itself is started.
  return run(ec ? std::string("/proc/self/exe") : self, options, {{kScenarioVariable, scenario}});
}

std::string programPath() {
#ifdef SKARNWOLD_PROGRAM
  return SKARNWOLD_PROGRAM;
#else
  return "skarnwold-pik";
#endif
}

std::string demoDataFolder() {
#ifdef DEMO_DATA_FOLDER
  return DEMO_DATA_FOLDER;
#else
  return "data";
#endif
}

ScenarioRegistrar::ScenarioRegistrar(const char* name, ScenarioFunction function) {
  scenarios()[name] = function;
}

void runChildScenarioIfAsked(int argc, char** argv) {
  const char* name = getenv(kScenarioVariable);
  if (!name) return;
  // Copied before unsetenv, which may invalidate the pointer getenv returned.
  g_current = name;
  // Not handed on to what the scenario starts.
  unsetenv(kScenarioVariable);
  auto it = scenarios().find(g_current);
  int code = 125;
  if (it == scenarios().end()) {
    std::fprintf(stderr, "no child scenario named \"%s\"\n", g_current.c_str());
  } else {
    code = it->second(argc, argv);
  }
  // _exit runs no exit handlers or static destructors and does not flush stdio, so buffered output
  // would be lost without these two calls.
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(code);
}

const char* currentScenario() { return g_current.c_str(); }

void reportValue(const std::string& key, const std::string& value) {
  static std::mutex m;
  std::string v = value;
  for (char& c : v)
    if (c == '\n' || c == '\r') c = ' ';
  // The lock keeps lines from several threads whole. The key is written unchanged, so it must hold
  // no '=' or line end to be read back correctly.
  std::lock_guard<std::mutex> g(m);
  std::fprintf(stderr, "%s=%s\n", key.c_str(), v.c_str());
  std::fflush(stderr);
}

void reportValue(const std::string& key, long long value) { reportValue(key, std::to_string(value)); }

}  // namespace childrun
