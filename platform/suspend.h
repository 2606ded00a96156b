// Stopping other threads for the collector.
//
// Two ways to hold a thread still while its stack is scanned:
// - Parking: a thread that enters a blocking wait (BlockingHooks, thread.h)
//   records the callee-saved registers and the stack pointer of the code
//   that opened the wait, exactly as they were at the call, through
//   parkingEnterHook. Everything that code still holds is then either in
//   its frames above that stack pointer or in the recorded registers.
// - Suspension: a running thread is interrupted by a signal whose handler
//   records its registers and stack pointer, acknowledges and waits until
//   it is resumed.
// And the helpers that read another thread's stack: without sanitizer
// checks (a stack holds redzones, and its owner may be writing the frames
// below its recorded stack pointer) and including the frames that the
// address sanitizer keeps off the stack.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

// ------------------------------------------------------------- parking

// Receives what parkingEnterHook recorded: count callee-saved registers and
// the stack pointer of the hook's caller (its frames lie at sp and above).
using ParkCapture = void (*)(const uintptr_t* registers, int count, const void* sp);
// Installs the receiver (null: the hook records nothing).
void setParkCapture(ParkCapture capture);
// A function for BlockingHooks::enter that records the registers and the
// stack pointer of its caller and hands them to the installed receiver.
using HookFunction = void (*)();
HookFunction parkingEnterHook();

// ---------------------------------------------------------- suspension

// Registers of a suspended thread: every general register.
constexpr int kMaxSuspendedRegisters = 32;

struct SuspendTarget;
// Makes the calling thread suspendable by suspendTarget (installs the
// signal handler on first use). Null when the platform cannot do it.
SuspendTarget* registerSuspendTarget();
// Called by the registered thread itself before it ends, while no
// suspension of it is in progress. Null does nothing.
void unregisterSuspendTarget(SuspendTarget* target);

enum class SuspendResult {
  kSuspended,  // the thread waits in the handler until resumeTarget
  kCancelled,  // giveUp answered true first; the thread was not stopped
  kFailed,     // the signal could not be sent
};
// Asks the thread to stop and waits until it has (its handler has recorded
// its state) or until giveUp(ctx) answers true, polled while waiting. A
// request given up on is withdrawn: a handler that runs later for it
// returns at once.
SuspendResult suspendTarget(SuspendTarget* target, bool (*giveUp)(void* ctx), void* ctx);
// Lets a suspended thread go on.
void resumeTarget(SuspendTarget* target);
// While suspended: the lowest address of the thread's live stack (the
// interrupted frame's red zone and the handler's own frames included) and
// its registers.
const void* suspendedStackPointer(const SuspendTarget* target);
const uintptr_t* suspendedRegisters(const SuspendTarget* target, int* count);

// --------------------------------------------------------- stack reading

// Copies words from the calling thread's own stack, unchecked.
void copyStackWords(uintptr_t* dst, const void* src, size_t words);

// The calling thread's address-sanitizer fake stack (null without the
// sanitizer or when it keeps no fake frames).
void* currentFakeStack();

// Reads [from, to) of a stopped thread's stack in 8-byte aligned chunks
// copied into a buffer and hands each chunk to visit; then, when fakeStack
// (that thread's currentFakeStack) is set, the same for every fake frame
// that a word of the range points into.
using WordVisitor = void (*)(const uintptr_t* words, size_t count, void* ctx);
void scanForeignStack(const void* from, const void* to, void* fakeStack, WordVisitor visit, void* ctx);

}  // namespace plat
