// The game state machine: requests, the handler table by state number, the
// tick and the current level.
#include "game/cgame.h"
#include "gamelib/anim_player.h"
#include "platform/log.h"
#include "platform/sync.h"
#include "runtime/exceptions.h"

namespace {

// Filled by the screens' registration; not part of the statics (code, not
// state), so it survives the runtime's restarts.
GameStateHandler g_handlers[cGame::kStateCount] = {};
GameTickEntries g_entries;

bool validState(jint state) { return state >= 0 && state < cGame::kStateCount; }

// A handler's exception ends the tick at once.
bool raised() { return getPendingException() != nullptr; }

}  // namespace

void cGame::setStateHandler(jint state, GameStateHandler handler) {
  if (!validState(state)) {
    logPrintf("cGame::setStateHandler: state %d is outside 0..%d; refused", int(state), int(kStateCount - 1));
    return;
  }
  g_handlers[state] = handler;
}

GameStateHandler cGame::stateHandler(jint state) { return validState(state) ? g_handlers[state] : nullptr; }

void cGame::clearStateHandlers() {
  for (GameStateHandler& h : g_handlers) h = nullptr;
}

void cGame::setTickEntries(const GameTickEntries& entries) { g_entries = entries; }

const GameTickEntries& cGame::tickEntries() { return g_entries; }

void cGame::setState(jint state) {
  // Requests come from the tick (game thread) and from the pause and resume
  // messages (UI thread); both hold the game lock, and so does this.
  plat::Lock lock(gameLock());
  // A request before the change replaces the earlier one.
  s_fromState = s_state;
  s_nextState = state;
  s_stateChangeRequested = 1;
}

void cGame::dispatchState(jint message) {
  // A state without a handler runs no update and draws nothing.
  if (GameStateHandler h = stateHandler(s_state)) h(message);
}

void cGame::tick() {
  const GameTickEntries& e = g_entries;
  // 1. The enter message of a newly current state.
  if (s_stateEnterPending) {
    s_stateEnterPending = 0;
    s_stateFrames = 0;
    s_stateTime = 0;
    dispatchState(kMsgEnter);
    if (raised()) return;
  }
  // 2. Touch input.
  if (e.touchInput) {
    e.touchInput();
    if (raised()) return;
  }
  // 3. Update and paint, or the open dialog.
  if (s_dialogOpen) {
    if (e.dialogKeys) {
      e.dialogKeys();
      if (raised()) return;
    }
    if (s_repaintRequested || s_redrawAll.load()) {
      dispatchState(kMsgPaint);
      if (raised()) return;
      if (s_dialogOpen && e.drawDialog) {
        e.drawDialog();
        if (raised()) return;
      }
    }
    if (!s_dialogOpen) {
      // The key that closed the dialog does not reach the state.
      resetKeys();
      dispatchState(kMsgUpdate);
      if (raised()) return;
    }
  } else {
    dispatchState(kMsgUpdate);
    if (raised()) return;
    if (!s_dialogOpen) {
      dispatchState(kMsgPaint);
      if (raised()) return;
    }
  }
  // 4. The soft-key bar.
  if (!s_dialogOpen && e.drawSoftKeys) {
    e.drawSoftKeys();
    if (raised()) return;
  }
  // 5. A requested change; a request made during exit still counts.
  if (s_stateChangeRequested) {
    dispatchState(kMsgExit);
    if (raised()) return;
    s_previousState = s_state;
    s_state = s_nextState;
    s_stateChangeRequested = 0;
    s_stateEnterPending = 1;
    s_nextState = -1;
  }
  // 6.
  s_stateFrames = jint(uint32_t(s_stateFrames) + 1u);
  s_stateTime = jint(uint32_t(s_stateTime) + uint32_t(s_frameMs));
  // 7.
  VXLibPlayer::updateSound();
}

void cGame::setLevel(jint level) {
  s_level = level;
  s_realTimeLevel = (level == 1 || level == 4 || level == 7) ? 1 : 0;
}

void cGame::resetStateMachine() {
  s_state = 1;
  s_fromState = 1;
  s_previousState = -1;
  s_nextState = -1;
  s_stateChangeRequested = 0;
  s_stateEnterPending = 1;
  s_stateFrames = 0;
  s_stateTime = 0;
}
