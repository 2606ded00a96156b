/*
 * Plays sounds on a fixed set of channels, with a ring of pending commands for each. Requests are
 * only queued; updateSound, run by runSoundLoop or stopAllSounds, takes them out in order and
 * calls the executors, which drive the media players. clinitDefaults must set the channel count
 * before initSound makes the arrays, and loadSound then fills the sound slots. Until initSound
 * succeeds the other operations do nothing. One lock guards the shared state and is taken again by
 * nested calls, so it has to be re-entrant.
 */
#include "gamelib/sound.h"

#include "classlib/io_stream.h"
#include "classlib/string.h"
#include "classlib/thread.h"
#include "classlib/throwable.h"
#include "device/media.h"
#include "device/media_wave.h"
#include "gamelib/cgame_shared.h"
#include "gamelib/pack.h"
#include "platform/log.h"
#include "platform/sync.h"
#include "runtime/array.h"
#include "runtime/exceptions.h"
#include "runtime/object_manager.h"
#include "runtime/statics.h"
#include "runtime/translated.h"

// initSound sizes the channel arrays by this count and validChannel tests against it, so it must
// not grow while those arrays are in use.
jint VXLibPlayerSound::s_channelCount = 0;
jboolean VXLibPlayerSound::s_soundReady = 0;
jint VXLibPlayerSound::s_masterVolume = 0;
jint VXLibPlayerSound::s_soundCount = 0;
// A sound's bytes stay here until its player is prefetched; the slot is then emptied and the
// player in s_prefetchedPlayers stands for the sound.
ObjectArray* VXLibPlayerSound::s_soundData = nullptr;
IntArray* VXLibPlayerSound::s_soundTypes = nullptr;
ObjectArray* VXLibPlayerSound::s_prefetchedPlayers = nullptr;
ObjectArray* VXLibPlayerSound::s_rebuildData = nullptr;
// A prefetched player is shared, not copied: the same object may sit here for several channels and
// in s_prefetchedPlayers.
ObjectArray* VXLibPlayerSound::s_channelPlayers = nullptr;
IntArray* VXLibPlayerSound::s_channelSound = nullptr;
IntArray* VXLibPlayerSound::s_channelPriority = nullptr;
IntArray* VXLibPlayerSound::s_channelState = nullptr;
IntArray* VXLibPlayerSound::s_channelVolume = nullptr;
IntArray* VXLibPlayerSound::s_channelLoops = nullptr;
// All channels share this one array. Channel c's ring starts at c * kRingInts, with its oldest
// command's slot in s_queueHead and its length in s_queueCount.
IntArray* VXLibPlayerSound::s_commandQueue = nullptr;
IntArray* VXLibPlayerSound::s_queueHead = nullptr;
IntArray* VXLibPlayerSound::s_queueCount = nullptr;
// Scratch space for updateSound: one command, followed by the queue length found before that
// command was taken.
IntArray* VXLibPlayerSound::s_commandBuffer = nullptr;
jint VXLibPlayerSound::s_soundThreadRunning = 0;

using S = VXLibPlayerSound;

