/*
 * Plays WAV and Ogg Vorbis sounds through the wave-out device from one PCM buffer held in memory.
 * realize turns the sound file into PCM and opens the device, prefetch prepares the buffer header,
 * start queues it, and a device callback moves the state back to 300 when the buffer is done. The
 * Ogg class has its own reading steps, which decode through a temporary file, and uses the same
 * device handling. m_state is atomic because the callback and the player's methods both change it.
 * Closing has to return the buffer and close the device before the PCM memory is freed.
 */
#include "device/media_wave.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "classlib/string.h"
#include "classlib/throwable.h"
#include "platform/log.h"
#include "platform/tempdir.h"
#include "runtime/object_manager.h"

using namespace plat;

namespace {

std::atomic<jint> g_liveOggPlayers{0};

// The PCM payload's cap: the wave-out buffer length and m_pcmDataLength are
// 32-bit.
constexpr size_t kMaxPcmBytes = size_t(INT32_MAX) - SoundPlayerOGG::kDecodeBlock;

}  // namespace

// ================================================================ WAVE

SoundPlayerWAVE* SoundPlayerWAVE::create(const uint8_t* data, size_t length) {
  auto* p = newObject<SoundPlayerWAVE>(kHeaderClassId);
  if (p) p->initWithData(data, length);
  return p;
}

// Keeps a private copy of the bytes. If that copy cannot be made the player still exists, but
// m_pSoundFileData stays null, the header reader returns 0 and realize leaves the state at 100.
void SoundPlayerWAVE::initWithData(const uint8_t* data, size_t length) {
  m_pSoundFileData = nullptr;
  m_fileLength = 0;
  if (length > size_t(INT32_MAX)) {
    logPrintf("SoundPlayerWAVE(): failed to allocate memory for %zu bytes\n", length);
  } else {
    // An empty sound asks for 1 byte, because malloc(0) may return null and would look like a
    // failure.
    m_pSoundFileData = static_cast<uint8_t*>(std::malloc(length ? length : 1));
    if (m_pSoundFileData) {
      if (length) std::memcpy(m_pSoundFileData, data, length);
      m_fileLength = jint(length);
    } else {
      logPrintf("SoundPlayerWAVE(): failed to allocate memory for %d bytes\n", jint(length));
    }
  }
  std::memset(&m_format, 0, sizeof m_format);
  std::memset(&m_header, 0, sizeof m_header);
  m_device = nullptr;
  m_pcmDataLength = 0;
  m_state.store(kPlayerUnrealized);
  m_loopCount = 0;
  m_volumeLevel = 100;
  m_savedDeviceVolume = 0;
  m_volumeSupported = 0;
  m_muted = 0;
  m_savedVolumeValid = 0;
  m_duration = 0;
  m_layout = WavLayout{};
}

SoundPlayerWAVE::~SoundPlayerWAVE() { SoundPlayerWAVE::close(); }

void* SoundPlayerWAVE::getInterface(jint classId) {
  return playerInterface(this, classId);
}

// ----------------------------------------------------------- the file

jint SoundPlayerWAVE::readSoundFileHeader() {
  if (!m_pSoundFileData) return 0;
  const char* why = nullptr;
  if (!parseWavLayout(m_pSoundFileData, size_t(m_fileLength), &m_layout, &why)) {
    logPrintf("SoundPlayerWAVE::readSoundFileHeader(): %s", why);
    return 0;
  }
  return 1;
}

jint SoundPlayerWAVE::readSoundFileFormat() {
  if (!readSoundFileHeader()) return 0;
  m_format.formatTag = m_layout.formatTag;
  m_format.channels = m_layout.channels;
  m_format.samplesPerSec = m_layout.samplesPerSec;
  m_format.bitsPerSample = m_layout.bitsPerSample;
  // Derived from the others, so the device never sees a 0 or a value that
  // disagrees with them.
  m_format.blockAlign = m_layout.blockAlign;
  // Multiplied in 64 bits and capped, since a rate and a frame size taken from the file can exceed
  // 32 bits together.
  m_format.avgBytesPerSec = uint32_t(std::min<uint64_t>(uint64_t(m_layout.samplesPerSec) * m_layout.blockAlign,
                                                        UINT32_MAX));
  m_format.extraSize = 0;
  // Fits, because initWithData refuses files above INT32_MAX bytes and the payload is cut to what
  // the file holds.
  m_pcmDataLength = jint(m_layout.dataLength);
  m_duration = wavDurationUs(m_layout);
  return 1;
}

