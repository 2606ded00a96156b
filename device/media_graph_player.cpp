/*
 * Plays a sound held in memory by writing it to a temporary file and letting a DirectShow filter
 * graph render that file. create writes the file, setupGraph builds the graph on it, and the
 * lifecycle calls then move m_state while driving the graph through the interface pointers that
 * setupGraph obtained. Repeats come from a second thread that waits for completion events and
 * shares those pointers and m_loopThreadId with the player. The thread therefore has to be joined
 * before the pointers are released, and close keeps the order thread, graph, COM, file.
 */
#include "device/media_graph_player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "classlib/string.h"
#include "platform/log.h"
#include "platform/sync.h"
#include "platform/tempdir.h"
#include "platform/thread.h"
#include "runtime/object_manager.h"

using namespace plat;

namespace {

// Only ever incremented, so the number of a closed player is not handed out again and two live
// players do not write to the same file.
std::atomic<jint> g_fileCounter{0};

constexpr int32_t kSilence = -10000;  // hundredths of a decibel

// Profile level 0..100 to the graph's volume and back.
int32_t levelToVolume(jint level) {
  // Both ends are handled apart, since log10(0) has no finite value. Level 50 gives 2000 x
  // log10(0.5) = -602, and level 1 gives -4000, so the quietest audible level stays well above
  // silence.
  if (level <= 0) return kSilence;
  if (level >= 100) return 0;
  auto v = int32_t(std::lround(2000.0 * std::log10(level / 100.0)));
  return std::max(v, kSilence);
}
// The inverse of levelToVolume: -602 gives 100 x 10^(-0.301), which rounds back to 50.
jint volumeToLevel(int32_t volume) {
  if (volume <= kSilence) return 0;
  if (volume >= 0) return 100;
  return jint(std::lround(100.0 * std::pow(10.0, volume / 2000.0)));
}

// Microseconds to the graph's 100-nanosecond units, saturating.
REFERENCE_TIME toGraphTime(jlong us) {
  // The limits are divided by ten before the comparison because the multiplication itself could
  // overflow, which is undefined for signed values. 1500000 microseconds become 15000000 units.
  if (us > INT64_MAX / 10) return INT64_MAX;
  if (us < INT64_MIN / 10) return INT64_MIN;
  return us * 10;
}

}  // namespace

// What the loop thread works with. Owned by the player, freed once the
// thread has been joined.
struct DShowLoopParams {
  // Borrowed pointers: the struct takes no references, so the player has to keep the interfaces
  // alive until the thread has ended.
  IMediaEvent* events;
  IMediaControl* control;
  IMediaSeeking* seeking;
  // Passes still to be heard, the current one included.
  jint passes;
  std::atomic<uint32_t>* threadId;
  std::atomic<bool> stop{false};
};

namespace {

// A sound of n passes is rewound n - 1 times: on every completion the graph
// pauses, goes back to 0 (the stop position kept) and runs again. Ends when
// the passes are used up or when the player asks it to (stop flag, and the
// waits aborted so that GetEvent returns at once).
uint32_t loopThreadMain(void* arg) {
  auto* p = static_cast<DShowLoopParams*>(arg);
  // Undone by the matching call after the loop, which every way out of the loop reaches.
  p->events->CancelDefaultHandling(EC_COMPLETE);
  // With 3 passes the first is the normal play; completions rewind at 3 and at 2, and the loop
  // ends at 1, leaving the last pass to run out by itself.
  while (p->passes > 1 && !p->stop.load()) {
    int32_t code = 0;
    intptr_t p1 = 0, p2 = 0;
    // Blocks until an event arrives or the waits are aborted. A failure with the stop flag set is
    // the request to end; any other is retried after 20 ms, so that a lasting error does not spin.
    // A failed call delivered no event, so there are no parameters to free.
    if (FAILED(p->events->GetEvent(&code, &p1, &p2, kInfinite))) {
      if (p->stop.load()) break;
      sleepMs(20);
      logPrintf("ERROR - Could not get event.\n");
      continue;
    }
    // The flag is read again because a stop may have come while the event was being fetched, and
    // running the graph then would work against it. Other events are just freed.
    if (code == EC_COMPLETE && !p->stop.load()) {
      p->control->Pause();
      REFERENCE_TIME stop = 0;
      REFERENCE_TIME zero = 0;
      p->seeking->GetStopPosition(&stop);
      if (FAILED(p->seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, &stop,
                                          AM_SEEKING_AbsolutePositioning))) {
        logPrintf("ERROR - Could not rewind the stream.\n");
        // The break jumps over the common release below, so the event is freed here.
        p->events->FreeEventParams(code, p1, p2);
        break;
      }
      p->control->Run();
      --p->passes;
    }
    p->events->FreeEventParams(code, p1, p2);
  }
  p->events->RestoreDefaultHandling(EC_COMPLETE);
  // Lets setLoopCount start another thread. The handle and the parameters stay behind until
  // killLoopThread collects them.
  p->threadId->store(0);
  return 0;
}

}  // namespace

