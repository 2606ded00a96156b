// Parking capture, signal suspension and the reading of other threads'
// stacks (see suspend.h).
#include "platform/suspend.h"

#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <ucontext.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include "platform/thread.h"

#include "platform/sanitizers.h"

// Reads of stack memory that the sanitizers must not check: redzones, and
// frames that their owner may be writing while it is parked.
#define PLAT_UNCHECKED __attribute__((no_sanitize("address", "thread"), noinline))

namespace {

std::atomic<plat::ParkCapture> g_parkCapture{nullptr};

#if defined(__x86_64__)
// rbp, rbx and r12 to r15.
constexpr int kParkRegisters = 6;
#elif defined(__aarch64__)
// x29, x30 and x19 to x28.
constexpr int kParkRegisters = 12;
#else
#error "the parking hook has no register capture for this architecture"
#endif

}  // namespace

// Called by the assembly hook below with the saved registers and the
// hook's caller's stack pointer.
extern "C" __attribute__((visibility("hidden"), used)) void plat_parkingCapture(const uintptr_t* registers,
                                                                                const void* sp) {
  if (plat::ParkCapture capture = g_parkCapture.load(std::memory_order_acquire))
    capture(registers, kParkRegisters, sp);
}

// The hook saves the callee-saved registers on entry, before any compiled
// code can move them, so that the values its caller's frames keep in them
// are the ones recorded.
extern "C" void plat_parkingEnterHook();