// On success the caller owns the buffer and must free it; on -1 nothing is handed over. Depends on
// readSoundFileFormat having filled m_layout and m_pcmDataLength.
jint SoundPlayerWAVE::readSoundFilePcmData(uint8_t** out) {
  if (!m_pSoundFileData) {
    logPrintf("SoundPlayerWAVE::readSoundFilePcmData(): m_pSoundFileData == NULL\n");
    return -1;
  }
  if (m_pcmDataLength <= 0) {
    logPrintf("SoundPlayerWAVE::readSoundFilePcmData(): m_pcmDataLength <= 0\n");
    return -1;
  }
  // The payload is what the file holds after the data chunk's header.
  size_t held = m_layout.dataOffset <= size_t(m_fileLength) ? size_t(m_fileLength) - m_layout.dataOffset : 0;
  // Bounded by the bytes really held, so the copy below cannot read past the file.
  size_t length = std::min(size_t(m_pcmDataLength), held);
  auto* buffer = static_cast<uint8_t*>(std::calloc(length ? length : 1, 1));
  if (!buffer) {
    logPrintf("SoundPlayerWAVE::readSoundFilePcmData(): *ppData == NULL\n  tried to calloc %d bytes",
              jint(length));
    return -1;
  }
  std::memcpy(buffer, m_pSoundFileData + m_layout.dataOffset, length);
  *out = buffer;
  m_pcmDataLength = jint(length);
  return m_pcmDataLength;
}

// ---------------------------------------------------------- lifecycle

void SoundPlayerWAVE::realize() {
  if (m_state.load() != kPlayerUnrealized) return;
  if (!readSoundFileFormat()) return;

  // A buffer left by an earlier attempt is given back before the header is
  // cleared.
  std::free(m_header.data);
  std::memset(&m_header, 0, sizeof m_header);
  // The loop count reaches the device only through this header, so setLoopCount has to be called
  // before realize to affect playback.
  m_header.loops = uint32_t(m_loopCount);
  // A single buffer is both the first and the last of the loop, so it carries both flags.
  m_header.flags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  m_loopCount = 1;

  uint8_t* pcm = nullptr;
  if (readSoundFilePcmData(&pcm) == -1) {
    logPrintf("SoundPlayerWAVE::realize(): readSoundFilePcmData returned -1.\n");
    return;
  }
  m_header.data = pcm;
  m_header.bufferLength = uint32_t(m_pcmDataLength);
  // The PCM buffer is a separate copy, so the file's bytes need not be held as well.
  std::free(m_pSoundFileData);
  m_pSoundFileData = nullptr;

  if (waveOutGetNumDevs() == 0) return;
  // The player's address travels as the callback's instance value, so the device has to be closed
  // before the object goes away.
  MMRESULT r = waveOutOpen(&m_device, 0, &m_format, &SoundPlayerWAVE::waveCallback,
                           reinterpret_cast<uintptr_t>(this), CALLBACK_FUNCTION);
  if (r != MMSYSERR_NOERROR) {
    m_device = nullptr;
    logPrintf("SoundPlayerWAVE::realize(): waveOutOpen failed (%u)", r);
    return;
  }
  m_state.store(kPlayerRealized);
  WAVEOUTCAPS caps;
  std::memset(&caps, 0, sizeof caps);
  // Optional: if the query fails, m_volumeSupported stays 0 and the device volume is never read or
  // written.
  if (waveOutGetDevCaps(0, &caps, sizeof caps) == MMSYSERR_NOERROR && (caps.support & WAVECAPS_VOLUME))
    m_volumeSupported = 1;
}

