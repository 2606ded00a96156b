// Writers of the game's sounds for the content kit: PCM WAV files and
// format-0 standard MIDI files, with a small note list for tunes.
//
// WAV: "RIFF" size "WAVE", a 16-byte "fmt " chunk (format 1 PCM, channels,
// rate, byte rate, block align, bits), then "data" with the samples
// (little-endian, channels interleaved; 8-bit samples unsigned).
// MIDI: "MThd" (length 6, format 0, 1 track, division in ticks per
// quarter note), then one "MTrk" whose events are a variable-length delta
// time and the event's bytes, ending with the end-of-track event.
#pragma once

#include <cstdint>
#include <vector>

struct WavSource {
  uint32_t sampleRate = 44100;
  uint16_t channels = 1;
  uint16_t bitsPerSample = 16;  // 8 or 16
  // Samples as signed 16-bit values, channels interleaved; 8-bit files
  // store each as (value >> 8) + 128.
  std::vector<int16_t> samples;
};

// Throws std::invalid_argument for 0 channels, a rate of 0, bits other
// than 8 or 16, a sample count that is not a whole number of frames or a
// file beyond 4 GB.
std::vector<uint8_t> writeWav(const WavSource& wav);

struct MidiEvent {
  uint32_t delta = 0;          // ticks after the previous event
  std::vector<uint8_t> bytes;  // status and data (or a meta event: FF type length data)
};

// The file of one track. An end-of-track event is added when the last
// event is not one. Throws std::invalid_argument for a division outside
// 1..32767, a delta above 0x0FFFFFFF or an event without bytes.
std::vector<uint8_t> writeMidi(uint16_t division, const std::vector<MidiEvent>& events);

// A tune on one channel: notes at absolute tick positions.
struct MidiNote {
  uint32_t start = 0;   // tick
  uint32_t length = 0;  // ticks
  uint8_t key = 60;
  uint8_t velocity = 100;
};
struct MidiTune {
  uint16_t division = 96;
  uint32_t tempo = 500000;  // microseconds per quarter note
  uint8_t channel = 0;      // 0..15
  uint8_t program = 0;      // General MIDI instrument
  std::vector<MidiNote> notes;
  // The track ends here (or at the last note's end when that is later).
  uint32_t endTick = 0;
};

// The tempo, the program change and the notes' on and off events in tick
// order (at one tick, offs before ons), as a format-0 file. Throws
// std::invalid_argument for a channel above 15, a key or velocity above
// 127 or a tempo above 0xFFFFFF.
std::vector<uint8_t> writeMidiTune(const MidiTune& tune);
