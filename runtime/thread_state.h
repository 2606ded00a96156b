// Per-thread runtime state: the pending exception of the profile (kept per
// thread so that one thread never handles another's exception) and the
// position at which it was noticed. Every thread that touches managed code
// gets one on first use; the collector marks each live thread's pending
// exception.
#pragma once
#include "runtime/types.h"

class Object;

struct ThreadState {
  Object* m_pendingException;
  jint m_exceptionPosition;
  ThreadState* m_next;  // registry list
};

// The calling thread's state (created and registered on first use; removed
// from the registry when the thread ends).
ThreadState* currentThreadState();

// Calls fn for every registered thread state, under the registry lock.
// The collector uses it with the world stopped.
void forEachThreadState(void (*fn)(ThreadState* state, void* ctx), void* ctx);