void SoundPlayerWAVE::prefetch() {
  if (m_state.load() == kPlayerUnrealized) {
    realize();
    if (m_state.load() != kPlayerRealized) return;
  }
  if (m_state.load() != kPlayerRealized) return;
  // The device accepts only a prepared header in waveOutWrite. On failure the state stays at 200
  // and prefetch can be tried again.
  if (waveOutPrepareHeader(m_device, &m_header, sizeof m_header) != MMSYSERR_NOERROR) return;
  if (m_volumeSupported) {
    uint32_t volume = 0;
    if (waveOutGetVolume(m_device, &volume) == MMSYSERR_NOERROR) {
      // Kept so that close can put the device back to the volume found here.
      m_savedDeviceVolume = volume;
      m_savedVolumeValid = 1;
      // Only the low word, the left channel, is read: 0xFFFF gives 100 and 0x8000 gives 32768 x
      // 100 / 65535 = 50.
      m_volumeLevel = jint((volume & 0xFFFF) * 100 / 65535);
    }
  }
  m_state.store(kPlayerPrefetched);
}

// Each missing stage is run in turn and its resulting state checked, so a failure below leaves the
// player at the last stage reached.
void SoundPlayerWAVE::start() {
  if (m_state.load() == kPlayerUnrealized) {
    realize();
    if (m_state.load() != kPlayerRealized) return;
  }
  if (m_state.load() == kPlayerRealized) {
    prefetch();
    if (m_state.load() != kPlayerPrefetched) return;
  }
  // A muted player is prepared but not started: it stays at 300 and nothing is queued.
  if (m_state.load() != kPlayerPrefetched || m_muted) return;
  // Nothing is queued in state 300: the reset only puts the position back
  // to 0, so the media time of a new play starts at its beginning.
  waveOutReset(m_device);
  // Started before the buffer is queued, so that a done notification of a
  // very short sound cannot arrive before the state says 400.
  m_state.store(kPlayerStarted);
  // If the buffer was not accepted no done notification will come, so the state is taken back
  // here.
  if (waveOutWrite(m_device, &m_header, sizeof m_header) != MMSYSERR_NOERROR) m_state.store(kPlayerPrefetched);
}

void SoundPlayerWAVE::stop() {
  if (m_state.load() != kPlayerStarted) return;
  // Returns the buffer (its notification included) before it returns.
  waveOutReset(m_device);
  // The notification during the reset may already have set 300; storing it again does no harm.
  m_state.store(kPlayerPrefetched);
}

// The reverse of prefetch. It acts only in state 300, when the device no longer holds the buffer;
// a playing sound has to be stopped first.
void SoundPlayerWAVE::deallocate() {
  if (m_state.load() != kPlayerPrefetched) return;
  waveOutUnprepareHeader(m_device, &m_header, sizeof m_header);
  m_state.store(kPlayerRealized);
}

// The order matters: stop brings a playing sound to 300, the state deallocate requires, and the
// volume is restored while the device is still open. The closed state is set last and makes a
// second call, such as the destructor's, return at once.
void SoundPlayerWAVE::close() {
  if (m_state.load() == kPlayerClosed) return;
  stop();
  if (m_volumeSupported && m_savedVolumeValid && m_device) waveOutSetVolume(m_device, m_savedDeviceVolume);
  deallocate();
  closeDevice();
  m_state.store(kPlayerClosed);
}

void SoundPlayerWAVE::closeDevice() {
  if (m_device) {
    // Nothing is queued after stop; a reset first keeps the close safe even
    // so, and delivers any notification before the open goes away.
    waveOutReset(m_device);
    // deallocate has normally unprepared the header already; the flag avoids doing it twice.
    if (m_header.flags & WHDR_PREPARED) waveOutUnprepareHeader(m_device, &m_header, sizeof m_header);
    waveOutClose(m_device);
    m_device = nullptr;
  }
  // Freed only after the device is closed, because until then the device could still refer to this
  // memory.
  std::free(m_header.data);
  m_header.data = nullptr;
  m_header.bufferLength = 0;
  std::free(m_pSoundFileData);
  m_pSoundFileData = nullptr;
  m_pcmDataLength = 0;
}

