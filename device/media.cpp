/*
 * Chooses and builds a player object for a block of sound bytes, and supplies the silent player
 * used when nothing else fits. A stream is first drained into a plain byte vector; then the
 * content type, or the leading bytes when no type is given, decides which class is built. Callers
 * hold the result as an Object and reach the playing operations through asPlayer. Unknown or empty
 * content still gives an object that answers the whole player interface, so null is left for a
 * missing stream, a failed read or a failed allocation.
 */
#include "device/media.h"

#include <cstring>
#include <string>
#include <vector>

#include "classlib/io_stream.h"
#include "classlib/string.h"
#include "device/media_clip.h"
#include "device/media_graph_player.h"
#include "device/media_wave.h"
#include "runtime/exceptions.h"
#include "runtime/object_manager.h"

// The Player part has its own address inside a multiply inherited object, so getInterface must do
// the pointer adjustment. It returns a void pointer, and the cast here has to name the same type
// that playerInterface converted to.
javax_microedition_media_Player* asPlayer(Object* player) {
  if (isNullRef(player)) return nullptr;
  return static_cast<javax_microedition_media_Player*>(player->getInterface(kClass_javax_microedition_media_Player));
}

bool mediaTextEqualsIgnoreCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = (*a >= 'A' && *a <= 'Z') ? char(*a + 32) : *a;
    char y = (*b >= 'A' && *b <= 'Z') ? char(*b + 32) : *b;
    if (x != y) return false;
  }
  // The loop ends at the first terminator, so only texts that end together are equal: "audio/ogg"
  // against "audio/oggs" compares 0 with 's' and gives false.
  return *a == *b;
}

bool isVolumeOrTempoControlName(String* name) {
  return String::equalsIgnoreCaseCString(name, "VolumeControl") || String::equalsIgnoreCaseCString(name, "RateControl") ||
         String::equalsIgnoreCaseCString(name, "TempoControl");
}

// ============================================================ NullPlayer

NullPlayer* NullPlayer::create() {
  auto* p = newObject<NullPlayer>(kHeaderClassId);
  if (p) p->m_state = kPlayerUnrealized;
  return p;
}

NullPlayer::~NullPlayer() { m_state = kPlayerClosed; }

// Passing this with its full class lets playerInterface see the TempoControl base at compile time,
// which is what makes it answer the tempo and rate ids.
void* NullPlayer::getInterface(jint classId) {
  return playerInterface(this, classId);
}

Object* NullPlayer::getControl(String* name) {
  return isVolumeOrTempoControlName(name) ? this : nullptr;
}
ObjectArray* NullPlayer::getControls() { return nullptr; }
// The state methods store their result without looking at the current state: start directly after
// create goes from 100 to 400, and stop then gives 300.
void NullPlayer::realize() { m_state = kPlayerRealized; }
void NullPlayer::prefetch() { m_state = kPlayerPrefetched; }
void NullPlayer::start() { m_state = kPlayerStarted; }
void NullPlayer::stop() { m_state = kPlayerPrefetched; }
void NullPlayer::deallocate() { m_state = kPlayerRealized; }
void NullPlayer::close() { m_state = kPlayerClosed; }
jlong NullPlayer::setMediaTime(jlong) { return -1; }
jlong NullPlayer::getMediaTime() { return -1; }
jint NullPlayer::getState() { return m_state; }
jlong NullPlayer::getDuration() { return -1; }
String* NullPlayer::getContentType() { return String::newFromCString("audio/dummy"); }
void NullPlayer::setLoopCount(jint) {}
jint NullPlayer::getLevel() { return -1; }
jboolean NullPlayer::isMuted() { return 0; }
jint NullPlayer::setLevel(jint) { return 0; }
void NullPlayer::setMute(jboolean) {}
jint NullPlayer::getMinRate() { return 0; }
jint NullPlayer::getMaxRate() { return 0; }
jint NullPlayer::getRate() { return 0; }
jint NullPlayer::setRate(jint) { return 0; }
jint NullPlayer::setTempo(jint) { return -1; }
jint NullPlayer::getTempo() { return -1; }

// =============================================================== Manager

