// The input-script reader and the feeding of its events at frames.
#include "platform/keyscript.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/log.h"
#include "platform/thread.h"
#include "platform/video.h"

namespace plat {

// One event packed: the frame less one (frames run from 1 to 2^32), the
// script line, the name's index (key and file names are stored once each)
// and the window pixel (at most 32767).
struct PackedEvent {
  // Frame 1 is stored as 0 and frame 4294967296 as 0xFFFFFFFF, so the full range fits in 32 bits;
  // read it through frame(), which widens before adding the one back.
  uint32_t frameLess1 = 0;
  uint32_t line = 0;
  // Mouse events leave this at 0, which is also a valid index, so the kind has to be looked at
  // before the name is used.
  uint32_t name = 0;
  int16_t x = 0, y = 0;
  uint8_t kind = 0;

  uint64_t frame() const { return uint64_t(frameLess1) + 1; }
  ScriptEvent::Kind eventKind() const { return ScriptEvent::Kind(kind); }
};
// Three 4-byte fields, two 2-byte ones and the kind make 17 bytes, padded to 20 by the 4-byte
// alignment.
static_assert(sizeof(PackedEvent) == 20, "the store's size per event, as keyscript.h gives it");

// Each list is in non-decreasing frame order, because Builder refuses a line whose frame is below
// the one before; dueBy's binary search and the capture loop rely on that.
struct KeyScript::Store {
  std::vector<PackedEvent> input;  // key and mouse events, in order
  std::vector<PackedEvent> pngs;   // captures, in order
  std::vector<std::string> names;  // what PackedEvent::name points at
};

namespace {

using std::string_view;

// The text is a view into the line and dies with it; start is the offset that lets a png event
// take the rest of its line, blanks included.
struct Token {
  string_view text;
  size_t start;
};

void tokensOf(string_view line, std::vector<Token>* out) {
  out->clear();
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    out->push_back(Token{line.substr(start, i - start), start});
  }
}

// Decimal digits only (no sign, no spaces), at most max.
bool parseNumber(string_view text, uint64_t max, uint64_t* out) {
  // Twenty digits are as many as the largest 64-bit value has; leading zeros count towards them.
  if (text.empty() || text.size() > 20) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const uint64_t d = uint64_t(c - '0');
    // Tests v * 10 + d against max without overflowing. With max 32767 and v 3276, the digit 7
    // gives (32767 - 7) / 10 = 3276 and passes, while 8 gives 3275 and is refused. max must be at
    // least 9, or max - d would wrap.
    if (v > (max - d) / 10) return false;
    v = v * 10 + d;
  }
  *out = v;
  return true;
}