namespace {

// The one lock of the sound system (see the header).
plat::CriticalSection& soundLock() {
  // The lock is never deleted, so it stays usable by a thread that is still running while the
  // process exits.
  static plat::CriticalSection* cs = new plat::CriticalSection;
  return *cs;
}

// Element access on the arrays initSound made. Every index is checked by
// the caller against the counts initSound used; the element buffer is
// fetched again on every access (it may move when anything allocates).
jint& at(IntArray* a, jint i) { return a->elements()[i]; }
// Both forms of an empty slot come back as a plain null, which is what callers test for.
Object* objAt(ObjectArray* a, jint i) {
  Object* o = a->get(i);
  return isNullRef(o) ? nullptr : o;
}

bool validChannel(jint channel) { return channel >= 0 && channel < S::s_channelCount; }
bool validSound(jint sound) { return sound >= 0 && sound < S::s_soundCount; }

// Whether the pending exception (if any) is a java_lang_Exception, which
// the queue servicing drops.
bool pendingIsException() {
  // Anything that is not a java_lang_Exception, such as an Error, stays pending and makes
  // updateSound and runSoundLoop return.
  java_lang_Throwable* e = getPendingException();
  return e && isInstanceOf(e, kClass_java_lang_Exception);
}

// A player over a sound's bytes, with the content type of its type code;
// null when it cannot be made (an exception may be pending).
Object* makePlayer(ByteArray* data, jint type) {
  auto* in = newObject<java_io_ByteArrayInputStream>(java_io_ByteArrayInputStream::kClassId);
  if (!in) return nullptr;
  in->init(data);
  if (getPendingException()) return nullptr;
  // The type code is an index into the packs' byte-string table, so that table has to be loaded
  // before players are made.
  String* contentType = cGamePacks::getTableString(type);
  if (getPendingException()) return nullptr;
  return javax_microedition_media_Manager::createPlayer(in, contentType);
}

// The passes a loop count gives a WAV/Ogg player (its setLoopCount rule),
// and the passes a realized one plays (a loop word of 0 plays once).
uint32_t passesFor(jint count) { return count < 0 ? 0x7FFFFFFFu : count == 0 ? 1u : uint32_t(count); }
uint32_t realizedPasses(const SoundPlayerWAVE* p) { return p->m_header.loops == 0 ? 1u : p->m_header.loops; }

// The WAV/Ogg player behind obj when it is past realize, else null: those
// are the players whose loop count can no longer change.
SoundPlayerWAVE* fixedLoopPlayer(Object* obj) {
  // Players of other kinds give null here and are left to the plain setLoopCount call in
  // startSound.
  auto* p = dynamic_cast<SoundPlayerWAVE*>(obj);
  if (!p) return nullptr;
  jint state = p->getState();
  return state >= kPlayerRealized ? p : nullptr;
}

// The channel's player for a play with loopCount (player form: -1 endless,
// n passes): when the held player is a realized WAV/Ogg made for another
// count, a new one is built from the sound's bytes with loopCount set
// before realize and takes the old one's place (in the prefetched slot
// and on every channel holding it); the old one is closed. When no bytes
// are kept or the new player does not reach prefetched, the old one stays.
void rebuildForLoopCount(jint channel, jint sound, jint loopCount) {
  Object* held = objAt(S::s_channelPlayers, channel);
  SoundPlayerWAVE* old = fixedLoopPlayer(held);
  // A player realized with loop word 0 plays one pass. A play with loopCount 1 keeps it, while -1
  // asks for 0x7FFFFFFF passes and goes on to the rebuild.
  if (!old || realizedPasses(old) == passesFor(loopCount)) return;
  // loadSound moves the bytes of a prefetched WAV/Ogg sound to s_rebuildData; a player made by
  // prepareSound still has them in s_soundData.
  bool prefetched = objAt(S::s_prefetchedPlayers, sound) == held;
  auto* bytes = static_cast<ByteArray*>(objAt(prefetched ? S::s_rebuildData : S::s_soundData, sound));
  if (!bytes) {
    logPrintf("VXLibPlayer::startSound: sound %d keeps no data to change its loop count; it plays as loaded",
              int(sound));
    return;
  }
  Object* fresh = makePlayer(bytes, at(S::s_soundTypes, sound));
  javax_microedition_media_Player* p = asPlayer(fresh);
  if (getPendingException() || !p) return;
  p->setLoopCount(loopCount);
  p->realize();
  if (!getPendingException()) p->prefetch();
  if (getPendingException() || p->getState() != kPlayerPrefetched) {
    logPrintf("VXLibPlayer::startSound: sound %d could not be rebuilt for loop count %d; it plays as loaded",
              int(sound), int(loopCount));
    // A dropped java_lang_Exception lets startSound go on with the old player. Any other throwable
    // stays pending, which stops the play and also skips the close.
    if (pendingIsException()) clearPendingException();
    if (!getPendingException()) p->close();
    return;
  }
  if (prefetched) S::s_prefetchedPlayers->set(sound, fresh);
  // Each channel sharing the old player must let go of it before it is closed, or its next stop or
  // start would reach a closed player.
  for (jint c = 0; c < S::s_channelCount; ++c)
    if (objAt(S::s_channelPlayers, c) == held) S::s_channelPlayers->set(c, fresh);
  old->close();
}

}  // namespace