// ------------------------------------------------------------ creation

jint DShowPlayer::fileCounter() { return g_fileCounter.load(); }

// Without a slash the whole text is compared, so "audio/midi" and "midi" both give "mid". The
// results are string literals, which is why m_extension can keep the pointer without owning it.
const char* DShowPlayer::extensionFor(const char* contentType) {
  if (!contentType) return "NULL";
  const char* slash = std::strchr(contentType, '/');
  const char* subtype = slash ? slash + 1 : contentType;
  if (mediaTextEqualsIgnoreCase(subtype, "x-wav")) return "wav";
  if (mediaTextEqualsIgnoreCase(subtype, "midi")) return "mid";
  if (mediaTextEqualsIgnoreCase(subtype, "amr")) return "amr";
  if (mediaTextEqualsIgnoreCase(subtype, "mpeg")) return "mp3";
  if (mediaTextEqualsIgnoreCase(subtype, "aac")) return "aac";
  return "NULL";
}

// When the file cannot be created the player is still returned, with only a log entry to show for
// it. It cannot play until setupGraph has succeeded.
DShowPlayer* DShowPlayer::create(const uint8_t* data, size_t length, const char* contentType) {
  auto* p = newObject<DShowPlayer>(kHeaderClassId);
  if (!p) return nullptr;
  p->m_state = kPlayerUnrealized;
  p->m_volumeLevel = 100;  // the graph starts at full volume
  jint number = g_fileCounter.fetch_add(1) + 1;
  p->m_contentType = contentType ? contentType : "";
  p->m_extension = extensionFor(contentType);
  char path[64];
  std::snprintf(path, sizeof path, "\\temp\\sound%d.%s", number, p->m_extension);
  p->m_path = path;
  p->m_widePath.assign(p->m_path.begin(), p->m_path.end());

  std::string host;
  if (!mapTempPath(path, &host)) {
    logPrintf("DShowPlayer(): no temporary folder for %s", path);
    return p;
  }
  std::FILE* f = std::fopen(host.c_str(), "wb");
  if (!f) {
    logPrintf("DShowPlayer(): cannot create %s", host.c_str());
    return p;
  }
  bool written = length == 0 || std::fwrite(data, 1, length, f) == length;
  // fclose stands first so that the file is closed even after a failed write. Its result counts
  // too, because buffered bytes may reach the disk only then.
  written = (std::fclose(f) == 0) && written;
  p->m_fileWritten = 1;  // the file exists: close deletes it
  if (!written) logPrintf("DShowPlayer(): cannot write %s", host.c_str());
  return p;
}

