// The input-script reader and the feeding of its events at frames.
#include "platform/keyscript.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/log.h"
#include "platform/thread.h"
#include "platform/video.h"

namespace plat {
namespace {

struct Token {
  std::string text;
  size_t start;
};

std::vector<Token> tokensOf(const std::string& line) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    out.push_back(Token{line.substr(start, i - start), start});
  }
  return out;
}

// Decimal digits only (no sign, no spaces), at most max.
bool parseNumber(const std::string& text, uint64_t max, uint64_t* out) {
  if (text.empty() || text.size() > 20) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const uint64_t d = uint64_t(c - '0');
    if (v > (max - d) / 10) return false;
    v = v * 10 + d;
  }
  *out = v;
  return true;
}

bool hasControl(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

std::string quoted(const std::string& text) {
  std::string s = "\"";
  for (unsigned char c : text.substr(0, 64)) {
    if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      s += buf;
    } else {
      s += char(c);
    }
  }
  if (text.size() > 64) s += "...";
  return s + "\"";
}

// One line (without its end). False with the message.
bool parseLine(const std::string& line, ScriptEvent* event, bool* skip, std::string* message) {
  *skip = false;
  std::vector<Token> t = tokensOf(line);
  if (t.empty() || t[0].text[0] == '#') {
    *skip = true;
    return true;
  }
  uint64_t frame = 0;
  if (!parseNumber(t[0].text, kMaxScriptFrame, &frame)) {
    *message = "bad frame number " + quoted(t[0].text) + " (a count from 1 to " +
               std::to_string(kMaxScriptFrame) + ")";
    return false;
  }
  if (frame == 0) {
    *message = "frame numbers start at 1";
    return false;
  }
  event->frame = frame;
  if (t.size() < 2) {
    *message = "missing event after the frame number (key, press, drag, release or png)";
    return false;
  }
  const std::string& verb = t[1].text;
  if (verb == "key") {
    if (t.size() < 4) {
      *message = "missing fields: <frame> key <SDL key name> down|up";
      return false;
    }
    const std::string& state = t.back().text;
    if (state != "down" && state != "up") {
      *message = "a key event ends with down or up, not " + quoted(state);
      return false;
    }
    std::string name;
    for (size_t i = 2; i + 1 < t.size(); ++i) {
      if (!name.empty()) name += ' ';
      name += t[i].text;
    }
    if (hasControl(name) || !keyNameKnown(name.c_str())) {
      *message = "unknown key name " + quoted(name);
      return false;
    }
    if (!keyNameDelivered(name.c_str())) {
      *message = "the key " + quoted(name) + " is not one the device gets (see --help)";
      return false;
    }
    event->kind = state == "down" ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp;
    event->text = name;
    return true;
  }
  if (verb == "press" || verb == "drag" || verb == "release") {
    if (t.size() < 4) {
      *message = "missing fields: <frame> " + verb + " <x> <y>";
      return false;
    }
    if (t.size() > 4) {
      *message = "too many fields: <frame> " + verb + " <x> <y>";
      return false;
    }
    uint64_t x = 0, y = 0;
    for (int i = 0; i < 2; ++i) {
      if (!parseNumber(t[2 + i].text, uint64_t(kMaxScriptCoordinate), i == 0 ? &x : &y)) {
        *message = "bad coordinate " + quoted(t[2 + i].text) + " (a window pixel from 0 to " +
                   std::to_string(kMaxScriptCoordinate) + ")";
        return false;
      }
    }
    event->kind = verb == "press"  ? ScriptEvent::Kind::Press
                  : verb == "drag" ? ScriptEvent::Kind::Drag
                                   : ScriptEvent::Kind::Release;
    event->x = int(x);
    event->y = int(y);
    return true;
  }
  if (verb == "png") {
    if (t.size() < 3) {
      *message = "missing fields: <frame> png <file>";
      return false;
    }
    std::string file = line.substr(t[2].start);
    while (!file.empty() && (file.back() == ' ' || file.back() == '\t')) file.pop_back();
    if (hasControl(file)) {
      *message = "bad file name " + quoted(file);
      return false;
    }
    event->kind = ScriptEvent::Kind::Png;
    event->text = file;
    return true;
  }
  *message = "unknown event " + quoted(verb) + " (key, press, drag, release or png)";
  return false;
}

// --- the running script ---

struct Feed {
  std::mutex mutex;
  std::condition_variable delivered;
  bool active = false;
  uint64_t base = 0;                // frame count when the script started
  std::vector<ScriptEvent> input;   // key and mouse events, in order
  std::vector<ScriptEvent> pngs;    // captures, in order
  size_t fed = 0;                   // input events injected
  size_t done = 0;                  // input events dispatched
  size_t nextPng = 0;
  int failedPngs = 0;
  bool warnedNoWindow = false;
  // The thread that pumps the desktop's events and feeds the script.
  std::thread::id feeder;
};

Feed& feed() {
  static Feed f;
  return f;
}

// Input events due by relative frame n.
size_t dueBy(const Feed& f, uint64_t n) {
  return size_t(std::upper_bound(f.input.begin(), f.input.end(), n,
                                 [](uint64_t v, const ScriptEvent& e) { return v < e.frame; }) -
                f.input.begin());
}

bool inject(const ScriptEvent& e) {
  switch (e.kind) {
    case ScriptEvent::Kind::KeyDown: return injectKey(e.text.c_str(), true);
    case ScriptEvent::Kind::KeyUp: return injectKey(e.text.c_str(), false);
    case ScriptEvent::Kind::Press: return injectMouseButton(e.x, e.y, true);
    case ScriptEvent::Kind::Drag: return injectMouseMotion(e.x, e.y);
    case ScriptEvent::Kind::Release: return injectMouseButton(e.x, e.y, false);
    case ScriptEvent::Kind::Png: return true;
  }
  return false;
}

}  // namespace