// ------------------------------------------------------------------ set-up

void VXLibPlayerSound::initSound(jint soundCount) {
  plat::Lock lock(soundLock());
  if (soundCount < 0 || s_channelCount < 0) {
    logPrintf("VXLibPlayer::initSound: %d sounds on %d channels refused", int(soundCount), int(s_channelCount));
    return;
  }
  const jint n = s_channelCount;
  // Every array is made before any is published, so a failure leaves the
  // statics as they were.
  ObjectArray* players = ObjectArray::create(0, n);
  IntArray* sound = IntArray::create(n);
  IntArray* priority = IntArray::create(n);
  IntArray* state = IntArray::create(n);
  IntArray* volume = IntArray::create(n);
  IntArray* loops = IntArray::create(n);
  IntArray* rings = IntArray::create(n * kRingInts);
  IntArray* heads = IntArray::create(n);
  IntArray* counts = IntArray::create(n);
  // The extra int receives the queue length from dequeueSoundCommand.
  IntArray* buffer = IntArray::create(kCommandInts + 1);
  ObjectArray* data = ObjectArray::create(0, soundCount);
  IntArray* types = IntArray::create(soundCount);
  ObjectArray* prefetched = ObjectArray::create(0, soundCount);
  ObjectArray* rebuild = ObjectArray::create(0, soundCount);
  // Zero-length arrays have no buffer; only a missing object is a failure.
  if (!players || !sound || !priority || !state || !volume || !loops || !rings || !heads || !counts || !buffer ||
      !data || !types || !prefetched || !rebuild || (n > 0 && (!sound->m_data || !rings->m_data)) ||
      (soundCount > 0 && !types->m_data) || getPendingException()) {
    logPrintf("VXLibPlayer::initSound: out of memory for %d sounds; sound stays off", int(soundCount));
    return;
  }
  // Sound 0 is a real sound, so an empty channel needs -1 as its mark.
  for (jint c = 0; c < n; ++c) at(sound, c) = -1;
  s_channelPlayers = players;
  s_channelSound = sound;
  s_channelPriority = priority;
  s_channelState = state;
  s_channelVolume = volume;
  s_channelLoops = loops;
  s_commandQueue = rings;
  s_queueHead = heads;
  s_queueCount = counts;
  s_commandBuffer = buffer;
  s_soundData = data;
  s_soundTypes = types;
  s_prefetchedPlayers = prefetched;
  s_rebuildData = rebuild;
  s_soundCount = soundCount;
  s_masterVolume = 100;
  s_soundReady = 1;
}