// Failures after the builder exists go through releaseGraph, so the player ends up with either the
// full set of interfaces or none.
jint DShowPlayer::setupGraph() {
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
    logPrintf("ERROR - Could not initialize COM library.\n");
    return 0;
  }
  // Recorded at once, so that close balances the initialization even when a later step fails.
  m_comInitialized = 1;
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              reinterpret_cast<void**>(&m_graphBuilder)))) {
    m_graphBuilder = nullptr;
    logPrintf("ERROR - Could not create the Filter Graph Manager.\n");
    return 0;
  }
  struct Step {
    IID iid;
    void** out;
    const char* error;
  };
  // Each successful query adds a reference, which releaseGraph gives back.
  const Step steps[] = {
      {IID_IMediaControl, reinterpret_cast<void**>(&m_mediaControl),
       "ERROR - Could not retrieve pointer to IMediaControl interface.\n"},
      {IID_IMediaEvent, reinterpret_cast<void**>(&m_mediaEvent),
       "ERROR - Could not retrieve pointer to IMediaEvent interface.\n"},
      {IID_IMediaSeeking, reinterpret_cast<void**>(&m_mediaSeeking),
       "ERROR - Could not retrieve pointer to IMediaSeeking interface.\n"},
      {IID_IBasicAudio, reinterpret_cast<void**>(&m_basicAudio),
       "ERROR - Could not retrieve pointer to IBasicAudio interface.\n"},
  };
  for (const Step& s : steps) {
    if (FAILED(m_graphBuilder->QueryInterface(s.iid, s.out))) {
      *s.out = nullptr;
      logPrintf("%s", s.error);
      releaseGraph();
      return 0;
    }
  }
  if (FAILED(m_graphBuilder->RenderFile(m_widePath.c_str(), nullptr))) {
    logPrintf("ERROR - Could not construct a filter graph that will play the specified file.\n");
    // A graph without a file would only play nothing: the player has none.
    releaseGraph();
    return 0;
  }
  return 1;
}

bool DShowPlayer::hasGraph() const {
  return m_graphBuilder && m_mediaControl && m_mediaEvent && m_mediaSeeking && m_basicAudio;
}

// The members are cleared before the first Release, so hasGraph is already false during the
// teardown and a second call finds only nulls. The builder goes last.
void DShowPlayer::releaseGraph() {
  IUnknown* refs[] = {m_basicAudio, m_mediaSeeking, m_mediaEvent, m_mediaControl, m_graphBuilder};
  m_basicAudio = nullptr;
  m_mediaSeeking = nullptr;
  m_mediaEvent = nullptr;
  m_mediaControl = nullptr;
  m_graphBuilder = nullptr;
  for (IUnknown* r : refs)
    if (r) r->Release();
}

DShowPlayer::~DShowPlayer() { close(); }

void* DShowPlayer::getInterface(jint classId) {
  return playerInterface(this, classId);
}

// ---------------------------------------------------------- lifecycle

void DShowPlayer::realize() {
  // Without a graph the state simply stays as it was. prefetch and start detect the failure by
  // looking at the state afterwards.
  if (m_state == kPlayerClosed || !hasGraph()) return;
  m_state = kPlayerRealized;
}

void DShowPlayer::prefetch() {
  if (m_state != kPlayerRealized) realize();
  if (m_state != kPlayerRealized) return;
  m_state = kPlayerPrefetched;
}

void DShowPlayer::start() {
  if (!hasGraph()) return;
  if (m_state != kPlayerPrefetched) {
    prefetch();
    if (m_state != kPlayerPrefetched) return;
  }
  REFERENCE_TIME pos = 0, dur = 0;
  // A sound that has reached its end is put back to 0, as running on from there would finish at
  // once. setMediaTime leaves the graph paused and Run takes over. If either time cannot be read,
  // the position is left alone.
  if (position(&pos) && duration(&dur) && pos >= dur) setMediaTime(0);
  if (FAILED(m_mediaControl->Run())) {
    logPrintf("ERROR - Could not switch filter graph to running state.\n");
    return;
  }
  m_state = kPlayerStarted;
}

void DShowPlayer::stop() {
  if (m_state != kPlayerPrefetched && m_state != kPlayerStarted) return;
  if (!hasGraph()) return;
  // On failure the state and the loop thread are left untouched, so the call can be repeated.
  if (FAILED(m_mediaControl->Stop())) {
    logPrintf("ERROR - Could not switch filter graph to stopped state.\n");
    return;
  }
  if (m_loopThread) {
    killLoopThread();
    // The loop thread may have run the graph again between the stop and
    // its end.
    m_mediaControl->Stop();
  }
  m_state = kPlayerStopped;
}

void DShowPlayer::deallocate() {}