// Called by the device, possibly on another thread, so it does no more than one atomic state
// change. Open and close messages are ignored.
void SoundPlayerWAVE::waveCallback(HWAVEOUT, uint32_t msg, uintptr_t instance, uintptr_t, uintptr_t) {
  if (msg != MM_WOM_DONE || !instance) return;
  auto* player = reinterpret_cast<SoundPlayerWAVE*>(instance);
  // Only a started player finishes; a stop or close that got there first
  // has set the state already.
  jint started = kPlayerStarted;
  // Exchanges 400 for 300 and nothing else. If the state is already 0 after a close, the
  // comparison fails and the closed state survives.
  player->m_state.compare_exchange_strong(started, kPlayerPrefetched);
}

// -------------------------------------------------------- Player rest

Object* SoundPlayerWAVE::getControl(String* name) {
  return isVolumeOrTempoControlName(name) ? this : nullptr;
}

ObjectArray* SoundPlayerWAVE::getControls() { return nullptr; }

jlong SoundPlayerWAVE::setMediaTime(jlong time) {
  if (time <= 0) {
    waveOutRestart(m_device);
  } else {
    logPrintf("WARNING: setMediaTime(long64 now) not implemented for now > 0\n");
  }
  return time;
}

jlong SoundPlayerWAVE::getMediaTime() {
  if (m_state.load() == kPlayerClosed) throwNativeIllegalStateException();
  MMTIME t;
  std::memset(&t, 0, sizeof t);
  t.type = TIME_MS;
  // The device may answer in another time format than the one asked for, and then u.ms would not
  // hold milliseconds, so the type is checked as well.
  if (waveOutGetPosition(m_device, &t, sizeof t) != MMSYSERR_NOERROR || t.type != TIME_MS) return -1;
  return jlong(t.u.ms) * 1000;
}

jint SoundPlayerWAVE::getState() { return m_state.load(); }

jlong SoundPlayerWAVE::getDuration() {
  if (m_state.load() == kPlayerClosed) throwNativeIllegalStateException();
  return m_duration;
}

String* SoundPlayerWAVE::getContentType() {
  jint s = m_state.load();
  if (s == kPlayerClosed || s == kPlayerUnrealized) throwNativeIllegalStateException();
  return String::newFromCString("audio/x-wav");
}

void SoundPlayerWAVE::setLoopCount(jint count) {
  if (count < 0) {
    // Endless is expressed as the largest positive count. A count of 0 becomes 1, so the sound
    // plays once.
    m_loopCount = 0x7FFFFFFF;
  } else if (count == 0) {
    m_loopCount = 1;
  } else {
    m_loopCount = count;
  }
}

// ------------------------------------------------------------ controls

jint SoundPlayerWAVE::getLevel() { return m_volumeLevel; }
jboolean SoundPlayerWAVE::isMuted() { return m_muted; }

// Without a volume-capable open device the level is only remembered. Otherwise 50 becomes 50 x
// 65535 / 100 = 32767, sent as 0x7FFF7FFF.
jint SoundPlayerWAVE::setLevel(jint level) {
  level = std::clamp<jint>(level, 0, 100);
  jint previous = m_volumeLevel;
  m_volumeLevel = level;
  if (m_volumeSupported && m_device) {
    uint32_t v = uint32_t(level) * 65535u / 100u;
    // Both halves: on a device with separate channel volumes a 0 in the
    // high word would silence the right channel.
    waveOutSetVolume(m_device, v | (v << 16));
  }
  return previous;
}

void SoundPlayerWAVE::setMute(jboolean mute) { m_muted = mute ? 1 : 0; }

jint SoundPlayerWAVE::getMinRate() { return kMinRate; }
jint SoundPlayerWAVE::getMaxRate() { return kMaxRate; }

jint SoundPlayerWAVE::getRate() {
  if (!m_device) return -1;
  uint32_t rate = 0;
  if (waveOutGetPlaybackRate(m_device, &rate) != MMSYSERR_NOERROR) return -1;
  // The device rate is 16.16 fixed point, so 0x10000 is normal speed and reads as 100000. The
  // clamp keeps the result between 50000 and 200000.
  double fraction = std::clamp(double(rate) / 65536.0, 0.5, 2.0);
  return jint(fraction * 100000.0);
}

