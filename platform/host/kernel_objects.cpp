// Events, semaphores and threads, and the waits on them.
//
// One lock guards the state of every object, so that a wait for several
// objects sees and takes them at once. A waiting thread hangs its own
// condition variable on each object it waits for; a change of state wakes
// the waiters of that object only.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include <unistd.h>

#include "platform/host/sync.h"

namespace {

// Handles from the Create functions are pointers to reference-counted objects, valid while listed
// in OpenHandles. SetEvent, ReleaseSemaphore and a finishing thread change an object's state under
// g_lock and notify its waiters; WaitForMultipleObjects then checks its objects again and takes
// what it needs before releasing the lock. Closing a handle unlists it at once, but the object
// lives on until waits in progress and its running thread have dropped their references.
struct Waiter {
  std::condition_variable wake;
};

struct KernelObject {
  virtual ~KernelObject() = default;
  // Both under g_lock. Take is called only when Signalled() holds.
  virtual bool Signalled() const = 0;
  virtual void Take() {}

  // Call with g_lock held, since waits edit the list. One thread sleeps on each Waiter, so
  // notify_one is enough. All waiters are woken even if only one can succeed; the others find
  // nothing to take and sleep again.
  void WakeWaiters() {
    for (Waiter* waiter : waiters) waiter->wake.notify_one();
  }

  LONG references = 1;  // the handle's, plus one per wait in progress and per running thread
  std::vector<Waiter*> waiters;
};

struct Event final : KernelObject {
  Event(bool manual, bool initial) : manualReset(manual), set(initial) {}
  bool Signalled() const override { return set; }
  // An auto-reset event is consumed by the wait it satisfies, so one SetEvent lets one waiter
  // through.
  void Take() override {
    if (!manualReset) set = false;
  }
  const bool manualReset;
  bool set;
};

struct Semaphore final : KernelObject {
  Semaphore(LONG initial, LONG maximum) : count(initial), maximum(maximum) {}
  bool Signalled() const override { return count > 0; }
  void Take() override { --count; }
  LONG count;
  const LONG maximum;
};

// Keeps the empty Take of the base: a finished thread stays signalled, and every later wait on it
// succeeds at once.
struct Thread final : KernelObject {
  bool Signalled() const override { return finished; }
  LPTHREAD_START_ROUTINE start = nullptr;
  LPVOID parameter = nullptr;
  DWORD id = 0;
  int priority = THREAD_PRIORITY_NORMAL;
  bool finished = false;
  DWORD exitCode = STILL_ACTIVE;
};

std::mutex g_lock;  // constant-initialised: usable from static initialisers

// Handles not yet closed; made on first use and kept to the end of the process.
std::unordered_set<const void*>& OpenHandles() {
  // Never deleted, so detached threads and static destructors can still use it while the process
  // ends.
  static auto* handles = new std::unordered_set<const void*>;
  return *handles;
}
// Starts at 1 because 0 in t_threadId means that no id has been given yet.
std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;
thread_local Thread* t_self = nullptr;  // the running thread's object, for threads made here
thread_local int t_ownPriority = THREAD_PRIORITY_NORMAL;  // the priority of any other thread

// A pseudo-handle that is not in OpenHandles: the two priority functions test for it, and
// everything else that looks up a handle rejects it.
HANDLE const kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

// g_lock held.
KernelObject* FindLocked(HANDLE handle) {
  // Compares the address only, so an unknown handle is refused before anything is read through it.
  if (OpenHandles().count(handle) == 0) return nullptr;
  return static_cast<KernelObject*>(handle);
}

// g_lock held.
void ReleaseLocked(KernelObject* object) {
  if (--object->references == 0) delete object;
}

// Takes g_lock itself; the mutex is not recursive, so never call this with the lock held.
HANDLE Open(KernelObject* object) {
  std::lock_guard<std::mutex> lock(g_lock);
  OpenHandles().insert(object);
  return object;
}

// Runs fn(object) under g_lock on an open handle of type T; FALSE with
// ERROR_INVALID_HANDLE otherwise.
template <typename T, typename Fn>
BOOL WithObject(HANDLE handle, Fn fn) {
  std::lock_guard<std::mutex> lock(g_lock);
  // The cast gives null for an unlisted handle and for an object of another kind, so SetEvent on a
  // semaphore also ends in ERROR_INVALID_HANDLE.
  T* object = dynamic_cast<T*>(FindLocked(handle));
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return fn(*object);
}

bool ValidPriority(int priority) {
  return (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST) ||
         priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL;
}

void RunThread(Thread* thread) {
  t_threadId = thread->id;
  t_self = thread;
  // Runs without g_lock, as the start routine may itself wait, signal or create objects.
  const DWORD exitCode = thread->start(thread->parameter);
  std::lock_guard<std::mutex> lock(g_lock);
  // State and exit code change under one lock, so a thread whose wait has succeeded reads the
  // final code. The release comes last because it may delete the object.
  thread->finished = true;
  thread->exitCode = exitCode;
  thread->WakeWaiters();
  ReleaseLocked(thread);
}

}  // namespace