void VXLibPlayerSound::loadSound(ByteArray* data, jint type, jint sound, jboolean prefetch) {
  plat::Lock lock(soundLock());
  if (!s_soundReady) return;
  if (!validSound(sound)) {
    logPrintf("VXLibPlayer::loadSound: sound %d is outside the %d slots", int(sound), int(s_soundCount));
    return;
  }
  // Storing the bytes first keeps the sound playable when the prefetch below fails: prepareSound
  // can build a player from them.
  s_soundData->set(sound, data);
  at(s_soundTypes, sound) = type;
  // Bytes kept for a rebuild belong to the sound loaded earlier and must not be used with the new
  // one.
  s_rebuildData->set(sound, nullptr);
  if (!prefetch) return;
  if (isNullRef(data)) return;
  Object* player = makePlayer(data, type);
  javax_microedition_media_Player* p = asPlayer(player);
  if (!p) {
    // The data stays, so a later prepare can try again.
    if (!getPendingException()) logPrintf("VXLibPlayer::loadSound: no player for sound %d", int(sound));
    return;
  }
  Object* previous = objAt(s_prefetchedPlayers, sound);
  s_prefetchedPlayers->set(sound, player);
  if (previous && previous != player) {
    bool held = false;
    // A replaced player that a channel still holds is not closed here. It is no longer in the
    // prefetched slot, so freeSoundChannel closes it when the channel lets go.
    for (jint c = 0; c < s_channelCount; ++c) held = held || objAt(s_channelPlayers, c) == previous;
    if (javax_microedition_media_Player* old = held ? nullptr : asPlayer(previous)) old->close();
  }
  p->realize();
  // On an exception the bytes stay in s_soundData and the exception is left pending for the
  // caller.
  if (getPendingException()) return;
  p->prefetch();
  if (getPendingException()) return;
  // A WAV/Ogg player cannot change its loop count from here on: its bytes
  // are kept to rebuild it for a play with another count.
  if (dynamic_cast<SoundPlayerWAVE*>(player)) s_rebuildData->set(sound, data);
  // Only a completed prefetch gives up the bytes; isSoundLoaded still answers 1 because of the
  // prefetched player.
  s_soundData->set(sound, nullptr);
}

// ------------------------------------------------------------------ queues

void VXLibPlayerSound::queueSoundCommand(jint channel, jint type, jint p1, jint p2, jint p3, jint p4) {
  plat::Lock lock(soundLock());
  if (!s_soundReady) return;
  if (!validChannel(channel)) {
    logPrintf("VXLibPlayer::queueSoundCommand: channel %d is outside the %d channels; command %d dropped",
              int(channel), int(s_channelCount), int(type));
    return;
  }
  const jint base = channel * kRingInts;
  jint head = at(s_queueHead, channel);
  jint n = at(s_queueCount, channel);

  // Cancel the pending commands of the same type, newest first; a more
  // important prepare or play stays.
  for (jint i = n - 1; i >= 0; --i) {
    jint off = base + queueSlot(head + i) * kCommandInts;
    if (at(s_commandQueue, off) != type) continue;
    // A smaller number is more important. When a play of priority 3 arrives, a pending one of
    // priority 1 stays, while one of priority 3 or 5 is cancelled.
    if ((type == kCmdPrepare || type == kCmdPlay) && at(s_commandQueue, off + 2) < p2) continue;
    // The cancelled command keeps its slot and still counts towards the length; updateSound passes
    // over it.
    at(s_commandQueue, off) = kCmdCancelled;
  }

  if (n >= kRingSlots) {
    // Full: close up the cancelled commands, keeping the order of the
    // others.
    jint kept = 0;
    // kept never exceeds i, so a copy cannot overwrite a command not yet read. A ring holding A,
    // cancelled, B, cancelled becomes A, B with kept at 2.
    for (jint i = 0; i < n; ++i) {
      jint from = base + queueSlot(head + i) * kCommandInts;
      if (at(s_commandQueue, from) == kCmdCancelled) continue;
      jint to = base + queueSlot(head + kept) * kCommandInts;
      if (to != from)
        for (jint k = 0; k < kCommandInts; ++k) at(s_commandQueue, to + k) = at(s_commandQueue, from + k);
      ++kept;
    }
    n = kept;
    // Nothing was cancelled, so the oldest command gives way to the new one and the head moves on
    // by one slot.
    if (n >= kRingSlots) {
      jint off = base + queueSlot(head) * kCommandInts;
      logPrintf("VXLibPlayer::queueSoundCommand: channel %d queue full; oldest command %d (sound %d) dropped",
                int(channel), int(at(s_commandQueue, off)), int(at(s_commandQueue, off + 1)));
      head = queueSlot(head + 1);
      --n;
    }
    at(s_queueHead, channel) = head;
  }

  // The free slot lies n places after the head, wrapped round the ring.
  jint off = base + queueSlot(head + n) * kCommandInts;
  at(s_commandQueue, off) = type;
  at(s_commandQueue, off + 1) = p1;
  at(s_commandQueue, off + 2) = p2;
  at(s_commandQueue, off + 3) = p3;
  at(s_commandQueue, off + 4) = p4;
  at(s_queueCount, channel) = n + 1;
}

