/*
 * Builds complete WAV and MIDI files in memory as byte vectors. The small helpers append to a
 * vector in the byte order each format needs: little-endian for WAV, big-endian for MIDI. A tune
 * passes through two stages: writeMidiTune turns absolute note positions into sorted events with
 * delta times, and writeMidi encodes these and adds the chunk headers. Bad input throws before any
 * file is returned.
 */
#include "tools/sound_writer.h"

#include <algorithm>
#include <stdexcept>

namespace {

void le16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void le32(std::vector<uint8_t>& b, uint32_t v) {
  le16(b, v & 0xFFFF);
  le16(b, v >> 16);
}
void be16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
void be32(std::vector<uint8_t>& b, uint32_t v) {
  be16(b, v >> 16);
  be16(b, v & 0xFFFF);
}
// Byte by byte: GCC 12 reports a false overflow for range inserts here.
void tag(std::vector<uint8_t>& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(id[i]));
}
void append(std::vector<uint8_t>& b, const std::vector<uint8_t>& more) {
  for (uint8_t v : more) b.push_back(v);
}

// Splits v into 7-bit groups, lowest first, then emits them in reverse with the top bit set on all
// but the last. 200 gives groups 0x48 and 0x01 and is written as 81 48. Zero still yields one
// byte. Four groups hold 28 bits, which is why writeMidi limits the delta.
void varLen(std::vector<uint8_t>& b, uint32_t v) {
  uint8_t groups[4];
  int n = 0;
  do {
    groups[n++] = uint8_t(v & 0x7F);
    v >>= 7;
  } while (v && n < 4);
  while (n-- > 0) b.push_back(uint8_t(groups[n] | (n ? 0x80 : 0)));
}

bool isEndOfTrack(const MidiEvent& e) { return e.bytes.size() >= 2 && e.bytes[0] == 0xFF && e.bytes[1] == 0x2F; }

}  // namespace

std::vector<uint8_t> writeWav(const WavSource& wav) {
  if (wav.channels == 0) throw std::invalid_argument("wav: no channels");
  if (wav.sampleRate == 0) throw std::invalid_argument("wav: sample rate 0");
  if (wav.bitsPerSample != 8 && wav.bitsPerSample != 16) throw std::invalid_argument("wav: bits must be 8 or 16");
  if (wav.samples.size() % wav.channels) throw std::invalid_argument("wav: samples are not whole frames");
  const uint32_t bytesPerSample = wav.bitsPerSample / 8;
  // The 64-bit product cannot wrap before the size check below.
  const uint64_t dataSize = uint64_t(wav.samples.size()) * bytesPerSample;
  if (dataSize + 36 > 0xFFFFFFFFu) throw std::invalid_argument("wav: file beyond 4 GB");
  std::vector<uint8_t> b;
  b.reserve(size_t(dataSize) + 44);
  tag(b, "RIFF");
  // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
  // data header make 36, plus the samples.
  le32(b, uint32_t(36 + dataSize));
  tag(b, "WAVE");
  tag(b, "fmt ");
  le32(b, 16);
  le16(b, 1);
  le16(b, wav.channels);
  le32(b, wav.sampleRate);
  le32(b, wav.sampleRate * wav.channels * bytesPerSample);
  le16(b, wav.channels * bytesPerSample);
  le16(b, wav.bitsPerSample);
  tag(b, "data");
  le32(b, uint32_t(dataSize));
  for (int16_t s : wav.samples) {
    // Eight-bit samples keep the high byte, shifted to unsigned: -32768 becomes 0, 0 becomes 128
    // and 32767 becomes 255.
    if (bytesPerSample == 2)
      le16(b, uint16_t(s));
    else
      b.push_back(uint8_t((s >> 8) + 128));
  }
  return b;
}

std::vector<uint8_t> writeMidi(uint16_t division, const std::vector<MidiEvent>& events) {
  if (division < 1 || division > 32767) throw std::invalid_argument("midi: division outside 1..32767");
  // The track is built separately because its byte length comes before it in the file.
  std::vector<uint8_t> track;
  for (const MidiEvent& e : events) {
    if (e.delta > 0x0FFFFFFF) throw std::invalid_argument("midi: delta time too large");
    if (e.bytes.empty()) throw std::invalid_argument("midi: an event without bytes");
    varLen(track, e.delta);
    append(track, e.bytes);
  }
  if (events.empty() || !isEndOfTrack(events.back())) append(track, {0x00, 0xFF, 0x2F, 0x00});
  std::vector<uint8_t> f;
  tag(f, "MThd");
  be32(f, 6);
  be16(f, 0);
  be16(f, 1);
  be16(f, division);
  tag(f, "MTrk");
  be32(f, uint32_t(track.size()));
  append(f, track);
  return f;
}

std::vector<uint8_t> writeMidiTune(const MidiTune& tune) {
  if (tune.channel > 15) throw std::invalid_argument("midi: channel above 15");
  if (tune.tempo > 0xFFFFFF) throw std::invalid_argument("midi: tempo above 0xFFFFFF");
  // Data bytes in MIDI have a clear top bit; a larger program, key or velocity would read as a
  // status byte.
  if (tune.program > 127) throw std::invalid_argument("midi: program above 127");
  struct Timed {
    uint32_t tick;
    int order;  // 0 off, 1 on: offs first at one tick
    std::vector<uint8_t> bytes;
  };
  std::vector<Timed> timed;
  uint32_t end = tune.endTick;
  for (const MidiNote& n : tune.notes) {
    if (n.key > 127 || n.velocity > 127) throw std::invalid_argument("midi: key or velocity above 127");
    timed.push_back({n.start, 1, {uint8_t(0x90 | tune.channel), n.key, n.velocity}});
    timed.push_back({n.start + n.length, 0, {uint8_t(0x80 | tune.channel), n.key, 0}});
    end = std::max(end, n.start + n.length);
  }
  // When a key is struck again at the tick where its last note ends, the off must come first or it
  // would silence the new note. The stable sort keeps events of equal tick and order in the
  // sequence of the note list.
  std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  std::vector<MidiEvent> events;
  events.push_back({0, {0xFF, 0x51, 0x03, uint8_t(tune.tempo >> 16), uint8_t(tune.tempo >> 8), uint8_t(tune.tempo)}});
  events.push_back({0, {uint8_t(0xC0 | tune.channel), tune.program}});
  uint32_t at = 0;
  // Turns absolute ticks into gaps: ticks 0, 96 and 96 become deltas 0, 96 and 0.
  for (const Timed& t : timed) {
    events.push_back({t.tick - at, t.bytes});
    at = t.tick;
  }
  // end is at least the last event's tick, so the subtraction cannot wrap. writeMidi recognises
  // this event and adds no second one.
  events.push_back({end - at, {0xFF, 0x2F, 0x00}});
  return writeMidi(tune.division, events);
}
