// The media API: the player interfaces, the Manager that makes a player for
// a sound held in an input stream, and the silent NullPlayer.
//
// Players are native runtime objects: they live in the object heap, their
// header carries a class id, their interfaces are interface parts found
// through getInterface (slot 5), and their destructor (slot 0) closes them.
// The interfaces follow the profile's inheritance: Player extends
// Controllable and TempoControl extends RateControl, so a player's
// Controllable part is its Player part and its RateControl part is its
// TempoControl part.
//
// The players (device/media_wave.h, device/media_graph_player.h):
// - SoundPlayerWAVE: PCM WAV straight through the wave-out device;
// - SoundPlayerOGG: Ogg Vorbis decoded completely at realize, then played
//   like a WAV;
// - DShowPlayer: MIDI and AMR through the media graph, from a temporary
//   file;
// - NullPlayer: keeps its state and plays nothing.
//
// Times are in microseconds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "runtime/array.h"
#include "runtime/object.h"

class String;
class java_io_InputStream;

// Player states.
constexpr jint kPlayerClosed = 0;
constexpr jint kPlayerUnrealized = 100;
constexpr jint kPlayerRealized = 200;
constexpr jint kPlayerPrefetched = 300;
constexpr jint kPlayerStarted = 400;
// DShowPlayer only: after pause (never called) and after stop.
constexpr jint kPlayerPaused = 500;
constexpr jint kPlayerStopped = 600;

// ------------------------------------------------------------ interfaces

// Class id 94.
class javax_microedition_media_Controllable {
 public:
  static constexpr jint kClassId = kClass_javax_microedition_media_Controllable;
  // The player itself for a control it has (names compared ignoring ASCII
  // case), else null; the caller asks getInterface for the control's part.
  virtual Object* getControl(String* name) = 0;
  virtual ObjectArray* getControls() = 0;

 protected:
  ~javax_microedition_media_Controllable() = default;
};

// Class id 97; slots 0 and 1 are the Controllable operations.
class javax_microedition_media_Player : public javax_microedition_media_Controllable {
 public:
  static constexpr jint kClassId = kClass_javax_microedition_media_Player;
  virtual void realize() = 0;        // 2
  virtual void prefetch() = 0;       // 3
  virtual void start() = 0;          // 4
  virtual void stop() = 0;           // 5
  virtual void deallocate() = 0;     // 6
  virtual void close() = 0;          // 7
  virtual jlong setMediaTime(jlong time) = 0;  // 8
  virtual jlong getMediaTime() = 0;  // 9
  virtual jint getState() = 0;       // 10
  virtual jlong getDuration() = 0;   // 11
  virtual String* getContentType() = 0;  // 12
  virtual void setLoopCount(jint count) = 0;  // 13

 protected:
  ~javax_microedition_media_Player() = default;
};

// Class id 102. Levels 0..100.
class javax_microedition_media_control_VolumeControl {
 public:
  static constexpr jint kClassId = kClass_javax_microedition_media_control_VolumeControl;
  virtual jint getLevel() = 0;
  virtual jboolean isMuted() = 0;
  virtual jint setLevel(jint level) = 0;  // the previous level
  virtual void setMute(jboolean mute) = 0;

 protected:
  ~javax_microedition_media_control_VolumeControl() = default;
};

// Class id 100. Rates in thousandths of a percent: 100000 is normal speed.
class javax_microedition_media_control_RateControl {
 public:
  static constexpr jint kClassId = kClass_javax_microedition_media_control_RateControl;
  virtual jint getMinRate() = 0;
  virtual jint getMaxRate() = 0;
  virtual jint getRate() = 0;
  virtual jint setRate(jint rate) = 0;

 protected:
  ~javax_microedition_media_control_RateControl() = default;
};

// Class id 101: the RateControl operations, then setTempo and getTempo.
class javax_microedition_media_control_TempoControl : public javax_microedition_media_control_RateControl {
 public:
  static constexpr jint kClassId = kClass_javax_microedition_media_control_TempoControl;
  virtual jint setTempo(jint tempo) = 0;
  virtual jint getTempo() = 0;

 protected:
  ~javax_microedition_media_control_TempoControl() = default;
};

// The Player part of a player object (null for null or for an object that
// is not a player).
javax_microedition_media_Player* asPlayer(Object* player);

