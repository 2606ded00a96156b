// The game's use of the text pack beside the library's (which caches every
// text after a load): a text with its one argument, and the hidden mode's
// key-sequence detector.
#include "classlib/string.h"
#include "game/cgame.h"
#include "game/cgame_internal.h"
#include "runtime/array.h"

jboolean cGame::s_hiddenMode = 0;

namespace {

// Game text of the notice shown when the key sequence is complete.
constexpr jint kSequenceNoticeText = 71;

}  // namespace

String* cGame::formatText(String* text, String* argument) {
  ObjectArray* params = ObjectArray::create(kClass_String, 1);
  if (!params) return nullptr;
  params->set(0, argument);
  return formatParams(text, params);
}

jboolean cGame::checkCheatSequence() {
  const jint k = getReleasedKey();
  IntArray* sequence = s_keySequence;
  if (isNullRef(sequence) || !sequence->m_data || sequence->m_length <= 0) return 0;
  // A position left outside the sequence starts it over.
  if (s_keySequencePos < 0 || s_keySequencePos >= sequence->m_length) s_keySequencePos = 0;
  if (k == (*sequence)[s_keySequencePos]) {
    s_keySequencePos += 1;
    if (s_keySequencePos < sequence->m_length) return 0;
    s_keySequencePos = 0;
    s_uiAction = kUiOpenDialog;
    String* notice = getString(kSequenceNoticeText);
    // A text pack without the notice still opens the (empty) message box.
    if (gameflow::takeException("cGame::checkCheatSequence")) notice = nullptr;
    showMessage(notice);
    return 1;
  }
  // The key that broke the sequence is not tried as its first key.
  if (k != -1) s_keySequencePos = 0;
  return 0;
}
