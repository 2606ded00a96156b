// The PCM players: SoundPlayerWAVE plays a WAV file through the wave-out
// device with the device's own looping, volume and playback rate;
// SoundPlayerOGG decodes an Ogg Vorbis file completely to 16-bit PCM at
// realize and then plays it the same way.
//
// States: 100 -> realize (format and PCM read, device opened) -> 200 ->
// prefetch (header prepared) -> 300 -> start (buffer queued) -> 400; the
// device's done notification or stop bring 400 back to 300; deallocate
// 300 -> 200; close from any state -> 0. A player whose file cannot be read
// or whose device cannot be opened stays in 100.
//
// The loop count takes effect at realize: setLoopCount after realize
// changes nothing that plays.
#pragma once
#include <atomic>
#include <cstdint>

#include "device/media.h"
#include "device/media_wav_format.h"
#include "platform/audio.h"
#include "platform/ogg.h"

class SoundPlayerWAVE : public Object,
                        public javax_microedition_media_Player,
                        public javax_microedition_media_control_VolumeControl,
                        public javax_microedition_media_control_TempoControl {
 public:
  // The header's class id (the Player interface's).
  static constexpr jint kHeaderClassId = kClass_javax_microedition_media_Player;
  static constexpr jint kMinRate = 50000;
  static constexpr jint kMaxRate = 200000;

  // Closes the player.
  ~SoundPlayerWAVE() override;
  // Player (97), Controllable (94), VolumeControl (102), TempoControl (101),
  // RateControl (100); else null.
  void* getInterface(jint classId) override;

  // Slots 6-8 of the player's own table: the file reading steps. Header:
  // finds the layout (1 success, 0 failure). Format: the header, then the
  // device format and the duration (1 / 0). PCM data: a new zeroed buffer
  // of the payload into *out (malloc), its length, or -1.
  virtual jint readSoundFileHeader();
  virtual jint readSoundFileFormat();
  virtual jint readSoundFilePcmData(uint8_t** out);

  // Controllable / Player.
  Object* getControl(String* name) override;  // Volume-, Rate-, TempoControl
  ObjectArray* getControls() override;        // null
  void realize() override;
  void prefetch() override;
  void start() override;
  void stop() override;
  void deallocate() override;
  void close() override;
  // t <= 0 restarts the device; t > 0 is logged as not implemented. t.
  jlong setMediaTime(jlong time) override;
  // The device position; -1 when it cannot be read. Closed: the native
  // java_lang_IllegalStateException.
  jlong getMediaTime() override;
  jint getState() override;
  // Closed: the native java_lang_IllegalStateException.
  jlong getDuration() override;
  // Closed or unrealized: the native java_lang_IllegalStateException.
  String* getContentType() override;  // "audio/x-wav"
  // For the next realize: n < 0 endless (0x7FFFFFFF), 0 once, else n.
  void setLoopCount(jint count) override;

  // VolumeControl.
  jint getLevel() override;
  jboolean isMuted() override;
  // Clamped to 0..100 and stored; with a device that has volume control
  // the device volume follows. The previous level.
  jint setLevel(jint level) override;
  // Stored only: a muted player does not start.
  void setMute(jboolean mute) override;

  // RateControl / TempoControl (setTempo is setRate, getTempo getRate).
  jint getMinRate() override;
  jint getMaxRate() override;
  // -1 without a device or when the rate cannot be read.
  jint getRate() override;
  // -1 without a device, for a negative rate or when the device refuses;
  // else the rate before the change.
  jint setRate(jint rate) override;
  jint setTempo(jint tempo) override;
  jint getTempo() override;

  // Fields.
  uint8_t* m_pSoundFileData;  // the file copy (malloc) until realize took the PCM
  plat::WAVEFORMATEX m_format;
  plat::HWAVEOUT m_device;
  plat::WAVEHDR m_header;     // its data pointer owns the PCM buffer (malloc)
  jint m_fileLength;
  jint m_pcmDataLength;
  // Written by the device's notification thread as well (400 -> 300).
  std::atomic<jint> m_state;
  jint m_loopCount;
  jint m_volumeLevel;
  uint32_t m_savedDeviceVolume;
  uint8_t m_volumeSupported;
  uint8_t m_muted;
  uint8_t m_savedVolumeValid;  // prefetch read m_savedDeviceVolume
  jlong m_duration;
  // The file's layout, found by the header step.
  WavLayout m_layout;

  // A new registered player over a copy of the length bytes; null when the
  // object heap is full.
  static SoundPlayerWAVE* create(const uint8_t* data, size_t length);

 protected:
  // Constructor body: state 100, level 100, a copy of the data.
  void initWithData(const uint8_t* data, size_t length);
  // Clears the fields that close releases (shared with the Ogg player).
  void closeDevice();
  static void waveCallback(plat::HWAVEOUT hwo, uint32_t msg, uintptr_t instance, uintptr_t param1,
                           uintptr_t param2);
};

class SoundPlayerOGG : public SoundPlayerWAVE {
 public:
  ~SoundPlayerOGG() override;

  // Header: writes the file copy to "\temp\sound%d.ogg" (the live Ogg
  // player count), opens it with the decoder and keeps the stream info.
  // Format: 16-bit PCM with the stream's channels and rate. PCM data: the
  // whole stream decoded; a decoding error is logged and ends the sound
  // there.
  jint readSoundFileHeader() override;
  jint readSoundFileFormat() override;
  jint readSoundFilePcmData(uint8_t** out) override;
  void close() override;
  String* getContentType() override;  // "audio/ogg"

  plat::VorbisInfo m_info;
  plat::OggVorbisFile m_vorbisFile;
  char* m_tempPath;  // the device path of the temporary file (malloc)

  static SoundPlayerOGG* create(const uint8_t* data, size_t length);
  // Live Ogg players: one more at creation, one less at close.
  static jint liveCount();

  static constexpr int kDecodeBlock = 4096;

 private:
  // Closes the decoder, deletes the temporary file and frees its path.
  void releaseDecoder();
};
