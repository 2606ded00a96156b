// Feeds arbitrary bytes to the WAV header reader and, as a WAV file, to a
// player that realizes, prefetches and plays it through the mixer (the
// manual sink renders a little of it) before it is closed. The reader's
// layout must stay inside the bytes given.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "device/media.h"
#include "device/media_wav_format.h"
#include "fuzz/fuzz_runtime.h"
#include "platform/audio.h"
#include "runtime/application.h"
#include "runtime/object_manager.h"

namespace {

bool setUp() {
  // The players log every file they refuse; the fuzzer reports on stderr.
  if (!std::freopen("/dev/null", "w", stdout)) return false;
  plat::AudioConfig c;
  c.sink = plat::AudioSink::Manual;
  if (!plat::audioInit(c)) return false;
  if (!fuzz::startRuntime()) return false;
  fuzz::closeRuntimeAtExit();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = setUp();
  if (!ready) __builtin_trap();
  static unsigned runs = 0;

  WavLayout layout;
  const char* error = nullptr;
  if (parseWavLayout(data, size, &layout, &error)) {
    if (layout.dataOffset > size || layout.dataLength > size - layout.dataOffset) __builtin_trap();
    if (layout.dataLength > layout.dataDeclared) __builtin_trap();
    if (layout.blockAlign == 0 || layout.channels == 0 || layout.samplesPerSec == 0) __builtin_trap();
    if (wavDurationUs(layout) < 0) __builtin_trap();
  } else if (!error) {
    __builtin_trap();
  }

  Object* o = javax_microedition_media_Manager::createPlayerFromBytes(data, size, "audio/x-wav");
  if (javax_microedition_media_Player* p = asPlayer(o)) {
    p->setLoopCount(2);
    p->start();
    int16_t out[2 * 512];
    plat::audioRenderForTest(out, 512);
    p->getState();
    p->getDuration();
    p->getMediaTime();
    p->stop();
    p->close();
  }
  if (++runs % 64 == 0) currentObjectManager()->gc(4);
  return 0;
}
