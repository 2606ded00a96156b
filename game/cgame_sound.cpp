// The game's sound rules over the library's channel queues: channel 0
// music, 1 the effects of the screens and the game, 2 the actors' second
// effect channel. Every play has priority 0 and volume 100; loop count 1
// plays once, 0 loops endlessly. The options gate every command.
#include "classlib/io_print.h"
#include "classlib/string.h"
#include "classlib/system.h"
#include "game/cgame.h"
#include "gamelib/anim_player.h"
#include "runtime/constant_pool.h"
#include "runtime/exceptions.h"

namespace {

using P = VXLibPlayer;

constexpr jint kPriority = 0;
constexpr jint kVolume = 100;

jint loopCount(jboolean loop) { return loop ? 0 : 1; }

void queuePlayCommand(jint channel, jint sound, jint loops) {
  P::queueSoundCommand(channel, P::kCmdPlay, sound, kPriority, kVolume, loops);
}

void queueCommand(jint channel, jint type) { P::queueSoundCommand(channel, type, -1, -1, -1, -1); }

// The option that gates a channel: music for 0, sound for 1 and 2.
bool channelOn(jint channel) {
  if (channel == cGame::kMusicChannel) return cGame::s_musicOn != 0;
  if (channel == cGame::kEffectChannel || channel == cGame::kActorChannel) return cGame::s_soundOn != 0;
  return false;
}

// Channel 1's stop rule: a new effect stops the running one first, except
// the same effect and except while effect 12 is current (it is never cut
// and stays current).
void applyEffectStopRule(jint sound) {
  if (cGame::s_currentEffect == sound || cGame::s_currentEffect == cGame::kUnstoppableEffect) return;
  queueCommand(cGame::kEffectChannel, P::kCmdStop);
  cGame::s_currentEffect = sound;
}

// s_lastSound and the diagnostic line on the console (which the device
// discards).
void recordSound(jint sound) {
  cGame::s_lastSound = sound;
  String* prefix = getStringConstant(cGame::kSoundDiagnosticString);
  if (isNullRef(prefix)) return;
  String* line = prefix->concat(String::valueOfInt(sound));
  auto* out = static_cast<java_io_PrintStream*>(java_lang_System::s_out);
  if (!isNullRef(out) && !isNullRef(line)) out->printlnString(line);
}

}  // namespace

void cGame::playSound(jint sound) {
  if (!s_soundOn) return;
  applyEffectStopRule(sound);
  if (sound >= 0) queuePlayCommand(kEffectChannel, sound, 1);
  recordSound(sound);
}

void cGame::playSoundOnChannel(jint channel, jint sound, jboolean loop) {
  if (!channelOn(channel)) return;
  // A sound on channel 2 is never cut short.
  if (channel == kActorChannel && P::isSoundPlaying(kActorChannel)) return;
  if (channel == kEffectChannel) applyEffectStopRule(sound);
  if (sound >= 0) queuePlayCommand(channel, sound, loopCount(loop));
  recordSound(sound);
}

void cGame::playMusic(jint track, jboolean loop) {
  if (s_musicOn) {
    // No stop first: the callers queue one where a running track must end.
    if (track >= 0) queuePlayCommand(kMusicChannel, track, loopCount(loop));
    recordSound(track);
  }
  // Recorded also with music off, for the resume.
  s_musicLoop = loop ? 1 : 0;
  s_musicToResume = track;
}

void cGame::stopChannel(jint channel) {
  if (channelOn(channel)) queueCommand(channel, P::kCmdStop);
}

void cGame::pauseChannel(jint channel) {
  if (channelOn(channel)) queueCommand(channel, P::kCmdPause);
}

void cGame::resumeChannel(jint channel) {
  if (channelOn(channel)) queueCommand(channel, P::kCmdResume);
}

void cGame::stopAllChannels() {
  stopChannel(kMusicChannel);
  stopChannel(kEffectChannel);
  stopChannel(kActorChannel);
}

void cGame::resumeAllChannels() {
  resumeChannel(kMusicChannel);
  resumeChannel(kEffectChannel);
  resumeChannel(kActorChannel);
}
