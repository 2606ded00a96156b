// Feeds arbitrary bytes to the input-script reader. A script it accepts
// must hold events in frame order, each from 1 to the largest frame, with
// line numbers that grow, coordinates inside the window range, key names
// the keyboard table delivers and capture names without control
// characters; reading the accepted events back as text gives the same
// events. A refused script names a line of the text (or none) and leaves
// no events.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/keyscript.h"
#include "platform/video.h"

namespace {

void check(bool ok) {
  if (!ok) abort();
}

const char* verbOf(plat::ScriptEvent::Kind k) {
  switch (k) {
    case plat::ScriptEvent::Kind::KeyDown:
    case plat::ScriptEvent::Kind::KeyUp: return "key";
    case plat::ScriptEvent::Kind::Press: return "press";
    case plat::ScriptEvent::Kind::Drag: return "drag";
    case plat::ScriptEvent::Kind::Release: return "release";
    case plat::ScriptEvent::Kind::Png: return "png";
  }
  return "?";
}

std::string textOf(const std::vector<plat::ScriptEvent>& events) {
  std::string s;
  for (const auto& e : events) {
    s += std::to_string(e.frame) + " " + verbOf(e.kind) + " ";
    switch (e.kind) {
      case plat::ScriptEvent::Kind::KeyDown: s += e.text + " down"; break;
      case plat::ScriptEvent::Kind::KeyUp: s += e.text + " up"; break;
      case plat::ScriptEvent::Kind::Png: s += e.text; break;
      default: s += std::to_string(e.x) + " " + std::to_string(e.y); break;
    }
    s += "\n";
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  int lines = 1;
  for (char c : text) lines += c == '\n';
  std::vector<plat::ScriptEvent> events;
  plat::ScriptError error;
  if (!plat::parseKeyScript(text, &events, &error)) {
    check(events.empty());
    check(error.line >= 1 && error.line <= lines);
    check(!error.message.empty());
    return 0;
  }
  uint64_t lastFrame = 1;
  int lastLine = 0;
  for (const auto& e : events) {
    check(e.frame >= lastFrame && e.frame <= plat::kMaxScriptFrame);
    check(e.line > lastLine && e.line <= lines);
    lastFrame = e.frame;
    lastLine = e.line;
    check(e.x >= 0 && e.x <= plat::kMaxScriptCoordinate && e.y >= 0 && e.y <= plat::kMaxScriptCoordinate);
    for (unsigned char c : e.text) check(c >= 0x20 && c != 0x7F);
    if (e.kind == plat::ScriptEvent::Kind::KeyDown || e.kind == plat::ScriptEvent::Kind::KeyUp)
      check(plat::keyNameDelivered(e.text.c_str()));
    if (e.kind == plat::ScriptEvent::Kind::Png) check(!e.text.empty() && e.text.back() != ' ');
  }
  // The events written back as text read as the same events.
  std::vector<plat::ScriptEvent> again;
  plat::ScriptError error2;
  check(plat::parseKeyScript(textOf(events), &again, &error2));
  check(again.size() == events.size());
  for (size_t i = 0; i < events.size(); ++i) {
    check(again[i].frame == events[i].frame && again[i].kind == events[i].kind);
    check(again[i].text == events[i].text && again[i].x == events[i].x && again[i].y == events[i].y);
  }
  return 0;
}
