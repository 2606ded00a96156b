// DShowPlayer: MIDI and AMR through the media graph (platform/mediagraph.h)
// built on a temporary copy of the file "\temp\sound%d.<ext>" in the private
// temporary folder. Looping is done by a thread of the player's own that
// rewinds the graph whenever a pass completes.
//
// States: realize gives 200 from any state but closed; prefetch (through
// realize unless in 200) 300; start (from 300, reached through prefetch)
// 400; stop (from 300 or 400) 600; close 0. getState reports the stored
// state only while the graph runs and has not reached its end, else 0: so
// it is 400 exactly while the sound is audibly playing.
//
// Every operation of a player whose graph could not be built (or that is
// closed) fails cleanly: it does nothing and gives 0 or -1.
//
// Times are in microseconds (the graph counts in 100-nanosecond units).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "device/media.h"
#include "platform/mediagraph.h"

namespace plat {
struct ThreadHandle;
}
// What a player's loop thread works with (device/media_graph_player.cpp).
struct DShowLoopParams;

class DShowPlayer : public Object,
                    public javax_microedition_media_Player,
                    public javax_microedition_media_control_VolumeControl {
 public:
  static constexpr jint kHeaderClassId = kClass_javax_microedition_media_Player;
  // Passes of an endless loop count.
  static constexpr jint kEndlessPasses = 100000;

  // Closes the player.
  ~DShowPlayer() override;
  // Player and Controllable (the Player part), VolumeControl; else null.
  void* getInterface(jint classId) override;

  Object* getControl(String* name) override;  // "VolumeControl"
  ObjectArray* getControls() override;        // null
  void realize() override;
  void prefetch() override;
  void start() override;
  void stop() override;
  void deallocate() override;  // nothing
  void close() override;
  // Seeks (the graph stays paused); -1 below state 200 or on failure, else
  // the time.
  jlong setMediaTime(jlong time) override;
  jlong getMediaTime() override;  // 0 below state 200 or on failure
  jint getState() override;
  jlong getDuration() override;  // 0 below state 200 or on failure
  String* getContentType() override;  // the type given at creation
  // n < 0 endless, 0 and 1 once (nothing else happens), else n passes;
  // realizes and starts the loop thread unless one runs.
  void setLoopCount(jint count) override;

  // VolumeControl: levels 0..100 map onto the graph's -100..0 dB scale
  // (100 is 0 dB, 0 silence, in between 20 log10(level / 100) dB).
  jint getLevel() override;     // 0 below state 200 or on failure
  jboolean isMuted() override;  // the graph is silent
  jint setLevel(jint level) override;  // -1 below state 200 or on failure
  void setMute(jboolean mute) override;

  // The members that complete the class. pause: in 300 and 400 the graph
  // pauses, state 500. graphState: the graph's own state (0 on failure).
  // transitionAllowed: 300 from 200, 400 from 300, 500 and 600 from 300 or
  // 400.
  void pause();
  jint graphState();
  static bool transitionAllowed(jint from, jint to);

  // Builds the graph on the temporary file: 1 success, 0 failure (logged).
  // createPlayer calls it once.
  jint setupGraph();

  // Fields.
  std::string m_path;        // "\temp\sound%d.<ext>"
  std::u16string m_widePath;
  jint m_state;
  jint m_volumeLevel;        // the last level given to setLevel (0..100)
  std::string m_contentType;
  const char* m_extension;
  plat::IGraphBuilder* m_graphBuilder;
  plat::IMediaControl* m_mediaControl;
  plat::IMediaEvent* m_mediaEvent;
  plat::IMediaSeeking* m_mediaSeeking;
  plat::IBasicAudio* m_basicAudio;
  // 0 when no loop thread runs; the loop thread clears it when it ends.
  std::atomic<uint32_t> m_loopThreadId;
  plat::ThreadHandle* m_loopThread;
  DShowLoopParams* m_loopParams;
  uint8_t m_comInitialized;
  uint8_t m_fileWritten;

  // A new registered player in state 100 with the data written to its
  // temporary file; null when the object heap is full.
  static DShowPlayer* create(const uint8_t* data, size_t length, const char* contentType);
  // The extension for a content type: the text after the first '/'
  // (ASCII case ignored) "x-wav" wav, "midi" mid, "amr" amr, "mpeg" mp3,
  // "aac" aac, else "NULL".
  static const char* extensionFor(const char* contentType);
  // The temporary-file number: one more for every player made.
  static jint fileCounter();

 private:
  bool hasGraph() const;
  // Starts the loop thread for passes passes / ends it (cooperatively:
  // waits are aborted and the thread is joined).
  void startLoopThread(jint passes);
  void killLoopThread();
  // The graph's position and duration in 100-nanosecond units.
  bool position(plat::REFERENCE_TIME* t);
  bool duration(plat::REFERENCE_TIME* t);
  void releaseGraph();
};