namespace {

Object* graphPlayer(const uint8_t* data, size_t length, const char* type) {
  DShowPlayer* p = DShowPlayer::create(data, length, type);
  if (!p) return nullptr;
  // The outcome is not looked at: a player without a graph does nothing.
  p->setupGraph();
  return p;
}

ObjectArray* stringArray(const std::vector<const char*>& texts) {
  ObjectArray* array = ObjectArray::create(0, jint(texts.size()));
  if (!array) return nullptr;
  for (size_t i = 0; i < texts.size(); ++i) {
    String* s = String::newFromCString(texts[i]);
    if (array->m_data) array->set(jint(i), s);
  }
  return array;
}

}  // namespace

Object* javax_microedition_media_Manager::createPlayerFromBytes(const uint8_t* data, size_t length, const char* type) {
  if (length == 0 || !data) return NullPlayer::create();
  // A given type is final: RIFF data with type "audio/midi" goes to the graph player, and an
  // unknown type gets a NullPlayer without a look at the signature.
  if (type) {
    if (mediaTextEqualsIgnoreCase(type, "audio/x-wav")) return SoundPlayerWAVE::create(data, length);
    if (mediaTextEqualsIgnoreCase(type, "audio/ogg")) return SoundPlayerOGG::create(data, length);
    if (mediaTextEqualsIgnoreCase(type, "audio/midi")) return graphPlayer(data, length, "audio/midi");
    if (mediaTextEqualsIgnoreCase(type, "audio/amr")) return graphPlayer(data, length, "audio/amr");
    return NullPlayer::create();
  }
  // Each memcmp reads four bytes, so a shorter block must skip these tests.
  if (length >= 4) {
    if (std::memcmp(data, "RIFF", 4) == 0) return SoundPlayerWAVE::create(data, length);
    if (std::memcmp(data, "OggS", 4) == 0) return SoundPlayerOGG::create(data, length);
    if (std::memcmp(data, "MThd", 4) == 0) return graphPlayer(data, length, "audio/midi");
  }
  return NullPlayer::create();
}

Object* javax_microedition_media_Manager::createPlayer(java_io_InputStream* stream, String* type) {
  if (isNullRef(stream)) return nullptr;
  jint n = stream->available();
  // A count obtained while an exception is pending must not be used to size the buffer.
  if (checkPendingException(0)) return nullptr;
  std::vector<uint8_t> bytes;
  if (n > 0) {
    ByteArray* buffer = ByteArray::create(n);
    if (!buffer || buffer->m_length != n) return nullptr;
    jint got = stream->readRange(buffer, 0, n);
    if (checkPendingException(1)) return nullptr;
    // Only the bytes the stream delivered are the sound.
    if (got > 0) {
      // The count is held within the buffer before copying: with n 100, a result of 40 copies 40
      // bytes and a result of 120 copies 100.
      if (got > n) got = n;
      // The element pointer is fetched after the read and used up at once, since array data may
      // move at a later allocation; the player is built from the vector instead.
      const auto* src = reinterpret_cast<const uint8_t*>(buffer->m_data);
      bytes.assign(src, src + got);
    }
  }
  // A type with characters above 0xFF matches none of the known ones.
  std::string typeText;
  // Stays null only for a null type, because null is what makes createPlayerFromBytes go by the
  // signature.
  const char* typeArg = nullptr;
  if (!isNullRef(type)) typeArg = String::toCStringStrict(type, &typeText) ? typeText.c_str() : "";
  return createPlayerFromBytes(bytes.data(), bytes.size(), typeArg);
}

Object* javax_microedition_media_Manager::createPlayerFromLocator(String*) { return nullptr; }

ObjectArray* javax_microedition_media_Manager::getSupportedContentTypes(String*) {
  return stringArray({"audio/x-wav", "audio/ogg", "audio/midi", "audio/amr"});
}

ObjectArray* javax_microedition_media_Manager::getSupportedProtocols(String*) { return stringArray({"file"}); }

void registerMediaClasses() {
  registerHeaderInitializer(com_samsung_util_AudioClip::kClassId, sizeof(com_samsung_util_AudioClip),
                            &com_samsung_util_AudioClip::initHeader);
}