// A player's getInterface (slot 5): its Player part for Player and
// Controllable, its VolumeControl part and, for a player that has one, its
// TempoControl part for TempoControl and RateControl; null for any other
// class id.
template <class P>
void* playerInterface(P* p, jint classId) {
  switch (classId) {
    case kClass_javax_microedition_media_Player:
      return static_cast<javax_microedition_media_Player*>(p);
    case kClass_javax_microedition_media_Controllable:
      return static_cast<javax_microedition_media_Controllable*>(static_cast<javax_microedition_media_Player*>(p));
    case kClass_javax_microedition_media_control_VolumeControl:
      return static_cast<javax_microedition_media_control_VolumeControl*>(p);
    case kClass_javax_microedition_media_control_TempoControl:
      if constexpr (std::is_base_of_v<javax_microedition_media_control_TempoControl, P>)
        return static_cast<javax_microedition_media_control_TempoControl*>(p);
      else
        return nullptr;
    case kClass_javax_microedition_media_control_RateControl:
      if constexpr (std::is_base_of_v<javax_microedition_media_control_TempoControl, P>)
        return static_cast<javax_microedition_media_control_RateControl*>(
            static_cast<javax_microedition_media_control_TempoControl*>(p));
      else
        return nullptr;
    default:
      return nullptr;
  }
}

// Whether two 8-bit texts (content types, file endings) are equal, ASCII
// letters compared without case.
bool mediaTextEqualsIgnoreCase(const char* a, const char* b);

// Whether name (ignoring case) is one of the controls a player with volume
// and tempo controls answers getControl with: "VolumeControl",
// "RateControl" or "TempoControl".
bool isVolumeOrTempoControlName(String* name);

// ------------------------------------------------------------ NullPlayer

// Class id 0 in its header: the stand-in for content no other player takes.
// It answers the same interfaces as the WAVE player and only keeps its
// state.
class NullPlayer : public Object,
                   public javax_microedition_media_Player,
                   public javax_microedition_media_control_VolumeControl,
                   public javax_microedition_media_control_TempoControl {
 public:
  static constexpr jint kHeaderClassId = kClass_Object;

  ~NullPlayer() override;
  void* getInterface(jint classId) override;

  Object* getControl(String* name) override;  // as the WAVE player
  ObjectArray* getControls() override;        // null
  void realize() override;                    // 200
  void prefetch() override;                   // 300
  void start() override;                      // 400
  void stop() override;                       // 300
  void deallocate() override;                 // 200
  void close() override;                      // 0
  jlong setMediaTime(jlong time) override;    // -1
  jlong getMediaTime() override;              // -1
  jint getState() override;
  jlong getDuration() override;               // -1
  String* getContentType() override;          // "audio/dummy"
  void setLoopCount(jint count) override;     // nothing

  jint getLevel() override;                   // -1
  jboolean isMuted() override;                // false
  jint setLevel(jint level) override;         // 0
  void setMute(jboolean mute) override;       // nothing

  jint getMinRate() override;  // every rate operation gives 0
  jint getMaxRate() override;
  jint getRate() override;
  jint setRate(jint rate) override;
  jint setTempo(jint tempo) override;  // -1
  jint getTempo() override;            // -1

  jint m_state;

  // A new registered NullPlayer in state 100; null when the heap is full.
  static NullPlayer* create();
};

// --------------------------------------------------------------- Manager

// Class id 95: static operations only.
class javax_microedition_media_Manager {
 public:
  static constexpr jint kClassId = kClass_javax_microedition_media_Manager;

  // A player for the sound in stream, chosen by type (ASCII case ignored:
  // "audio/x-wav", "audio/ogg", "audio/midi", "audio/amr"; any other a
  // NullPlayer) or, with a null type, by the first four bytes ("RIFF",
  // "OggS", "MThd"; else a NullPlayer). The stream's available() bytes are
  // read with one readRange. Null for a null stream, when the player cannot
  // be allocated, or when the read raised an exception (left pending).
  static Object* createPlayer(java_io_InputStream* stream, String* type);
  // The locator form: null.
  static Object* createPlayerFromLocator(String* locator);
  // createPlayer's choice over bytes already read (length 0 gives a
  // NullPlayer); the player keeps its own copy. Type is 8-bit text or null.
  static Object* createPlayerFromBytes(const uint8_t* data, size_t length, const char* type);
  // New String arrays: "audio/x-wav", "audio/ogg", "audio/midi",
  // "audio/amr" (the protocol is not looked at); and "file".
  static ObjectArray* getSupportedContentTypes(String* protocol);
  static ObjectArray* getSupportedProtocols(String* contentType);
};

// Registers the header initialisers of the media classes that can be made
// by id (the clip class).
void registerMediaClasses();
