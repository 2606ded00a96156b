// Threads: created suspended behind a start gate, then resumed.
#pragma once
#include <cstdint>

namespace plat {

using ThreadFunc = uint32_t (*)(void* arg);
struct ThreadHandle;  // opaque

// Creates a thread that waits at its start gate until resumeThread.
// Returns null on failure. The handle stays valid until closeThread.
ThreadHandle* createThreadSuspended(ThreadFunc fn, void* arg);
// Opens the start gate (no effect on a thread already started).
void resumeThread(ThreadHandle* t);
// Waits for the thread to end; false on timeout. Gives its exit code.
// kInfinite (sync.h) waits forever; joining again after success is fine.
bool joinThread(ThreadHandle* t, uint32_t timeoutMs, uint32_t* exitCode = nullptr);
// Releases the handle (a running thread goes on, detached; a thread never
// resumed ends without running its function).
void closeThread(ThreadHandle* t);
uint32_t threadId(const ThreadHandle* t);
// Priorities are stored and otherwise ignored.
void setThreadPriority(ThreadHandle* t, int priority);
int threadPriority(const ThreadHandle* t);

// A small id of the calling thread, unique among live threads, never 0.
uint32_t currentThreadId();
// The calling thread's stack: low is its lowest usable address, high its
// top (one past the highest address of its frames; the stack grows down
// towards low). For the process's first thread the top is where its first
// frame began, below the arguments and the environment. False, with both
// set to null, when the platform cannot tell. The answer is looked up once
// per thread and then remembered.
bool currentThreadStackBounds(void** low, void** high);
// Sleeps at least ms milliseconds (0 yields); a parking point.
void sleepMs(uint32_t ms);
void yieldThread();

// Hooks around every blocking wait of the layer (sleep, event wait, a
// contended lock). The runtime installs them so that a thread inside a
// blocking call counts as parked for a collection. Both default to null.
struct BlockingHooks {
  void (*enter)() = nullptr;
  void (*leave)() = nullptr;
};
// Set them while no other thread is inside the layer (start-up, tests).
void setBlockingHooks(const BlockingHooks& hooks);
// What a blocking wait waits for: a sleep, an event, I/O (kWait), or the
// release of a lock that another thread holds (kLock).
enum class BlockingKind : uint8_t { kWait, kLock };
// Runs the enter hook on construction and the leave hook on destruction.
// The leave hook is taken with the enter hook, so a scope stays balanced
// when the hooks change while it is open.
class BlockingScope {
 public:
  explicit BlockingScope(BlockingKind kind = BlockingKind::kWait);
  ~BlockingScope();
  BlockingScope(const BlockingScope&) = delete;
  BlockingScope& operator=(const BlockingScope&) = delete;
 private:
  void (*m_leave)();
  bool m_lock;
};
// Whether the calling thread is inside a kLock scope opened outside every
// SafePointScope (the enter hook asks: a thread waiting for a lock may be
// in the middle of reading memory that must not move meanwhile).
bool insideLockWait();
// Marks the calling thread, while open, as holding no raw pointer into
// memory that may move (an allocation's or a collection's entry): its
// waits for locks inside count as safe points. Nests.
class SafePointScope {
 public:
  SafePointScope();
  ~SafePointScope();
  SafePointScope(const SafePointScope&) = delete;
  SafePointScope& operator=(const SafePointScope&) = delete;
};

}  // namespace plat
