/*
 * Wraps one player behind a small clip interface. Initialisation copies the caller's bytes, feeds
 * them through an input stream to the Manager and keeps the resulting player in m_player, which
 * the playback calls then drive through its Player part. An initialisation that ends early leaves
 * m_player null, so the playback calls have to cope with that.
 */
#include "device/media_clip.h"

#include "classlib/io_stream.h"
#include "classlib/string.h"
#include "classlib/throwable.h"
#include "device/media.h"
#include "runtime/constant_pool.h"
#include "runtime/translated.h"

namespace {

// Raises java_lang_IllegalArgumentException with pool string index followed
// by value in decimal.
void throwIllegalArgument(jint index, jint value) {
  String* prefix = getStringConstant(index);
  String* number = String::valueOfInt(value);
  String* message = nullCheck(prefix) ? prefix->concat(number) : number;
  throwNew<java_lang_IllegalArgumentException>(message);
}

}  // namespace

Object* com_samsung_util_AudioClip::initHeader(void* block) {
  return constructObject<com_samsung_util_AudioClip>(block, kClassId);
}

void com_samsung_util_AudioClip::initWithData(jint type, ByteArray* data, jint offset, jint length) {
  registerFields(this, &m_player);
  m_player = nullptr;
  jint typeString;
  // The type is settled before the range is checked, so a bad type is reported even when the data
  // is bad too.
  switch (type) {
    case kTypeMidi:
      typeString = 273;
      break;
    case kTypeWave:
      typeString = 274;
      break;
    case kTypeAmr:
      typeString = 275;
      break;
    default:
      throwIllegalArgument(276, type);
      return;
  }
  if (!checkByteRange(data, offset, length)) return;
  // The stream gets an array of exactly length bytes starting at offset, so everything it delivers
  // belongs to the sound.
  ByteArray* copy = ByteArray::create(length);
  if (!copy) return;
  arraycopy(data, offset, copy, 0, length);
  CHECK_PENDING(1);
  auto* stream = newObject<java_io_ByteArrayInputStream>(java_io_ByteArrayInputStream::kClassId);
  if (!stream) return;
  stream->init(copy);
  String* contentType = getStringConstant(typeString);
  CHECK_PENDING(2);
  m_player = javax_microedition_media_Manager::createPlayer(stream, contentType);
}

void com_samsung_util_AudioClip::initWithLocator(jint, String* locator) {
  registerFields(this, &m_player);
  m_player = javax_microedition_media_Manager::createPlayerFromLocator(locator);
}

void com_samsung_util_AudioClip::play(jint loop, jint volume) {
  // The loop count is tested first: play(256, 9) reports 256 and never reaches the volume test.
  if (loop < 0 || loop > 255) {
    throwIllegalArgument(277, loop);
    return;
  }
  if (volume < 0 || volume > 5) {
    throwIllegalArgument(278, volume);
    return;
  }
  if (!nullCheck(m_player)) return;
  javax_microedition_media_Player* p = asPlayer(m_player);
  if (!p) return;
  // Counts 0 and 1 leave the player's loop count alone; 3 is set before start so that it holds
  // from the first pass.
  if (loop > 1) p->setLoopCount(loop);
  p->start();
}

void com_samsung_util_AudioClip::pause() {
  if (!nullCheck(m_player)) return;
  if (auto* p = asPlayer(m_player)) p->stop();
}

void com_samsung_util_AudioClip::resume() {
  if (!nullCheck(m_player)) return;
  if (auto* p = asPlayer(m_player)) p->start();
}

void com_samsung_util_AudioClip::stop() {
  // Without a nullCheck, a clip that has no player ignores stop, because asPlayer gives null for
  // null.
  if (auto* p = asPlayer(m_player)) p->stop();
}

jboolean com_samsung_util_AudioClip::isSupported() { return 1; }