// The attributes and the name are ignored: two calls with the same name make two separate events.
HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR) {
  return Open(new Event(bManualReset != FALSE, bInitialState != FALSE));
}

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL bManualReset, BOOL bInitialState,
                           LPCSTR) {
  return CreateEventW(attributes, bManualReset, bInitialState, nullptr);
}

BOOL WINAPI SetEvent(HANDLE hEvent) {
  return WithObject<Event>(hEvent, [](Event& event) {
    // The event stays set if nobody waits, and setting it again adds nothing: two calls before a
    // wait on an auto-reset event satisfy one wait.
    event.set = true;
    event.WakeWaiters();
    return TRUE;
  });
}

BOOL WINAPI ResetEvent(HANDLE hEvent) {
  return WithObject<Event>(hEvent, [](Event& event) {
    event.set = false;
    return TRUE;
  });
}

HANDLE WINAPI CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG lInitialCount, LONG lMaximumCount,
                               LPCWSTR) {
  if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Open(new Semaphore(lInitialCount, lMaximumCount));
}

HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES attributes, LONG lInitialCount,
                               LONG lMaximumCount, LPCSTR) {
  return CreateSemaphoreW(attributes, lInitialCount, lMaximumCount, nullptr);
}

BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount) {
  if (lReleaseCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithObject<Semaphore>(hSemaphore, [&](Semaphore& semaphore) {
    // Compared by subtraction because count + lReleaseCount could overflow. With maximum 5 and
    // count 3, releasing 3 exceeds the 2 left and changes nothing; releasing 2 brings the count to
    // 5.
    if (lReleaseCount > semaphore.maximum - semaphore.count) {
      SetLastError(ERROR_TOO_MANY_POSTS);
      return FALSE;
    }
    if (lpPreviousCount) *lpPreviousCount = semaphore.count;
    semaphore.count += lReleaseCount;
    semaphore.WakeWaiters();
    return TRUE;
  });
}

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE lpStartAddress,
                           LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId) {
  if (!lpStartAddress) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (dwCreationFlags & CREATE_SUSPENDED) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  Thread* thread = new Thread;
  thread->start = lpStartAddress;
  thread->parameter = lpParameter;
  thread->id = g_nextThreadId++;
  // Set before the thread starts, since it may finish and drop its reference before this function
  // returns.
  thread->references = 2;  // the handle and the running thread
  HANDLE handle = Open(thread);
  // Stored before the start, so the new thread can already read it.
  if (lpThreadId) *lpThreadId = thread->id;
  try {
    std::thread(RunThread, thread).detach();
  } catch (...) {
    std::lock_guard<std::mutex> lock(g_lock);
    OpenHandles().erase(handle);
    // No thread runs to drop the second reference, so the object is deleted outright instead of
    // released.
    delete thread;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return handle;
}

HANDLE WINAPI GetCurrentThread() { return kCurrentThread; }

DWORD WINAPI GetCurrentThreadId() {
  // Threads not made by CreateThread get their id on first request, from the same counter, so the
  // two kinds do not collide.
  if (t_threadId == 0) t_threadId = g_nextThreadId++;
  return t_threadId;
}

DWORD WINAPI GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority) {
  if (!ValidPriority(nPriority)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (hThread == kCurrentThread) {
    // A thread not made here has no Thread object; its priority is kept in a thread-local, which
    // needs no lock. In either case the value is only recorded for GetThreadPriority.
    if (!t_self) {
      t_ownPriority = nPriority;
      return TRUE;
    }
    std::lock_guard<std::mutex> lock(g_lock);
    t_self->priority = nPriority;
    return TRUE;
  }
  return WithObject<Thread>(hThread, [&](Thread& thread) {
    thread.priority = nPriority;
    return TRUE;
  });
}

int WINAPI GetThreadPriority(HANDLE hThread) {
  if (hThread == kCurrentThread) {
    if (!t_self) return t_ownPriority;
    std::lock_guard<std::mutex> lock(g_lock);
    return t_self->priority;
  }
  // Remains the result when the handle is not an open thread.
  int priority = THREAD_PRIORITY_ERROR_RETURN;
  WithObject<Thread>(hThread, [&](Thread& thread) {
    priority = thread.priority;
    return TRUE;
  });
  return priority;
}

BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  if (!lpExitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithObject<Thread>(hThread, [&](Thread& thread) {
    *lpExitCode = thread.exitCode;
    return TRUE;
  });
}

// Returns WAIT_OBJECT_0 for a wait on all, or WAIT_OBJECT_0 plus the index of the object taken.
// The lock is held from the lookup to the return except while sleeping, and the condition variable
// gives it up atomically, so no signal is lost between check and sleep.
DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                    DWORD dwMilliseconds) {
  if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // A fixed point in time, so that wakeups which do not satisfy the wait do not prolong it. Not
  // used for INFINITE.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMilliseconds);
  std::unique_lock<std::mutex> lock(g_lock);
  std::vector<KernelObject*> objects;
  for (DWORD i = 0; i < nCount; ++i) {
    KernelObject* object = FindLocked(lpHandles[i]);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    // A semaphore with count 1 listed twice would look ready both times, yet two Takes would bring
    // it to -1. A wait for any takes one object only, so it accepts duplicates.
    if (bWaitAll && std::find(objects.begin(), objects.end(), object) != objects.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);  // Windows refuses one object twice in a wait for all
      return WAIT_FAILED;
    }
    objects.push_back(object);
  }
  for (KernelObject* object : objects) ++object->references;  // a handle closed during the wait

  Waiter waiter;
  bool hung = false;
  DWORD result = WAIT_TIMEOUT;
  for (;;) {
    if (bWaitAll) {
      // All or nothing: while one object is unsignalled none is taken, and the others stay
      // available to other threads.
      if (std::all_of(objects.begin(), objects.end(),
                      [](KernelObject* o) { return o->Signalled(); })) {
        for (KernelObject* object : objects) object->Take();
        result = WAIT_OBJECT_0;
        break;
      }
    } else {
      // The lowest index wins: with handles 1 and 2 signalled the result is WAIT_OBJECT_0 + 1, and
      // handle 2 keeps its signal.
      auto ready = std::find_if(objects.begin(), objects.end(),
                                [](KernelObject* o) { return o->Signalled(); });
      if (ready != objects.end()) {
        (*ready)->Take();
        result = WAIT_OBJECT_0 + static_cast<DWORD>(ready - objects.begin());
        break;
      }
    }
    // Tested after the objects, so a timeout of 0 polls them once and a signal that arrives by the
    // deadline still counts.
    if (dwMilliseconds == 0 ||
        (dwMilliseconds != INFINITE && std::chrono::steady_clock::now() >= deadline)) {
      result = WAIT_TIMEOUT;
      break;
    }
    // Done once, and only when the thread really has to sleep; later rounds find the waiter
    // already in place.
    if (!hung) {
      for (KernelObject* object : objects) object->waiters.push_back(&waiter);
      hung = true;
    }
    if (dwMilliseconds == INFINITE) {
      waiter.wake.wait(lock);
    } else {
      waiter.wake.wait_until(lock, deadline);
    }
  }
  // The waiter lives on this stack and must leave every list before the function returns, or
  // WakeWaiters would use a dead pointer. It is removed before the release, which may delete the
  // object.
  for (KernelObject* object : objects) {
    if (hung)
      object->waiters.erase(std::remove(object->waiters.begin(), object->waiters.end(), &waiter),
                            object->waiters.end());
    ReleaseLocked(object);
  }
  return result;
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

BOOL WINAPI CloseHandle(HANDLE hObject) {
  std::lock_guard<std::mutex> lock(g_lock);
  KernelObject* object = FindLocked(hObject);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // From here on the handle is invalid, and closing it again fails, even if a wait or a running
  // thread still keeps the object. Closing a thread's handle does not stop the thread.
  OpenHandles().erase(hObject);
  ReleaseLocked(object);
  return TRUE;
}