// May run twice, since the destructor calls it after an explicit close; each step clears its own
// mark. The loop thread goes first because it uses the interfaces without references of its own.
// COM needs the interfaces released before CoUninitialize, and the file is removed only after the
// graph has let go of it.
void DShowPlayer::close() {
  killLoopThread();
  releaseGraph();
  if (m_comInitialized) {
    CoUninitialize();
    m_comInitialized = 0;
  }
  if (m_fileWritten) {
    std::string host;
    if (mapTempPath(m_path.c_str(), &host)) std::remove(host.c_str());
    m_fileWritten = 0;
  }
  m_path.clear();
  m_widePath.clear();
  m_state = kPlayerClosed;
}

// A later start does not find state 300, so it passes through realize and prefetch again and then
// runs the graph on from the held position.
void DShowPlayer::pause() {
  if (m_state != kPlayerPrefetched && m_state != kPlayerStarted) return;
  if (!hasGraph() || FAILED(m_mediaControl->Pause())) {
    logPrintf("ERROR - Could not pause all the filters in the filter graph.\n");
    return;
  }
  m_state = kPlayerPaused;
}

jint DShowPlayer::graphState() {
  OAFilterState s = State_Stopped;
  if (!hasGraph() || FAILED(m_mediaControl->GetState(100, &s))) {
    logPrintf("ERROR - Could not switch filter graph to stopped state.\n");
    return 0;
  }
  return jint(s);
}

// Judges single steps only: 200 to 400 is refused here, although start gets from one to the other
// by passing through 300.
bool DShowPlayer::transitionAllowed(jint from, jint to) {
  switch (to) {
    case kPlayerPrefetched:
      return from == kPlayerRealized;
    case kPlayerStarted:
      return from == kPlayerPrefetched;
    case kPlayerPaused:
    case kPlayerStopped:
      return from == kPlayerPrefetched || from == kPlayerStarted;
    default:
      return false;
  }
}

// ------------------------------------------------------------- looping

void DShowPlayer::setLoopCount(jint count) {
  if (m_state == kPlayerClosed || !hasGraph()) return;
  jint passes = count < 0 ? kEndlessPasses : count;
  if (count == 0 || count == 1) return;
  // This sets state 200 even on a player that was further on, so the next start goes through
  // prefetch again.
  realize();
  // A thread that is still running keeps its own count, and the new one is dropped.
  if (m_loopThreadId.load() != 0) return;
  startLoopThread(passes);
}

void DShowPlayer::startLoopThread(jint passes) {
  // A thread that ended by itself is joined first.
  killLoopThread();
  // On the heap because the thread uses it after this method has returned; killLoopThread deletes
  // it after the join.
  auto* params = new DShowLoopParams;
  params->events = m_mediaEvent;
  params->control = m_mediaControl;
  params->seeking = m_mediaSeeking;
  params->passes = passes;
  params->threadId = &m_loopThreadId;
  ThreadHandle* t = createThreadSuspended(&loopThreadMain, params);
  if (!t) {
    logPrintf("DShowPlayer::setLoopCount(): the loop thread could not be created");
    delete params;
    return;
  }
  m_loopParams = params;
  m_loopThread = t;
  // The id is set before the thread runs, so its clearing at the end wins.
  m_loopThreadId.store(threadId(t));
  resumeThread(t);
}

// The flag is set before the waits are aborted, so the thread finds it when GetEvent fails. Waits
// are allowed again only after the join, ready for the next thread. The join has no time limit, so
// this must not be called from the loop thread itself.
void DShowPlayer::killLoopThread() {
  if (!m_loopThread) return;
  m_loopParams->stop.store(true);
  if (m_mediaEvent) m_mediaEvent->AbortWaits(true);
  joinThread(m_loopThread, kInfinite);
  closeThread(m_loopThread);
  if (m_mediaEvent) m_mediaEvent->AbortWaits(false);
  delete m_loopParams;
  m_loopParams = nullptr;
  m_loopThread = nullptr;
  m_loopThreadId.store(0);
}

// ------------------------------------------------------ time and state

bool DShowPlayer::position(REFERENCE_TIME* t) { return hasGraph() && SUCCEEDED(m_mediaSeeking->GetCurrentPosition(t)); }
bool DShowPlayer::duration(REFERENCE_TIME* t) { return hasGraph() && SUCCEEDED(m_mediaSeeking->GetDuration(t)); }