bool parseKeyScript(const std::string& text, std::vector<ScriptEvent>* events, ScriptError* error) {
  std::vector<ScriptEvent> out;
  uint64_t last = 0;
  int lineNo = 0;
  size_t pos = 0;
  auto fail = [&](const std::string& message) {
    if (error) *error = ScriptError{lineNo, message};
    if (events) events->clear();
    return false;
  };
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ScriptEvent e;
    bool skip = false;
    std::string message;
    if (!parseLine(line, &e, &skip, &message)) return fail(message);
    if (skip) continue;
    if (e.frame < last)
      return fail("frame " + std::to_string(e.frame) + " comes after frame " + std::to_string(last) +
                  " (frames never go down)");
    last = e.frame;
    e.line = lineNo;
    out.push_back(std::move(e));
  }
  if (events) *events = std::move(out);
  return true;
}

bool loadKeyScript(const std::string& path, std::vector<ScriptEvent>* events, ScriptError* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = ScriptError{0, "cannot read " + path};
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    if (error) *error = ScriptError{0, "cannot read " + path};
    return false;
  }
  return parseKeyScript(text.str(), events, error);
}

std::string describe(const ScriptError& error) {
  if (error.line <= 0) return error.message;
  return "line " + std::to_string(error.line) + ": " + error.message;
}

void startKeyScript(std::vector<ScriptEvent> events) {
  Feed& f = feed();
  std::lock_guard<std::mutex> g(f.mutex);
  f.input.clear();
  f.pngs.clear();
  for (auto& e : events) (e.kind == ScriptEvent::Kind::Png ? f.pngs : f.input).push_back(std::move(e));
  f.active = !f.input.empty() || !f.pngs.empty();
  f.base = presentedFrameCount();
  f.fed = f.done = f.nextPng = 0;
  f.failedPngs = 0;
  f.warnedNoWindow = false;
  f.delivered.notify_all();
}

void stopKeyScript() {
  Feed& f = feed();
  std::lock_guard<std::mutex> g(f.mutex);
  f.active = false;
  f.input.clear();
  f.pngs.clear();
  f.fed = f.done = f.nextPng = 0;
  f.delivered.notify_all();
}

bool keyScriptActive() {
  Feed& f = feed();
  std::lock_guard<std::mutex> g(f.mutex);
  return f.active;
}

uint64_t feedKeyScript() {
  Feed& f = feed();
  std::lock_guard<std::mutex> g(f.mutex);
  f.feeder = std::this_thread::get_id();
  if (!f.active || f.fed >= f.input.size()) return f.fed;
  const uint64_t next = presentedFrameCount() - f.base + 1;
  const size_t due = dueBy(f, next);
  for (; f.fed < due; ++f.fed) {
    const ScriptEvent& e = f.input[f.fed];
    // Without a window the event has nowhere to go; it is dropped (and
    // counts as delivered) so that the frames go on.
    if (!inject(e) && !f.warnedNoWindow) {
      f.warnedNoWindow = true;
      logPrintf("keys: line %d: the event cannot enter (no window); dropped", e.line);
    }
  }
  return f.fed;
}

void keyScriptDelivered(uint64_t ticket) {
  Feed& f = feed();
  std::lock_guard<std::mutex> g(f.mutex);
  if (ticket > f.fed) ticket = f.fed;
  if (ticket > f.done) {
    f.done = size_t(ticket);
    f.delivered.notify_all();
  }
}

void waitForKeyScript() {
  Feed& f = feed();
  {
    std::lock_guard<std::mutex> g(f.mutex);
    if (!f.active || f.done >= f.input.size()) return;
    // The pumping thread paints a frame of its own (a resume's immediate
    // repaint): its input comes with its next pump, it cannot wait for it.
    if (f.feeder == std::this_thread::get_id()) return;
    if (f.done >= dueBy(f, presentedFrameCount() - f.base + 1)) return;
  }
  // Parked while it waits, so that a collection that stops the world does
  // not wait for this thread.
  BlockingScope parked;
  std::unique_lock<std::mutex> g(f.mutex);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (f.active && f.done < dueBy(f, presentedFrameCount() - f.base + 1)) {
    if (f.delivered.wait_until(g, deadline) == std::cv_status::timeout) {
      const size_t due = dueBy(f, presentedFrameCount() - f.base + 1);
      if (f.done >= due) break;
      logPrintf("keys: line %d: not delivered within 10 s (no message pump ran); going on",
                f.input[f.done].line);
      f.done = f.fed = std::max(due, f.fed);
      break;
    }
  }
}

void keyScriptFramePresented(uint64_t frame) {
  Feed& f = feed();
  std::lock_guard<std::mutex> g(f.mutex);
  if (!f.active) return;
  const uint64_t n = frame - f.base;
  for (; f.nextPng < f.pngs.size() && f.pngs[f.nextPng].frame <= n; ++f.nextPng) {
    const ScriptEvent& e = f.pngs[f.nextPng];
    if (writeFramePng(e.text.c_str())) {
      logPrintf("keys: frame %llu written to %s", (unsigned long long)e.frame, e.text.c_str());
    } else {
      ++f.failedPngs;
      logPrintf("keys: line %d: frame %llu could not be written to %s", e.line,
                (unsigned long long)e.frame, e.text.c_str());
    }
  }
}

int keyScriptFailedCaptures() {
  Feed& f = feed();
  std::lock_guard<std::mutex> g(f.mutex);
  return f.failedPngs;
}

int keyScriptPendingCaptures() {
  Feed& f = feed();
  std::lock_guard<std::mutex> g(f.mutex);
  return int(f.pngs.size() - f.nextPng);
}

}  // namespace plat