void VXLibPlayerSound::dequeueSoundCommand(jint channel, IntArray* out) {
  plat::Lock lock(soundLock());
  if (!s_soundReady || !nullCheck(out)) return;
  // A refused call leaves out unchanged, count included.
  if (!validChannel(channel) || out->m_length < kCommandInts + 1) {
    logPrintf("VXLibPlayer::dequeueSoundCommand: channel %d or a buffer of %d ints refused", int(channel),
              int(out->m_length));
    return;
  }
  jint n = at(s_queueCount, channel);
  // This is the length before removal: 1 means the last command was taken, and 0 means that none
  // was and the command ints in out are old.
  at(out, kCommandInts) = n;
  if (n < 1) return;
  jint head = at(s_queueHead, channel);
  jint off = channel * kRingInts + queueSlot(head) * kCommandInts;
  for (jint k = 0; k < kCommandInts; ++k) at(out, k) = at(s_commandQueue, off + k);
  at(s_queueHead, channel) = queueSlot(head + 1);
  at(s_queueCount, channel) = n - 1;
}

void VXLibPlayerSound::updateSound() {
  plat::Lock lock(soundLock());
  if (!s_soundReady) return;
  for (jint channel = 0; channel < s_channelCount; ++channel) {
    // The lock is held for the whole pass, so other threads cannot add commands between the steps
    // of one channel.
    dequeueSoundCommand(channel, s_commandBuffer);
    // A channel without commands is skipped entirely, so the end of its sound is noticed only when
    // the next command arrives.
    if (at(s_commandBuffer, kCommandInts) < 1) continue;

    // A sound that ended by itself leaves the channel ready.
    if (at(s_channelState, channel) == kChannelPlaying) {
      // Without this refresh prepareSound would still protect a finished sound and turn away a
      // less important one.
      jboolean playing = isSoundPlaying(channel);
      if (getPendingException()) {
        if (!pendingIsException()) return;
        clearPendingException();
        playing = 0;
      }
      if (!playing) at(s_channelState, channel) = kChannelReady;
    }

    while (at(s_commandBuffer, kCommandInts) >= 1) {
      const jint type = at(s_commandBuffer, 0);
      const jint p1 = at(s_commandBuffer, 1);
      const jint p2 = at(s_commandBuffer, 2);
      const jint p3 = at(s_commandBuffer, 3);
      const jint p4 = at(s_commandBuffer, 4);
      switch (type) {
        case kCmdPrepare: prepareSound(channel, p1, p2); break;
        case kCmdFree: freeSoundChannel(channel); break;
        // queuePlay stores volume before loops, while startSound takes loops first, so p4 goes
        // ahead of p3.
        case kCmdPlay: startSound(channel, p1, p2, p4, p3); break;
        case kCmdStop: stopSound(channel); break;
        case kCmdPause: pauseSound(channel); break;
        case kCmdResume: resumeSound(channel); break;
        // Cancelled commands end up here and have no effect.
        default: break;
      }
      // A java_lang_Exception costs only the command that raised it, and the rest of the queue
      // still runs. Any other throwable ends the pass with the later commands still queued.
      if (getPendingException()) {
        if (!pendingIsException()) return;
        clearPendingException();
      }
      dequeueSoundCommand(channel, s_commandBuffer);
    }
  }
}

void VXLibPlayerSound::stopAllSounds() {
  plat::Lock lock(soundLock());
  if (!s_soundReady) return;
  // Each stop goes behind the commands already waiting, so a pending play is run first and then
  // stopped in the same pass.
  for (jint channel = 0; channel < s_channelCount; ++channel) queueSimpleCommand(channel, kCmdStop);
  updateSound();
}