jlong DShowPlayer::setMediaTime(jlong time) {
  if (m_state < kPlayerRealized || !hasGraph()) return -1;
  m_mediaControl->Pause();
  REFERENCE_TIME stop = 0;
  // The stop position is written back unchanged with the new current one. If it cannot be read,
  // only the current position is set.
  bool haveStop = SUCCEEDED(m_mediaSeeking->GetStopPosition(&stop));
  REFERENCE_TIME current = toGraphTime(time);
  if (FAILED(m_mediaSeeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, haveStop ? &stop : nullptr,
                                          haveStop ? AM_SEEKING_AbsolutePositioning : AM_SEEKING_NoPositioning))) {
    logPrintf("ERROR - Could not set needed position of the media stream.\n");
    return -1;
  }
  return time;
}

jlong DShowPlayer::getMediaTime() {
  if (m_state < kPlayerRealized) return 0;
  REFERENCE_TIME t = 0;
  if (!position(&t)) {
    logPrintf("ERROR - Could not return current position of the media stream.\n");
    return 0;
  }
  return t / 10;
}

jlong DShowPlayer::getDuration() {
  if (m_state < kPlayerRealized) return 0;
  REFERENCE_TIME t = 0;
  if (!duration(&t)) {
    logPrintf("ERROR - Could not return stream duration.\n");
    return 0;
  }
  return t / 10;
}

// Nothing changes m_state when a sound runs out, so the position is compared with the duration: at
// 2 s of 2 s this gives 0 although m_state is still 400.
jint DShowPlayer::getState() {
  if (m_state < kPlayerRealized || !hasGraph()) return 0;
  OAFilterState s = State_Stopped;
  if (FAILED(m_mediaControl->GetState(100, &s))) {
    logPrintf("ERROR - Could not switch filter graph to stopped state.\n");
    return 0;
  }
  REFERENCE_TIME pos = 0, dur = 0;
  if (s == State_Running && position(&pos) && duration(&dur) && pos < dur) return m_state;
  return 0;
}

String* DShowPlayer::getContentType() { return String::newFromCString(m_contentType.c_str()); }

Object* DShowPlayer::getControl(String* name) {
  return String::equalsIgnoreCaseCString(name, "VolumeControl") ? this : nullptr;
}

ObjectArray* DShowPlayer::getControls() { return nullptr; }

// -------------------------------------------------------------- volume

jint DShowPlayer::getLevel() {
  if (m_state < kPlayerRealized || !hasGraph()) return 0;
  int32_t v = 0;
  if (FAILED(m_basicAudio->get_Volume(&v))) {
    logPrintf("ERROR - Could not retrieve volume level.\n");
    return 0;
  }
  return volumeToLevel(v);
}

// Also true after setLevel(0), which writes the same silent volume as a mute.
jboolean DShowPlayer::isMuted() {
  if (m_state < kPlayerRealized || !hasGraph()) return 0;
  int32_t v = 0;
  return SUCCEEDED(m_basicAudio->get_Volume(&v)) && v <= kSilence ? 1 : 0;
}

// Out-of-range levels are clamped, so 130 is stored as 100. A mute is nothing but silence written
// to the graph, so setting a level above 0 also ends it.
jint DShowPlayer::setLevel(jint level) {
  if (m_state < kPlayerRealized || !hasGraph()) return -1;
  level = std::clamp<jint>(level, 0, 100);
  jint previous = m_volumeLevel;
  m_volumeLevel = level;
  if (FAILED(m_basicAudio->put_Volume(levelToVolume(level)))) {
    logPrintf("ERROR - Could not set volume level.\n");
    return -1;
  }
  return previous;
}

// m_volumeLevel is left alone, which is what lets unmuting bring the old level back.
void DShowPlayer::setMute(jboolean mute) {
  if (m_state < kPlayerRealized || !hasGraph()) return;
  if (FAILED(m_basicAudio->put_Volume(mute ? kSilence : levelToVolume(m_volumeLevel))))
    logPrintf("ERROR - Could not set volume level.\n");
}