// The bytes are taken as unsigned so that UTF-8 bytes from 0x80 up are not seen as negative and
// refused. A NUL counts as a control character, which matters because accepted names are later
// passed on as C strings.
bool hasControl(string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// Makes script text fit for a one-line message: a tab comes out as \x09, a quote as \x22, and
// anything past 64 bytes is replaced by dots.
std::string quoted(string_view text) {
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

// Builds a store line by line: names are looked up in the tables of those
// already stored (a key name found there was checked when it was first
// stored).
class Builder {
 public:
  Builder() : store_(std::make_shared<KeyScript::Store>()) {}

  void reserve(size_t input, size_t pngs) {
    store_->input.reserve(input);
    store_->pngs.reserve(pngs);
  }

  // One line (without its end). False with the message.
  bool addLine(string_view line, int lineNo, std::string* message) {
    // The token list is a member so that its room is reused from line to line.
    tokensOf(line, &tokens_);
    const std::vector<Token>& t = tokens_;
    // A token is never empty, so its first character can be read. Skipped lines still use up a
    // line number, since parseLines does the counting.
    if (t.empty() || t[0].text[0] == '#') return true;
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
    PackedEvent e;
    e.frameLess1 = uint32_t(frame - 1);
    e.line = uint32_t(lineNo);
    if (t.size() < 2) {
      *message = "missing event after the frame number (key, press, drag, release or png)";
      return false;
    }
    const string_view verb = t[1].text;
    bool png = false;
    if (verb == "key") {
      if (t.size() < 4) {
        *message = "missing fields: <frame> key <SDL key name> down|up";
        return false;
      }
      // The state is the last field, so all the fields between the verb and it belong to the name,
      // and key names of several words need no quoting.
      const string_view state = t.back().text;
      if (state != "down" && state != "up") {
        *message = "a key event ends with down or up, not " + quoted(state);
        return false;
      }
      // The words are joined by single blanks, so "5 key Left   Shift down" looks up "Left Shift"
      // however it was spaced.
      name_.clear();
      for (size_t i = 2; i + 1 < t.size(); ++i) {
        if (!name_.empty()) name_ += ' ';
        name_ += t[i].text;
      }
      auto known = keys_.find(name_);
      if (known == keys_.end()) {
        // The control check comes first because the name is then passed as a C string, and a NUL
        // inside would have only the part before it looked up.
        if (hasControl(name_) || !keyNameKnown(name_.c_str())) {
          *message = "unknown key name " + quoted(name_);
          return false;
        }
        if (!keyNameDelivered(name_.c_str())) {
          *message = "the key " + quoted(name_) + " is not one the device gets (see --help)";
          return false;
        }
        known = keys_.emplace(name_, store(name_)).first;
      }
      e.kind = uint8_t(state == "down" ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp);
      e.name = known->second;
    } else if (verb == "press" || verb == "drag" || verb == "release") {
      const std::string v(verb);
      if (t.size() < 4) {
        *message = "missing fields: <frame> " + v + " <x> <y>";
        return false;
      }
      if (t.size() > 4) {
        *message = "too many fields: <frame> " + v + " <x> <y>";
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
      e.kind = uint8_t(verb == "press"  ? ScriptEvent::Kind::Press
                       : verb == "drag" ? ScriptEvent::Kind::Drag
                                        : ScriptEvent::Kind::Release);
      // parseNumber has already held both values to kMaxScriptCoordinate, so the narrowing loses
      // nothing.
      e.x = int16_t(x);
      e.y = int16_t(y);
    } else if (verb == "png") {
      if (t.size() < 3) {
        *message = "missing fields: <frame> png <file>";
        return false;
      }
      // The file name runs from the third field to the end of the line with its inner blanks kept
      // as written: "10 png my  shot.png " names "my  shot.png". Only trailing blanks are cut.
      string_view file = line.substr(t[2].start);
      while (!file.empty() && (file.back() == ' ' || file.back() == '\t')) file.remove_suffix(1);
      if (hasControl(file)) {
        *message = "bad file name " + quoted(file);
        return false;
      }
      auto known = files_.find(file);
      if (known == files_.end()) known = files_.emplace(std::string(file), store(file)).first;
      e.kind = uint8_t(ScriptEvent::Kind::Png);
      e.name = known->second;
      png = true;
    } else {
      *message = "unknown event " + quoted(verb) + " (key, press, drag, release or png)";
      return false;
    }
    // One last_ serves input events and captures alike, which keeps both lists sorted. An equal
    // frame is accepted, so several events can share one. A line that is also malformed gets the
    // message for that instead, as this check comes last.
    if (frame < last_) {
      *message = "frame " + std::to_string(frame) + " comes after frame " + std::to_string(last_) +
                 " (frames never go down)";
      return false;
    }
    last_ = frame;
    (png ? store_->pngs : store_->input).push_back(e);
    return true;
  }

  // Hands the store over, so the builder cannot be used afterwards. The names are trimmed in
  // either case, because reserve makes no room for them.
  KeyScript finish(bool shrink) {
    if (shrink) {
      store_->input.shrink_to_fit();
      store_->pngs.shrink_to_fit();
    }
    store_->names.shrink_to_fit();
    return KeyScript(std::move(store_));
  }

 private:
  // Appends without looking for a duplicate: callers search keys_ or files_ first and record the
  // index returned here.
  uint32_t store(string_view name) {
    store_->names.emplace_back(name);
    return uint32_t(store_->names.size() - 1);
  }

  std::shared_ptr<KeyScript::Store> store_;
  // std::less<> allows a lookup by string_view without building a string. Keys and files have
  // separate tables, so a text used as both is stored twice.
  std::map<std::string, uint32_t, std::less<>> keys_, files_;
  std::vector<Token> tokens_;
  std::string name_;
  uint64_t last_ = 0;
};

// The events a line holds, as counted before the store is made: the key
// and mouse events and the captures (a malformed line is refused later).
void countLine(string_view line, size_t* input, size_t* pngs) {
  size_t i = 0;
  // '\r' is a blank here because countLine gets the raw line, before withoutReturn; otherwise an
  // empty line ending in CR LF would be counted as an event.
  auto skipBlank = [&] {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
  };
  skipBlank();
  if (i >= line.size() || line[i] == '#') return;
  while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
  skipBlank();
  const string_view rest = line.substr(i);
  // The verb must be exactly "png": "pngs" is counted as input, which does no harm because addLine
  // refuses that line and the store is dropped.
  if (rest.substr(0, 3) == "png" && (rest.size() == 3 || rest[3] == ' ' || rest[3] == '\t' || rest[3] == '\r'))
    ++*pngs;
  else
    ++*input;
}

string_view withoutReturn(string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The lines of a text in memory.
class TextLines {
 public:
  // Keeps a view only, so the text must outlive this object and the lines taken from it.
  explicit TextLines(const std::string& text) : text_(text) {}
  bool next(string_view* line) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == string_view::npos) end = text_.size();
    *line = text_.substr(pos_, end - pos_);
    // Steps over the newline, so "a\n" gives one line and no empty one after it; without a final
    // newline the position ends up past the size, which also stops next.
    pos_ = end + 1;
    return true;
  }
  void rewind() { pos_ = 0; }

 private:
  string_view text_;
  size_t pos_ = 0;
};

// The lines of a file, read into one buffer that each line reuses.
class FileLines {
 public:
  // The open may fail, so open() has to be checked before any other method touches the file.
  explicit FileLines(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {}
  ~FileLines() {
    std::free(buffer_);
    if (file_) std::fclose(file_);
  }
  FileLines(const FileLines&) = delete;
  FileLines& operator=(const FileLines&) = delete;
  bool open() const { return file_ != nullptr; }
  // Whether the file can be read a second time from its start (not a pipe).
  bool seekable() {
    // On a pipe the first seek fails before anything is read, so the caller can still read it once
    // from where it stands. On success the file is back at its start.
    if (std::fseek(file_, 0, SEEK_END) != 0 || std::ftell(file_) < 0) return false;
    return std::fseek(file_, 0, SEEK_SET) == 0;
  }
  bool next(string_view* line) {
    // The line points into the buffer that the next call overwrites, so it must be used up before
    // then. A negative result means either the end or a read error; failed() tells them apart.
    const ssize_t n = ::getline(&buffer_, &capacity_, file_);
    if (n < 0) return false;
    size_t length = size_t(n);
    if (length > 0 && buffer_[length - 1] == '\n') --length;
    *line = string_view(buffer_, length);
    return true;
  }
  bool failed() const { return std::ferror(file_) != 0; }
  bool rewind() {
    // Clears the error flag along with the end-of-file flag, so failed() must be asked before
    // rewinding.
    std::clearerr(file_);
    return std::fseek(file_, 0, SEEK_SET) == 0;
  }

 private:
  std::FILE* file_;
  char* buffer_ = nullptr;
  size_t capacity_ = 0;
};

template <class Lines>
void countLines(Lines& lines, size_t* input, size_t* pngs) {
  string_view line;
  while (lines.next(&line)) countLine(line, input, pngs);
}

// Parses every line; with counts, the store is made with exactly that
// room (else it grows and is trimmed at the end). False at the first
// malformed line, with its number and the message in *error.
template <class Lines>
bool parseLines(Lines& lines, const size_t* counts, KeyScript* script, ScriptError* error) {
  // Works on its own builder, and *script is written only once every line has passed.
  Builder builder;
  if (counts) builder.reserve(counts[0], counts[1]);
  int lineNo = 0;
  string_view line;
  std::string message;
  while (lines.next(&line)) {
    ++lineNo;
    if (!builder.addLine(withoutReturn(line), lineNo, &message)) {
      if (error) *error = ScriptError{lineNo, message};
      return false;
    }
  }
  if (script) *script = builder.finish(counts == nullptr);
  return true;
}

// --- the running script ---

struct Feed {
  // Guards every field below; the functions that use the feed lock it themselves, so none of them
  // may be called with it held.
  std::mutex mutex;
  std::condition_variable delivered;
  bool active = false;
  // Script frames count from here: with a base of 100, script frame 1 is the frame that brings the
  // presented count to 101.
  uint64_t base = 0;  // frame count when the script started
  KeyScript script;   // shares the store with whoever read it
  // These three point into the store that script keeps alive, so they are set and cleared together
  // with it.
  const std::vector<PackedEvent>* input = nullptr;  // the store's key and mouse events
  const std::vector<PackedEvent>* pngs = nullptr;   // the store's captures
  const std::vector<std::string>* names = nullptr;
  // done never passes fed, and fed never passes inputCount(); both are counts from the start of
  // the input list, so each is also the index of the next event.
  size_t fed = 0;   // input events injected
  size_t done = 0;  // input events dispatched
  size_t nextPng = 0;
  int failedPngs = 0;
  bool warnedNoWindow = false;
  // The thread that pumps the desktop's events and feeds the script.
  std::thread::id feeder;

  size_t inputCount() const { return input ? input->size() : 0; }
  size_t pngCount() const { return pngs ? pngs->size() : 0; }
  // Leaves failedPngs alone, so the number of failed captures can still be read after a stop;
  // startKeyScript zeroes it.
  void reset() {
    active = false;
    script = KeyScript();
    input = pngs = nullptr;
    names = nullptr;
    fed = done = nextPng = 0;
  }
};

Feed& feed() {
  static Feed f;
  return f;
}

// Input events due by relative frame n.
size_t dueBy(const Feed& f, uint64_t n) {
  if (!f.input) return 0;
  // Finds the first event later than n; its index is the number due. For frames 1, 3, 3, 7 and n =
  // 3 the result is 3.
  return size_t(std::upper_bound(f.input->begin(), f.input->end(), n,
                                 [](uint64_t v, const PackedEvent& e) { return v < e.frame(); }) -
                f.input->begin());
}

bool inject(const PackedEvent& e, const std::vector<std::string>& names) {
  switch (e.eventKind()) {
    case ScriptEvent::Kind::KeyDown: return injectKey(names[e.name].c_str(), true);
    case ScriptEvent::Kind::KeyUp: return injectKey(names[e.name].c_str(), false);
    case ScriptEvent::Kind::Press: return injectMouseButton(e.x, e.y, true);
    case ScriptEvent::Kind::Drag: return injectMouseMotion(e.x, e.y);
    case ScriptEvent::Kind::Release: return injectMouseButton(e.x, e.y, false);
    case ScriptEvent::Kind::Png: return true;
  }
  return false;
}

ScriptEvent unpacked(const PackedEvent& p, const std::vector<std::string>& names) {
  ScriptEvent e;
  e.frame = p.frame();
  e.kind = p.eventKind();
  if (e.kind == ScriptEvent::Kind::KeyDown || e.kind == ScriptEvent::Kind::KeyUp ||
      e.kind == ScriptEvent::Kind::Png)
    e.text = names[p.name];
  e.x = p.x;
  e.y = p.y;
  e.line = int(p.line);
  return e;
}

}  // namespace

size_t KeyScript::size() const { return store_ ? store_->input.size() + store_->pngs.size() : 0; }

std::vector<ScriptEvent> KeyScript::events() const {
  std::vector<ScriptEvent> out;
  if (!store_) return out;
  out.reserve(size());
  // The two lists merged back into the script's order by line.
  const auto& in = store_->input;
  const auto& pngs = store_->pngs;
  size_t i = 0, p = 0;
  while (i < in.size() || p < pngs.size()) {
    const bool takePng = i >= in.size() || (p < pngs.size() && pngs[p].line < in[i].line);
    out.push_back(unpacked(takePng ? pngs[p++] : in[i++], store_->names));
  }
  return out;
}

size_t KeyScript::storedBytes() const {
  if (!store_) return 0;
  size_t bytes = sizeof(Store) + (store_->input.capacity() + store_->pngs.capacity()) * sizeof(PackedEvent) +
                 store_->names.capacity() * sizeof(std::string);
  // A name whose capacity is no more than an empty string's lives inside the string object,
  // already counted above; a longer one adds its heap block and terminator.
  for (const std::string& n : store_->names)
    if (n.capacity() > std::string().capacity()) bytes += n.capacity() + 1;
  return bytes;
}

// Goes over the text twice, first to count and then to parse into a store of that size. On failure
// *script stays empty.
bool parseKeyScript(const std::string& text, KeyScript* script, ScriptError* error) {
  if (script) *script = KeyScript();
  TextLines lines(text);
  size_t counts[2] = {0, 0};
  countLines(lines, &counts[0], &counts[1]);
  lines.rewind();
  return parseLines(lines, counts, script, error);
}

bool parseKeyScript(const std::string& text, std::vector<ScriptEvent>* events, ScriptError* error) {
  if (events) events->clear();
  KeyScript script;
  if (!parseKeyScript(text, &script, error)) return false;
  if (events) *events = script.events();
  return true;
}

bool loadKeyScript(const std::string& path, KeyScript* script, ScriptError* error) {
  if (script) *script = KeyScript();
  auto unreadable = [&] {
    if (error) *error = ScriptError{0, "cannot read " + path};
    return false;
  };
  FileLines lines(path);
  if (!lines.open()) return unreadable();
  size_t counts[2] = {0, 0};
  // Without a second pass there are no counts, so parseLines lets the store grow and trims it at
  // the end.
  const bool counted = lines.seekable();
  if (counted) {
    countLines(lines, &counts[0], &counts[1]);
    // The error check has to precede the rewind, which would clear the flag.
    if (lines.failed() || !lines.rewind()) return unreadable();
  }
  KeyScript read;
  const bool ok = parseLines(lines, counted ? counts : nullptr, &read, error);
  // A read that broke off is the file's fault, not a line's.
  if (lines.failed()) return unreadable();
  if (!ok) return false;
  if (script) *script = std::move(read);
  return true;
}

bool loadKeyScript(const std::string& path, std::vector<ScriptEvent>* events, ScriptError* error) {
  if (events) events->clear();
  KeyScript script;
  if (!loadKeyScript(path, &script, error)) return false;
  if (events) *events = script.events();
  return true;
}

std::string describe(const ScriptError& error) {
  if (error.line <= 0) return error.message;
  return "line " + std::to_string(error.line) + ": " + error.message;
}

void startKeyScript(KeyScript script) {
  Feed& f = feed();
  std::lock_guard<std::mutex> g(f.mutex);
  f.reset();
  // The pointers are taken before the script is moved; the move passes on ownership of the store,
  // not its contents, so they stay valid.
  if (const KeyScript::Store* s = script.store()) {
    f.input = &s->input;
    f.pngs = &s->pngs;
    f.names = &s->names;
  }
  f.script = std::move(script);
  f.active = !f.script.empty();
  f.base = presentedFrameCount();
  f.failedPngs = 0;
  f.warnedNoWindow = false;
  // Wakes a thread still waiting on the previous script, so that it checks its condition against
  // the new one.
  f.delivered.notify_all();
}

// Clearing active is what ends a wait in waitForKeyScript once the notification wakes it. The
// captures are forgotten too, so the pending count reads 0 from here on.
void stopKeyScript() {
  Feed& f = feed();
  std::lock_guard<std::mutex> g(f.mutex);
  f.reset();
  f.delivered.notify_all();
}

// Stays true after the last event has been fed; only a stop, or the start of an empty script,
// makes it false.
bool keyScriptActive() {
  Feed& f = feed();
  std::lock_guard<std::mutex> g(f.mutex);
  return f.active;
}

// Injects the input due for the coming frame and returns how many events have been injected so
// far. That number is the ticket to give to keyScriptDelivered once those events have been
// dispatched.
uint64_t feedKeyScript() {
  Feed& f = feed();
  std::lock_guard<std::mutex> g(f.mutex);
  f.feeder = std::this_thread::get_id();
  if (!f.active || f.fed >= f.inputCount()) return f.fed;
  // The frame now being made, not the last one shown: right after the start the difference is 0,
  // so events of frame 1 go in before the first frame is presented.
  const uint64_t next = presentedFrameCount() - f.base + 1;
  const size_t due = dueBy(f, next);
  for (; f.fed < due; ++f.fed) {
    const PackedEvent& e = (*f.input)[f.fed];
    // Without a window the event has nowhere to go; it is dropped (and
    // counts as delivered) so that the frames go on.
    if (!inject(e, *f.names) && !f.warnedNoWindow) {
      f.warnedNoWindow = true;
      logPrintf("keys: line %u: the event cannot enter (no window); dropped", unsigned(e.line));
    }
  }
  return f.fed;
}

void keyScriptDelivered(uint64_t ticket) {
  Feed& f = feed();
  std::lock_guard<std::mutex> g(f.mutex);
  // A ticket from before a restart can exceed what the new script has fed; cutting it to fed keeps
  // done from running ahead. A ticket at or below done changes nothing, so done never falls.
  if (ticket > f.fed) ticket = f.fed;
  if (ticket > f.done) {
    f.done = size_t(ticket);
    f.delivered.notify_all();
  }
}

// Holds a frame back until the input due for it has been dispatched. The checks in the first block
// let the common case through without parking.
void waitForKeyScript() {
  Feed& f = feed();
  {
    std::lock_guard<std::mutex> g(f.mutex);
    if (!f.active || f.done >= f.inputCount()) return;
    // The pumping thread paints a frame of its own (a resume's immediate
    // repaint): its input comes with its next pump, it cannot wait for it.
    if (f.feeder == std::this_thread::get_id()) return;
    if (f.done >= dueBy(f, presentedFrameCount() - f.base + 1)) return;
  }
  // Parked while it waits, so that a collection that stops the world does
  // not wait for this thread.
  BlockingScope parked;
  // Locked after the scope has begun, and so unlocked before it ends: the thread enters and leaves
  // the parked state without holding the mutex.
  std::unique_lock<std::mutex> g(f.mutex);
  // One deadline for the whole wait, so repeated wake-ups do not extend it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (f.active && f.done < dueBy(f, presentedFrameCount() - f.base + 1)) {
    if (f.delivered.wait_until(g, deadline) == std::cv_status::timeout) {
      // Looked up again because the last delivery may have coincided with the timeout. A stop at
      // that moment makes both due and done 0, so the loop is left before the cleared input
      // pointer is used.
      const size_t due = dueBy(f, presentedFrameCount() - f.base + 1);
      if (f.done >= due) break;
      logPrintf("keys: line %u: not delivered within 10 s (no message pump ran); going on",
                unsigned((*f.input)[f.done].line));
      // Gives up on what is due and counts it as delivered. With done 2, fed 3 and due 5 both
      // become 5, so the two events not yet injected are skipped; with fed 5 and due 4 both become
      // 5, so nothing is injected twice.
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
  // Uses <= so that several captures of one frame are all written, and one whose frame has already
  // gone by is written now instead of blocking those behind it.
  for (; f.nextPng < f.pngCount() && (*f.pngs)[f.nextPng].frame() <= n; ++f.nextPng) {
    const PackedEvent& e = (*f.pngs)[f.nextPng];
    const char* file = (*f.names)[e.name].c_str();
    if (writeFramePng(file)) {
      logPrintf("keys: frame %llu written to %s", (unsigned long long)e.frame(), file);
    } else {
      // A failed capture is counted but not retried, as nextPng moves on either way.
      ++f.failedPngs;
      logPrintf("keys: line %u: frame %llu could not be written to %s", unsigned(e.line),
                (unsigned long long)e.frame(), file);
    }
  }
}

int keyScriptFailedCaptures() {
  Feed& f = feed();
  std::lock_guard<std::mutex> g(f.mutex);
  return f.failedPngs;
}

// Captures whose frame has not been presented yet; to learn what a script missed, ask before
// stopKeyScript.
int keyScriptPendingCaptures() {
  Feed& f = feed();
  std::lock_guard<std::mutex> g(f.mutex);
  return int(f.pngCount() - f.nextPng);
}

}  // namespace plat
