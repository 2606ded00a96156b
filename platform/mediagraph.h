// The media graph: a small component-object interface standing in for the
// filter graph that the media players build on a file. One graph plays one
// file: MIDI (Standard MIDI File, formats 0 and 1) through FluidSynth with a
// General MIDI sound font, or AMR-NB ("#!AMR\n" storage format) through
// opencore-amrnb. Other content (MP3, AAC, WAV, AMR-WB) is not rendered:
// RenderFile fails with VFW_E_UNSUPPORTED_STREAM. The graph's audio goes
// through the mixer of platform/audio.h, played by the mixer's own thread
// (the sink's thread, outside the runtime's threads).
//
// Behaviour the players rely on:
// - Run plays from the current position; Pause holds it; Stop holds it too
//   (and silences the sound): Run after Stop goes on from there.
// - At the stop position (the end, unless SetPositions moved it) the graph
//   posts EC_COMPLETE once and stays in State_Running with the current
//   position equal to the stop position; Run of a graph at its end posts
//   EC_COMPLETE again. Events queue until GetEvent takes them.
// - Times are in 100-nanosecond units. The duration and the stop position
//   read back exactly as they were computed or set.
// - Volume is in hundredths of a decibel: -10000 (silence) .. 0 (full);
//   other values give E_INVALIDARG.
// - Every member may be called from any thread; the interfaces of one graph
//   share its state.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = -1;
constexpr HRESULT E_POINTER = -2;
constexpr HRESULT E_INVALIDARG = -3;
constexpr HRESULT E_OUTOFMEMORY = -4;
constexpr HRESULT E_NOINTERFACE = -5;
constexpr HRESULT E_ABORT = -6;       // GetEvent: timeout or waits aborted
constexpr HRESULT E_UNEXPECTED = -7;  // no file rendered, or a second one
constexpr HRESULT E_CLASSNOTREG = -8;
constexpr HRESULT E_NOAGGREGATION = -9;
constexpr HRESULT E_FILENOTFOUND = -10;
constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = -20;
constexpr HRESULT VFW_E_INVALID_FILE_FORMAT = -21;
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }

using IID = uint32_t;
using CLSID = uint32_t;
constexpr CLSID CLSID_FilterGraph = 0x4D47'0001;
constexpr IID IID_IUnknown = 0x4D47'1000;
constexpr IID IID_IGraphBuilder = 0x4D47'1001;
constexpr IID IID_IMediaControl = 0x4D47'1002;
constexpr IID IID_IMediaEvent = 0x4D47'1003;
constexpr IID IID_IMediaSeeking = 0x4D47'1004;
constexpr IID IID_IBasicAudio = 0x4D47'1005;

constexpr uint32_t COINIT_MULTITHREADED = 0;
constexpr uint32_t CLSCTX_INPROC_SERVER = 1;

using REFERENCE_TIME = int64_t;  // 100-nanosecond units
using OAFilterState = int32_t;
constexpr OAFilterState State_Stopped = 0;
constexpr OAFilterState State_Paused = 1;
constexpr OAFilterState State_Running = 2;

constexpr int32_t EC_COMPLETE = 1;  // param1 S_OK, param2 0

// SetPositions flags: one positioning kind, optionally with ReturnTime
// (the positions reached are written back).
constexpr uint32_t AM_SEEKING_NoPositioning = 0;
constexpr uint32_t AM_SEEKING_AbsolutePositioning = 1;
constexpr uint32_t AM_SEEKING_RelativePositioning = 2;
constexpr uint32_t AM_SEEKING_ReturnTime = 8;

class IUnknown {
 public:
  virtual HRESULT QueryInterface(IID iid, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;  // the graph is freed with its last reference
 protected:
  ~IUnknown() = default;
};

class IGraphBuilder : public IUnknown {
 public:
  // Loads the file (a device path under \temp maps to the private temporary
  // folder; any other path is a host path). E_FILENOTFOUND, E_UNEXPECTED
  // (a file is already rendered), VFW_E_UNSUPPORTED_STREAM (content that is
  // not MIDI or AMR-NB), VFW_E_INVALID_FILE_FORMAT (a damaged file), E_FAIL
  // (no sound font). `playList` must be null.
  virtual HRESULT RenderFile(const char16_t* file, const char16_t* playList) = 0;
 protected:
  ~IGraphBuilder() = default;
};

class IMediaControl : public IUnknown {
 public:
  virtual HRESULT Run() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Stop() = 0;
  // State changes take effect at once: the wait is never needed.
  virtual HRESULT GetState(uint32_t msTimeout, OAFilterState* state) = 0;
 protected:
  ~IMediaControl() = default;
};

class IMediaEvent : public IUnknown {
 public:
  // Takes the oldest event, waiting up to msTimeout ms (kInfinite of
  // platform/sync.h: no limit). E_ABORT on timeout or while waits are
  // aborted (see AbortWaits).
  virtual HRESULT GetEvent(int32_t* code, intptr_t* param1, intptr_t* param2,
                           uint32_t msTimeout) = 0;
  virtual HRESULT FreeEventParams(int32_t code, intptr_t param1, intptr_t param2) = 0;
  // The graph has one stream, so EC_COMPLETE reaches the caller once per
  // completion whether its default handling is on or off: both calls accept
  // EC_COMPLETE (S_OK) and change nothing; other codes give S_FALSE.
  virtual HRESULT CancelDefaultHandling(int32_t code) = 0;
  virtual HRESULT RestoreDefaultHandling(int32_t code) = 0;
  // While on, every GetEvent (the ones waiting now and later ones) returns
  // E_ABORT at once without taking an event: a thread that waits for events
  // can be told to end. Off again restores normal waiting.
  virtual HRESULT AbortWaits(bool on) = 0;
 protected:
  ~IMediaEvent() = default;
};

class IMediaSeeking : public IUnknown {
 public:
  virtual HRESULT GetCurrentPosition(REFERENCE_TIME* position) = 0;
  virtual HRESULT GetStopPosition(REFERENCE_TIME* position) = 0;
  virtual HRESULT GetDuration(REFERENCE_TIME* duration) = 0;
  // Positions are clamped to 0..duration. Null pointers are allowed with
  // AM_SEEKING_NoPositioning.
  virtual HRESULT SetPositions(REFERENCE_TIME* current, uint32_t currentFlags,
                               REFERENCE_TIME* stop, uint32_t stopFlags) = 0;
 protected:
  ~IMediaSeeking() = default;
};

class IBasicAudio : public IUnknown {
 public:
  virtual HRESULT get_Volume(int32_t* volume) = 0;
  virtual HRESULT put_Volume(int32_t volume) = 0;
 protected:
  ~IBasicAudio() = default;
};

// Component start-up per thread: S_OK the first time on a thread, S_FALSE
// when already done; each call needs a CoUninitialize. Graphs need no
// start-up: CoCreateInstance works on any thread.
HRESULT CoInitializeEx(void* reserved, uint32_t coInit);
void CoUninitialize();
// CLSID_FilterGraph with any of the graph's interface ids.
HRESULT CoCreateInstance(CLSID clsid, IUnknown* outer, uint32_t clsContext, IID iid, void** out);

// The General MIDI sound font of the MIDI graphs (a setting; graphs made
// later use the new path).
constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
void setSoundFontPath(const std::string& path);
std::string soundFontPath();

}  // namespace plat