// --------------------------------------------------------------- executors

void VXLibPlayerSound::prepareSound(jint channel, jint sound, jint priority) {
  plat::Lock lock(soundLock());
  if (!s_soundReady || !validChannel(channel)) return;
  if (!validSound(sound)) {
    logPrintf("VXLibPlayer::prepareSound: sound %d is outside the %d slots", int(sound), int(s_soundCount));
    return;
  }
  // While a sound of priority 2 plays, a request of priority 5 is turned away and one of 2 or 1
  // takes the channel.
  if (at(s_channelState, channel) == kChannelPlaying && at(s_channelPriority, channel) < priority) return;
  // The channel already holds this sound, so its player and state are kept; a playing or paused
  // channel therefore does not become ready.
  if (at(s_channelSound, channel) == sound && objAt(s_channelPlayers, channel)) return;
  // From here on the old sound is gone: if no new player can be made, the channel stays free.
  freeSoundChannel(channel);
  if (getPendingException()) return;
  // A prefetched player is used as it is; otherwise one is made from the bytes for this channel
  // alone.
  Object* player = objAt(s_prefetchedPlayers, sound);
  if (!player) {
    auto* data = static_cast<ByteArray*>(objAt(s_soundData, sound));
    if (!data) return;
    player = makePlayer(data, at(s_soundTypes, sound));
    if (getPendingException()) return;
  }
  if (!asPlayer(player)) return;
  s_channelPlayers->set(channel, player);
  at(s_channelState, channel) = kChannelReady;
  at(s_channelSound, channel) = sound;
}

void VXLibPlayerSound::startSound(jint channel, jint sound, jint priority, jint loops, jint volume) {
  plat::Lock lock(soundLock());
  if (!s_soundReady || !validChannel(channel)) return;
  if (cGameShared::s_paused.load()) return;
  prepareSound(channel, sound, priority);
  // Preparing can take time and the pause flag is atomic, so it is tested again before anything is
  // started.
  if (getPendingException() || cGameShared::s_paused.load()) return;
  // This turns away a play that prepareSound refused, one for a sound already playing or paused
  // here, and one for a sound without data.
  if (at(s_channelState, channel) != kChannelReady) return;
  if (!objAt(s_channelPlayers, channel)) return;
  // The queue's 0 means endless, which the player expects as -1; a count such as 3 passes
  // unchanged.
  const jint loopCount = loops == 0 ? -1 : loops;
  // This has to come before setLoopCount, because a realized WAV/Ogg player can no longer take
  // another count.
  rebuildForLoopCount(channel, sound, loopCount);
  if (getPendingException()) return;
  // The player is fetched again because the rebuild may have replaced it.
  javax_microedition_media_Player* p = asPlayer(objAt(s_channelPlayers, channel));
  if (!p) return;
  p->setLoopCount(loopCount);
  if (getPendingException()) return;
  p->start();
  if (getPendingException()) return;
  // The channel is marked as playing only after start succeeded, so a failed start leaves it ready
  // for another try.
  at(s_channelState, channel) = kChannelPlaying;
  at(s_channelVolume, channel) = volume;
  at(s_channelLoops, channel) = loops;
  // Later calls to prepareSound compare their priority with this one.
  at(s_channelPriority, channel) = priority;
  at(s_channelSound, channel) = sound;
}

void VXLibPlayerSound::stopSound(jint channel) {
  plat::Lock lock(soundLock());
  if (!s_soundReady || !validChannel(channel)) return;
  javax_microedition_media_Player* p = asPlayer(objAt(s_channelPlayers, channel));
  if (!p) return;
  p->stop();
  if (getPendingException()) return;
  // The player and sound index stay, so the next play of the same sound needs no new player. A
  // paused channel becomes ready too, and a later resume then does nothing.
  at(s_channelState, channel) = kChannelReady;
}

