// com_samsung_util_AudioClip (class id 13): a thin clip API over one player.
// Nothing in the game uses it. Errors are pending exceptions.
#pragma once
#include "runtime/array.h"
#include "runtime/object.h"

class String;

class com_samsung_util_AudioClip : public Object {
 public:
  static constexpr jint kClassId = kClass_com_samsung_util_AudioClip;
  // Clip types and the pool strings of their content types.
  static constexpr jint kTypeMidi = 3;  // pool string 273
  static constexpr jint kTypeWave = 1;  // pool string 274
  static constexpr jint kTypeAmr = 2;   // pool string 275

  Object* m_player;

  static Object* initHeader(void* block);
  // AudioClip(type, data, offset, length): a player over a copy of the
  // length bytes from data[offset], made for the type's content type. An
  // unknown type raises java_lang_IllegalArgumentException (pool string 276
  // and the type); a range outside data raises
  // java_lang_ArrayIndexOutOfBoundsException; no player is made then.
  void initWithData(jint type, ByteArray* data, jint offset, jint length);
  // AudioClip(type, locator): no player (the locator form makes none).
  void initWithLocator(jint type, String* locator);

  // loop 0..255 (above 1 it becomes the player's loop count) and volume
  // 0..5 (only checked); outside them java_lang_IllegalArgumentException
  // with pool string 277 / 278 and the value. Then the player starts.
  void play(jint loop, jint volume);
  void pause();   // stops the player
  void resume();  // starts it
  void stop();    // stops it when there is one
  // The clip API is available: true.
  static jboolean isSupported();
};