// Rates outside half to double speed are clamped, not refused: 150000 gives 1.5 x 65536 = 98304,
// while 10 becomes 0.5 and gives 32768. Returns the rate before the change.
jint SoundPlayerWAVE::setRate(jint rate) {
  if (!m_device || rate < 0) return -1;
  jint previous = getRate();
  double fraction = std::clamp(double(rate) / 100000.0, 0.5, 2.0);
  auto fixed = uint32_t(fraction * 65536.0 + 0.5);
  if (waveOutSetPlaybackRate(m_device, fixed) != MMSYSERR_NOERROR) return -1;
  return previous;
}

// Tempo and rate are one device setting, so changing either also changes what the other reports.
jint SoundPlayerWAVE::setTempo(jint tempo) { return setRate(tempo); }
jint SoundPlayerWAVE::getTempo() { return getRate(); }

// ================================================================= OGG

SoundPlayerOGG* SoundPlayerOGG::create(const uint8_t* data, size_t length) {
  auto* p = newObject<SoundPlayerOGG>(kHeaderClassId);
  if (!p) return nullptr;
  p->initWithData(data, length);
  p->m_tempPath = nullptr;
  p->m_vorbisFile = OggVorbisFile{};
  std::memset(&p->m_info, 0, sizeof p->m_info);
  // Counted only once the object exists; close takes it off again.
  g_liveOggPlayers.fetch_add(1);
  return p;
}

jint SoundPlayerOGG::liveCount() { return g_liveOggPlayers.load(); }

SoundPlayerOGG::~SoundPlayerOGG() { SoundPlayerOGG::close(); }

// Can be called repeatedly: a null m_tempPath means there is no file left to delete. The decoder
// is cleared first, before its file is removed.
void SoundPlayerOGG::releaseDecoder() {
  ov_clear(&m_vorbisFile);
  if (m_tempPath) {
    // The decoder has read the whole file: it is not needed any more.
    std::string host;
    if (mapTempPath(m_tempPath, &host)) std::remove(host.c_str());
    std::free(m_tempPath);
    m_tempPath = nullptr;
  }
}

jint SoundPlayerOGG::readSoundFileHeader() {
  if (!m_pSoundFileData) return 0;
  // Drops the decoder and the temporary file of an earlier attempt before new ones take their
  // place.
  releaseDecoder();
  char path[64];
  std::snprintf(path, sizeof path, "\\temp\\sound%d.%s", g_liveOggPlayers.load(), "ogg");
  std::string host;
  if (!mapTempPath(path, &host)) {
    logPrintf("SoundPlayerOGG::readSoundFileHeader(): no temporary folder for %s", path);
    return 0;
  }
  std::FILE* f = std::fopen(host.c_str(), "wb");
  if (!f) {
    logPrintf("SoundPlayerOGG::readSoundFileHeader(): cannot create %s", host.c_str());
    return 0;
  }
  bool written = std::fwrite(m_pSoundFileData, 1, size_t(m_fileLength), f) == size_t(m_fileLength);
  written = (std::fclose(f) == 0) && written;
  m_tempPath = static_cast<char*>(std::malloc(std::strlen(path) + 1));
  if (m_tempPath) std::strcpy(m_tempPath, path);
  if (!written || !m_tempPath) {
    logPrintf("SoundPlayerOGG::readSoundFileHeader(): cannot write %s", host.c_str());
    // Without a stored path releaseDecoder cannot find the file, so it is removed here.
    if (!m_tempPath) std::remove(host.c_str());
    releaseDecoder();
    return 0;
  }
  if (ov_fopen(path, &m_vorbisFile) < 0) {
    logPrintf("SoundPlayerOGG::readSoundFileHeader(): not an Ogg Vorbis stream");
    releaseDecoder();
    return 0;
  }
  const VorbisInfo* info = ov_info(&m_vorbisFile, -1);
  if (!info) {
    releaseDecoder();
    return 0;
  }
  // Copied by value, because the info belongs to the decoder, which is cleared once the PCM has
  // been read.
  m_info = *info;
  return 1;
}