void VXLibPlayerSound::pauseSound(jint channel) {
  plat::Lock lock(soundLock());
  if (!s_soundReady || !validChannel(channel)) return;
  if (at(s_channelState, channel) != kChannelPlaying) return;
  javax_microedition_media_Player* p = asPlayer(objAt(s_channelPlayers, channel));
  if (!p) return;
  // In the Mobile Media API stop keeps the media time, so the start in resumeSound goes on from
  // there. The paused state is what lets resumeSound act.
  p->stop();
  if (getPendingException()) return;
  at(s_channelState, channel) = kChannelPaused;
}

void VXLibPlayerSound::resumeSound(jint channel) {
  plat::Lock lock(soundLock());
  if (!s_soundReady || !validChannel(channel)) return;
  if (at(s_channelState, channel) != kChannelPaused) return;
  javax_microedition_media_Player* p = asPlayer(objAt(s_channelPlayers, channel));
  if (!p) return;
  p->start();
  if (getPendingException()) return;
  at(s_channelState, channel) = kChannelPlaying;
}

void VXLibPlayerSound::freeSoundChannel(jint channel) {
  plat::Lock lock(soundLock());
  if (!s_soundReady) return;
  if (!validChannel(channel)) {
    logPrintf("VXLibPlayer::freeSoundChannel: channel %d is outside the %d channels", int(channel),
              int(s_channelCount));
    return;
  }
  Object* player = objAt(s_channelPlayers, channel);
  if (javax_microedition_media_Player* p = asPlayer(player)) {
    p->stop();
    // If stop or close raises an exception, the channel keeps its player, state and sound index.
    if (getPendingException()) return;
    jint sound = at(s_channelSound, channel);
    // A player still in the prefetched slot belongs to the sound, not the channel, and must stay
    // open for the next play.
    bool kept = validSound(sound) && objAt(s_prefetchedPlayers, sound) == player;
    if (!kept) {
      p->close();
      if (getPendingException()) return;
    }
    s_channelPlayers->set(channel, nullptr);
  }
  at(s_channelState, channel) = kChannelFree;
  at(s_channelSound, channel) = -1;
}

// ----------------------------------------------------------------- queries

jboolean VXLibPlayerSound::isSoundPlaying(jint channel) {
  plat::Lock lock(soundLock());
  if (!s_soundReady || !validChannel(channel)) return 0;
  javax_microedition_media_Player* p = asPlayer(objAt(s_channelPlayers, channel));
  if (!p) return 0;
  // The player itself is asked, since s_channelState may still say playing after a sound has ended
  // by itself.
  return p->getState() == kPlayerStarted ? 1 : 0;
}

void VXLibPlayerSound::setSoundVolume(jint volume) {
  plat::Lock lock(soundLock());
  if (s_soundReady) s_masterVolume = volume;
}

jboolean VXLibPlayerSound::isSoundLoaded(jint sound) {
  plat::Lock lock(soundLock());
  if (!s_soundReady || !validSound(sound)) return 0;
  return objAt(s_soundData, sound) || objAt(s_prefetchedPlayers, sound) ? 1 : 0;
}

jint VXLibPlayerSound::getChannelSound(jint channel) {
  plat::Lock lock(soundLock());
  if (!s_soundReady || !validChannel(channel)) return -1;
  // A stopped channel still reports its sound; a freed one gives -1, the same answer as for an
  // invalid channel.
  return at(s_channelSound, channel);
}