#if defined(__x86_64__)
asm(R"(
    .text
    .p2align 4
    .globl plat_parkingEnterHook
    .hidden plat_parkingEnterHook
    .type plat_parkingEnterHook, @function
plat_parkingEnterHook:
    .cfi_startproc
    pushq %rbp
    .cfi_adjust_cfa_offset 8
    .cfi_rel_offset %rbp, 0
    pushq %rbx
    .cfi_adjust_cfa_offset 8
    .cfi_rel_offset %rbx, 0
    pushq %r12
    .cfi_adjust_cfa_offset 8
    .cfi_rel_offset %r12, 0
    pushq %r13
    .cfi_adjust_cfa_offset 8
    .cfi_rel_offset %r13, 0
    pushq %r14
    .cfi_adjust_cfa_offset 8
    .cfi_rel_offset %r14, 0
    pushq %r15
    .cfi_adjust_cfa_offset 8
    .cfi_rel_offset %r15, 0
    movq %rsp, %rdi
    leaq 48(%rsp), %rsi
    subq $8, %rsp
    .cfi_adjust_cfa_offset 8
    call plat_parkingCapture
    addq $8, %rsp
    .cfi_adjust_cfa_offset -8
    popq %r15
    .cfi_adjust_cfa_offset -8
    .cfi_restore %r15
    popq %r14
    .cfi_adjust_cfa_offset -8
    .cfi_restore %r14
    popq %r13
    .cfi_adjust_cfa_offset -8
    .cfi_restore %r13
    popq %r12
    .cfi_adjust_cfa_offset -8
    .cfi_restore %r12
    popq %rbx
    .cfi_adjust_cfa_offset -8
    .cfi_restore %rbx
    popq %rbp
    .cfi_adjust_cfa_offset -8
    .cfi_restore %rbp
    ret
    .cfi_endproc
    .size plat_parkingEnterHook, .-plat_parkingEnterHook
)");
#elif defined(__aarch64__)
asm(R"(
    .text
    .p2align 2
    .globl plat_parkingEnterHook
    .hidden plat_parkingEnterHook
    .type plat_parkingEnterHook, %function
plat_parkingEnterHook:
    .cfi_startproc
    stp x29, x30, [sp, #-96]!
    .cfi_def_cfa_offset 96
    .cfi_offset x29, -96
    .cfi_offset x30, -88
    stp x19, x20, [sp, #16]
    stp x21, x22, [sp, #32]
    stp x23, x24, [sp, #48]
    stp x25, x26, [sp, #64]
    stp x27, x28, [sp, #80]
    mov x29, sp
    mov x0, sp
    add x1, sp, #96
    bl plat_parkingCapture
    ldp x29, x30, [sp], #96
    .cfi_def_cfa_offset 0
    .cfi_restore x29
    .cfi_restore x30
    ret
    .cfi_endproc
    .size plat_parkingEnterHook, .-plat_parkingEnterHook
)");
#endif

namespace plat {

void setParkCapture(ParkCapture capture) { g_parkCapture.store(capture, std::memory_order_release); }

HookFunction parkingEnterHook() { return &plat_parkingEnterHook; }

// ------------------------------------------------------------ suspension

namespace {

enum : int { kRunning = 0, kRequested = 1, kSuspended = 2 };

}  // namespace

struct SuspendTarget {
  pthread_t thread;
  uintptr_t stackLow;
  uintptr_t stackHigh;
  sem_t ack;     // posted by the handler once the state is recorded
  sem_t resume;  // posted by resumeTarget
  std::atomic<int> state{kRunning};
  // Written by the handler before it acknowledges.
  const void* sp = nullptr;
  uintptr_t registers[kMaxSuspendedRegisters] = {};
  int registerCount = 0;
};

namespace {

// The calling thread's target, read by the signal handler on that thread.
thread_local SuspendTarget* volatile t_target = nullptr;
std::once_flag g_installOnce;
bool g_installed = false;

int suspendSignal() { return SIGRTMIN + 4; }

// Only async-signal-safe calls: semaphores and atomics.
void onSuspendSignal(int, siginfo_t*, void* context) {
  // Every callee-saved register is stored in this frame, which the scan
  // covers: under a sanitizer that defers signals to a safe point, the
  // context's registers are older than the ones the thread holds here.
  __builtin_unwind_init();
  int savedErrno = errno;
  SuspendTarget* t = t_target;
  int expected = kRequested;
  if (t && t->state.compare_exchange_strong(expected, kSuspended)) {
    auto* uc = static_cast<ucontext_t*>(context);
    uintptr_t sp;
#if defined(__x86_64__)
    int n = 16;  // REG_R8 .. REG_RSP: the general registers
    for (int i = 0; i < n; ++i) t->registers[i] = uintptr_t(uc->uc_mcontext.gregs[i]);
    // The interrupted code may keep data in the 128 bytes below its stack
    // pointer.
    sp = uintptr_t(uc->uc_mcontext.gregs[REG_RSP]) - 128;
#elif defined(__aarch64__)
    int n = 31;
    for (int i = 0; i < n; ++i) t->registers[i] = uintptr_t(uc->uc_mcontext.regs[i]);
    sp = uintptr_t(uc->uc_mcontext.sp);
#endif
    t->registerCount = n;
    // The handler runs on the thread's own stack: from below its frame the
    // scan also covers the signal frame and the registers saved above.
    uintptr_t here = uintptr_t(__builtin_frame_address(0)) - 512;
    if (t->stackHigh) {
      if (here >= t->stackLow && here < t->stackHigh && here < sp) sp = here;
      if (sp < t->stackLow) sp = t->stackLow;
    }
    t->sp = reinterpret_cast<const void*>(sp);
    sem_post(&t->ack);
    while (sem_wait(&t->resume) != 0) {
    }
  }
  errno = savedErrno;
}

void installHandler() {
  struct sigaction sa{};
  sa.sa_sigaction = &onSuspendSignal;
  sa.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&sa.sa_mask);
  g_installed = sigaction(suspendSignal(), &sa, nullptr) == 0;
  if (!g_installed) std::fprintf(stderr, "registerSuspendTarget: sigaction failed\n");
}

void pause100us() {
  timespec ts{0, 100000};
  nanosleep(&ts, nullptr);
}

}  // namespace

SuspendTarget* registerSuspendTarget() {
  std::call_once(g_installOnce, installHandler);
  if (!g_installed) return nullptr;
  auto* t = new SuspendTarget;
  t->thread = pthread_self();
  void* low = nullptr;
  void* high = nullptr;
  if (currentThreadStackBounds(&low, &high)) {
    t->stackLow = uintptr_t(low);
    t->stackHigh = uintptr_t(high);
  } else {
    t->stackLow = t->stackHigh = 0;
  }
  sem_init(&t->ack, 0, 0);
  sem_init(&t->resume, 0, 0);
  t_target = t;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  return t;
}

void unregisterSuspendTarget(SuspendTarget* t) {
  if (!t) return;
  if (t_target == t) t_target = nullptr;
  // A request withdrawn earlier may still be delivered: its handler now
  // finds no target.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  sem_destroy(&t->ack);
  sem_destroy(&t->resume);
  delete t;
}

SuspendResult suspendTarget(SuspendTarget* t, bool (*giveUp)(void* ctx), void* ctx) {
  if (!t) return SuspendResult::kFailed;
  t->state.store(kRequested, std::memory_order_seq_cst);
  if (pthread_kill(t->thread, suspendSignal()) != 0) {
    t->state.store(kRunning, std::memory_order_seq_cst);
    return SuspendResult::kFailed;
  }
  for (int round = 0;; ++round) {
    if (sem_trywait(&t->ack) == 0) return SuspendResult::kSuspended;
    if (giveUp && giveUp(ctx)) {
      int expected = kRequested;
      if (t->state.compare_exchange_strong(expected, kRunning)) return SuspendResult::kCancelled;
      // The handler took the request: it acknowledges at once.
      while (sem_wait(&t->ack) != 0) {
      }
      return SuspendResult::kSuspended;
    }
    if (round < 200)
      sched_yield();
    else
      pause100us();
  }
}

void resumeTarget(SuspendTarget* t) {
  if (!t) return;
  t->state.store(kRunning, std::memory_order_seq_cst);
  sem_post(&t->resume);
}

const void* suspendedStackPointer(const SuspendTarget* t) { return t ? t->sp : nullptr; }

const uintptr_t* suspendedRegisters(const SuspendTarget* t, int* count) {
  if (count) *count = t ? t->registerCount : 0;
  return t ? t->registers : nullptr;
}

// --------------------------------------------------------- stack reading

PLAT_UNCHECKED void copyStackWords(uintptr_t* dst, const void* src, size_t words) {
  const volatile uintptr_t* s = static_cast<const volatile uintptr_t*>(src);
  for (size_t i = 0; i < words; ++i) dst[i] = s[i];
}

void* currentFakeStack() {
#ifdef PLAT_ASAN
  return __asan_get_current_fake_stack();
#else
  return nullptr;
#endif
}

namespace {

constexpr size_t kChunkWords = 512;

// Visits [lo, hi) (8-byte aligned) in copied chunks; with fakeStack, also
// the fake frames its words point into.
void scanRange(uintptr_t lo, uintptr_t hi, void* fakeStack, WordVisitor visit, void* ctx) {
  uintptr_t chunk[kChunkWords];
  for (uintptr_t p = lo; p < hi;) {
    size_t n = (hi - p) / sizeof(uintptr_t);
    if (n > kChunkWords) n = kChunkWords;
    copyStackWords(chunk, reinterpret_cast<const void*>(p), n);
    visit(chunk, n, ctx);
#ifdef PLAT_ASAN
    if (fakeStack) {
      for (size_t i = 0; i < n; ++i) {
        void* begin = nullptr;
        void* end = nullptr;
        if (__asan_addr_is_in_fake_stack(fakeStack, reinterpret_cast<void*>(chunk[i]), &begin, &end) && begin &&
            end > begin)
          scanRange(uintptr_t(begin) & ~uintptr_t(7), uintptr_t(end) & ~uintptr_t(7), nullptr, visit, ctx);
      }
    }
#else
    (void)fakeStack;
#endif
    p += n * sizeof(uintptr_t);
  }
}

}  // namespace

void scanForeignStack(const void* from, const void* to, void* fakeStack, WordVisitor visit, void* ctx) {
  if (!visit) return;
  uintptr_t lo = (uintptr_t(from) + 7) & ~uintptr_t(7);
  uintptr_t hi = uintptr_t(to) & ~uintptr_t(7);
  if (lo >= hi) return;
  scanRange(lo, hi, fakeStack, visit, ctx);
}

}  // namespace plat