jint SoundPlayerOGG::readSoundFileFormat() {
  if (!readSoundFileHeader()) return 0;
  auto channels = uint16_t(std::clamp<int32_t>(m_info.channels, 0, 0xFFFF));
  auto rate = uint32_t(std::max<int32_t>(m_info.rate, 0));
  m_format.formatTag = WAVE_FORMAT_PCM;
  m_format.channels = channels;
  m_format.samplesPerSec = rate;
  // The decoder's output is taken as 16-bit samples, hence 2 bytes per channel in the frame and
  // byte rates.
  m_format.bitsPerSample = 16;
  m_format.blockAlign = uint16_t(channels * 2);
  m_format.avgBytesPerSec = rate * channels * 2;
  m_format.extraSize = 0;
  // Asked for now, as readSoundFilePcmData releases the decoder. The total is in milliseconds, so
  // 2500 becomes 2500000 microseconds; an error value gives 0.
  int64_t ms = ov_time_total(&m_vorbisFile, -1);
  m_duration = ms > 0 ? ms * 1000 : 0;
  return 1;
}

// Needs the decoder that readSoundFileFormat left open and uses it up: it is released on the way
// out once decoding has begun. The caller owns the returned buffer.
jint SoundPlayerOGG::readSoundFilePcmData(uint8_t** out) {
  size_t capacity = kDecodeBlock;
  auto* buffer = static_cast<uint8_t*>(std::malloc(capacity));
  if (!buffer) {
    logPrintf("SoundPlayerOGG::readSoundFilePcmData(): decodedDataBuffer == NULL\n  tried to malloc %d bytes",
              kDecodeBlock);
    return -1;
  }
  size_t total = 0;
  int section = 0;
  for (;;) {
    // Keeps a full block free before each read. When reads fill whole blocks, the capacity grows
    // through 1, 2, 3, 5 and 8 blocks.
    if (capacity - total < size_t(kDecodeBlock)) {
      // Grows by whole decode blocks, by half the size each time, so that a
      // long stream is not copied over and over.
      size_t grown = std::max(total + kDecodeBlock, capacity + capacity / 2);
      grown = (grown + kDecodeBlock - 1) / kDecodeBlock * kDecodeBlock;
      auto* bigger = static_cast<uint8_t*>(std::realloc(buffer, grown));
      if (!bigger) {
        logPrintf("SoundPlayerOGG::readSoundFilePcmData(): decodedDataBuffer == NULL\n  tried to realloc %d bytes",
                  jint(std::min<size_t>(grown, INT32_MAX)));
        std::free(buffer);
        releaseDecoder();
        return -1;
      }
      buffer = bigger;
      capacity = grown;
    }
    long n = ov_read(&m_vorbisFile, reinterpret_cast<char*>(buffer + total), kDecodeBlock, &section);
    if (n == 0) break;
    // What was decoded before the error is kept and played; only an error before the first byte
    // makes the whole read fail.
    if (n < 0) {
      logPrintf("SoundPlayerOGG::readSoundFilePcmData(): decoding error %ld after %zu bytes; the sound ends there",
                n, total);
      break;
    }
    total += size_t(n);
    if (total >= kMaxPcmBytes) {
      logPrintf("SoundPlayerOGG::readSoundFilePcmData(): the sound is cut at %zu bytes", total);
      break;
    }
  }
  releaseDecoder();
  if (total == 0) {
    std::free(buffer);
    m_pcmDataLength = 0;
    return -1;
  }
  // Gives back the unused tail. If the shrinking fails, the larger buffer is still valid and is
  // kept.
  if (auto* exact = static_cast<uint8_t*>(std::realloc(buffer, total))) buffer = exact;
  m_pcmDataLength = jint(total);
  *out = buffer;
  return m_pcmDataLength;
}

void SoundPlayerOGG::close() {
  // Guards the counter: the destructor calls close again, and a second decrement would make the
  // count too low. The base close sets the closed state, so it runs last.
  if (m_state.load() == kPlayerClosed) return;
  g_liveOggPlayers.fetch_sub(1);
  releaseDecoder();
  SoundPlayerWAVE::close();
}

String* SoundPlayerOGG::getContentType() {
  jint s = m_state.load();
  if (s == kPlayerClosed || s == kPlayerUnrealized) throwNativeIllegalStateException();
  return String::newFromCString("audio/ogg");
}