void VXLibPlayerSound::queuePlay(jint channel, jint sound, jint loops, jint volume, jint priority) {
  // A negative sound or zero volume queues nothing, so it does not cancel a pending play either.
  if (sound >= 0 && volume != 0) queueSoundCommand(channel, kCmdPlay, sound, priority, volume, loops);
}
void VXLibPlayerSound::queueStop(jint channel) { queueSimpleCommand(channel, kCmdStop); }
void VXLibPlayerSound::queuePause(jint channel) { queueSimpleCommand(channel, kCmdPause); }
void VXLibPlayerSound::queueResume(jint channel) { queueSimpleCommand(channel, kCmdResume); }
void VXLibPlayerSound::queueSimpleCommand(jint channel, jint type) {
  // The unused parameters are -1; their priority slot is not compared, since only prepare and play
  // are ranked.
  queueSoundCommand(channel, type, -1, -1, -1, -1);
}
jint VXLibPlayerSound::queueSlot(jint i) {
  // The remainder in C++ keeps the sign of i, so -1 gives -1 and is lifted to kRingSlots - 1, the
  // last slot.
  jint r = i % kRingSlots;
  return r < 0 ? r + kRingSlots : r;
}
jint VXLibPlayerSound::queueOffset(jint channel, jint slot) { return channel * kRingInts + slot * kCommandInts; }

void VXLibPlayerSound::runSoundLoop() {
  while (s_soundThreadRunning) {
    updateSound();
    // The lock is free during the sleep, so other threads can queue commands. With 40 ms between
    // passes there are at most 25 a second, and a cleared running flag is seen after the current
    // sleep.
    if (!getPendingException()) java_lang_Thread::sleep(40);
    if (getPendingException()) {
      if (!pendingIsException()) return;
      clearPendingException();
    }
  }
}

// ------------------------------------------------------------------ statics

void VXLibPlayerSound::clearStatics() {
  plat::Lock lock(soundLock());
  // Players are not closed here, only their references dropped. With the count at 0,
  // clinitDefaults has to run again before initSound can make channels.
  s_channelCount = 0;
  s_soundReady = 0;
  s_masterVolume = 0;
  s_soundCount = 0;
  s_soundData = nullptr;
  s_soundTypes = nullptr;
  s_prefetchedPlayers = nullptr;
  s_rebuildData = nullptr;
  s_channelPlayers = nullptr;
  s_channelSound = nullptr;
  s_channelPriority = nullptr;
  s_channelState = nullptr;
  s_channelVolume = nullptr;
  s_channelLoops = nullptr;
  s_commandQueue = nullptr;
  s_queueHead = nullptr;
  s_queueCount = nullptr;
  s_commandBuffer = nullptr;
  s_soundThreadRunning = 0;
}

void VXLibPlayerSound::clinitDefaults() {
  plat::Lock lock(soundLock());
  s_channelCount = kDefaultChannelCount;
  s_soundReady = 0;
}

namespace {
// The collector reaches the sound arrays through these addresses. A new reference static needs an
// entry here, or its object could be collected while still in use.
Object** const kSoundRoots[] = {
    reinterpret_cast<Object**>(&S::s_soundData),       reinterpret_cast<Object**>(&S::s_soundTypes),
    reinterpret_cast<Object**>(&S::s_prefetchedPlayers), reinterpret_cast<Object**>(&S::s_rebuildData),
    reinterpret_cast<Object**>(&S::s_channelPlayers),  reinterpret_cast<Object**>(&S::s_channelSound),
    reinterpret_cast<Object**>(&S::s_channelPriority), reinterpret_cast<Object**>(&S::s_channelState),
    reinterpret_cast<Object**>(&S::s_channelVolume),   reinterpret_cast<Object**>(&S::s_channelLoops),
    reinterpret_cast<Object**>(&S::s_commandQueue),    reinterpret_cast<Object**>(&S::s_queueHead),
    reinterpret_cast<Object**>(&S::s_queueCount),      reinterpret_cast<Object**>(&S::s_commandBuffer),
};
}  // namespace

Object** const* VXLibPlayerSound::staticRoots(int* count) {
  *count = int(sizeof kSoundRoots / sizeof kSoundRoots[0]);
  return kSoundRoots;
}

void registerSoundClasses() {
  // The class initialiser step is VXLibPlayer::clinit's, which gives these
  // statics their defaults.
  registerStaticFieldGroup({"VXLibPlayer sound", VXLibPlayerSound::staticRoots, VXLibPlayerSound::clearStatics});
}
