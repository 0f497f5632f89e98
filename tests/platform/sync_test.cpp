// Critical sections, events, semaphores, threads and the waits on them. Waits
// that must not end are given short time-outs; waits that must end are
// bounded by a long one, so that a fault fails the test and never hangs it.
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Exercises locks, events, semaphores and threads with small thread procedures that report through
// an exit code, an atomic counter or a field of the struct they are given. StartThread creates
// such a thread, and Join or a direct wait sees it finish. The structs live on the stack of the
// test, so a test has to wait for its threads before it returns. A time-out of 0 polls an object's
// state without blocking.
constexpr DWORD kMustEnd = 10000;  // ms; a wait that ought to end well before this
// A wait that correctly times out uses this up in full, so it adds directly to the running time of
// the tests.
constexpr DWORD kMustNotEnd = 50;  // ms; a wait that ought to time out

DWORD WINAPI SetEventThread(LPVOID event) { return SetEvent(static_cast<HANDLE>(event)) ? 7 : 0; }

// Waits on an event and reports when woken.
struct EventWaiter {
  HANDLE event;
  // Shared by all the waiting threads, hence atomic.
  std::atomic<int>* woken;
};
// Counts only a real signal: a wait that runs out leaves the counter alone, so the test sees too
// low a number.
DWORD WINAPI WaitThenCount(LPVOID p) {
  auto* waiter = static_cast<EventWaiter*>(p);
  const DWORD result = WaitForSingleObject(waiter->event, kMustEnd);
  if (result == WAIT_OBJECT_0) ++*waiter->woken;
  return result;
}

// The handle belongs to the caller, who closes it directly or through Join. EXPECT is used because
// ASSERT cannot appear in a function that returns a value.
HANDLE StartThread(LPTHREAD_START_ROUTINE start, LPVOID parameter) {
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, start, parameter, 0, &id);
  EXPECT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  return thread;
}

// Also closes the handle, so the caller must not use it afterwards.
void Join(HANDLE thread) {
  EXPECT_EQ(WaitForSingleObject(thread, kMustEnd), WAIT_OBJECT_0);
  CloseHandle(thread);
}

// entered is written by the helper thread and read by the test only after Join, so it needs no
// atomic type.
struct LockAttempt {
  CRITICAL_SECTION* cs;
  BOOL entered;
};
// Has to run on a second thread, because the owner of a critical section can always enter it
// again. A successful entry is left at once, so that the section is free when the thread ends.
DWORD WINAPI TryEnterThread(LPVOID p) {
  auto* attempt = static_cast<LockAttempt*>(p);
  attempt->entered = TryEnterCriticalSection(attempt->cs);
  if (attempt->entered) LeaveCriticalSection(attempt->cs);
  return 0;
}

TEST(PlatformSync, CriticalSectionIsRecursiveAndHeldUntilLeftAsOftenAsEntered) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  // Entered twice now; the Leave below brings the depth from 2 to 1, not to 0.
  EXPECT_TRUE(TryEnterCriticalSection(&cs));  // the owner enters again
  LeaveCriticalSection(&cs);

  // entered starts as TRUE, so the FALSE expected below must have come from the thread.
  LockAttempt attempt{&cs, TRUE};
  Join(StartThread(TryEnterThread, &attempt));
  EXPECT_FALSE(attempt.entered);  // still held once

  // The depth reaches 0 and other threads may enter.
  LeaveCriticalSection(&cs);
  Join(StartThread(TryEnterThread, &attempt));
  EXPECT_TRUE(attempt.entered);
  DeleteCriticalSection(&cs);
}

TEST(PlatformSync, AutoResetEventReleasesOneWaitThenResets) {
  // FALSE selects auto-reset and TRUE creates the event already set. The first wait succeeds and
  // uses the signal up, so the second times out.
  HANDLE event = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, kMustNotEnd), WAIT_TIMEOUT);
  SetEvent(event);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(PlatformSync, ManualResetEventStaysSetUntilReset) {
  // TRUE selects manual reset and FALSE creates it unset. Once set, two waits in a row succeed,
  // since a wait does not use up the signal.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  SetEvent(event);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  ResetEvent(event);
  EXPECT_EQ(WaitForSingleObject(event, kMustNotEnd), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(PlatformSync, SettingAManualEventWakesEveryWaiter) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> woken{0};
  EventWaiter waiter{event, &woken};
  HANDLE threads[3];
  for (HANDLE& thread : threads) thread = StartThread(WaitThenCount, &waiter);
  // Some threads may not have begun to wait yet. That does no harm, as the event stays set and a
  // late thread passes straight through.
  SetEvent(event);
  // Waiting for all three threads also keeps waiter and woken alive for as long as they are used.
  EXPECT_EQ(WaitForMultipleObjects(3, threads, TRUE, kMustEnd), WAIT_OBJECT_0);
  EXPECT_EQ(woken.load(), 3);
  for (HANDLE thread : threads) CloseHandle(thread);
  CloseHandle(event);
}

TEST(PlatformSync, SemaphoreCountsDownAndTimesOutWhenEmpty) {
  // Starts at 2 with a maximum of 3. Two waits bring it to 0 and the third times out; releasing 3
  // then just reaches the maximum, and the count reported is the one before the release.
  HANDLE semaphore = CreateSemaphoreW(nullptr, 2, 3, nullptr);
  ASSERT_NE(semaphore, nullptr);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, kMustNotEnd), WAIT_TIMEOUT);
  LONG previous = -1;
  EXPECT_TRUE(ReleaseSemaphore(semaphore, 3, &previous));
  EXPECT_EQ(previous, 0);
  CloseHandle(semaphore);
}

TEST(PlatformSync, ReleaseBeyondTheMaximumFailsAndChangesNothing) {
  HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 2, nullptr);
  ASSERT_NE(semaphore, nullptr);
  LONG previous = -1;
  // 1 + 2 = 3 exceeds the maximum of 2, so the whole release is refused instead of being cut down
  // to fit. Releasing 1 reaches 2, after which even one more is refused.
  EXPECT_FALSE(ReleaseSemaphore(semaphore, 2, &previous));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_TOO_MANY_POSTS));
  EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
  EXPECT_EQ(previous, 1);  // the failed release added nothing
  EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr));
  CloseHandle(semaphore);
}

TEST(PlatformSync, SemaphoreCreationChecksItsCounts) {
  // Each pair is the initial count and the maximum: a negative start, a start above the maximum,
  // and a maximum of zero.
  const LONG cases[][2] = {{-1, 1}, {2, 1}, {0, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(CreateSemaphoreW(nullptr, c[0], c[1], nullptr), nullptr) << c[0] << "/" << c[1];
}

struct SemaphoreTaker {
  HANDLE semaphore;
  std::atomic<int>* taken;
};
// Takes at most one count and exits, so the number of threads that end matches the number of
// counts used.
DWORD WINAPI TakeOnce(LPVOID p) {
  auto* taker = static_cast<SemaphoreTaker*>(p);
  if (WaitForSingleObject(taker->semaphore, kMustEnd) == WAIT_OBJECT_0) ++*taker->taken;
  return 0;
}

TEST(PlatformSync, EachReleasedCountWakesOneWaiter) {
  HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 10, nullptr);
  std::atomic<int> taken{0};
  SemaphoreTaker taker{semaphore, &taken};
  HANDLE threads[4];
  for (HANDLE& thread : threads) thread = StartThread(TakeOnce, &taker);
  EXPECT_TRUE(ReleaseSemaphore(semaphore, 3, nullptr));
  // Three of the four finish, one at a time; the fourth keeps waiting.
  HANDLE running[4] = {threads[0], threads[1], threads[2], threads[3]};
  DWORD left = 4;
  for (int finished = 0; finished < 3; ++finished) {
    const DWORD result = WaitForMultipleObjects(left, running, FALSE, kMustEnd);
    ASSERT_LT(result, WAIT_OBJECT_0 + left);
    // Fills the finished thread's slot with the last handle still in use. Otherwise that handle,
    // which stays signalled, would satisfy the next wait again. If index 1 ends first, slot 1
    // receives threads[3] and left becomes 3; after three rounds the thread still waiting is in
    // running[0].
    running[result - WAIT_OBJECT_0] = running[--left];
  }
  EXPECT_EQ(WaitForSingleObject(running[0], kMustNotEnd), WAIT_TIMEOUT);
  EXPECT_EQ(taken.load(), 3);
  EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, nullptr));
  EXPECT_EQ(WaitForSingleObject(running[0], kMustEnd), WAIT_OBJECT_0);
  EXPECT_EQ(taken.load(), 4);
  LONG previous = -1;
  // A previous count of 0 shows that the four threads took exactly the 3 + 1 counts released.
  EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
  EXPECT_EQ(previous, 0);
  for (HANDLE thread : threads) CloseHandle(thread);
  CloseHandle(semaphore);
}

TEST(PlatformSync, WaitForAnyGivesTheFirstSignalledIndexAndTakesOnlyIt) {
  HANDLE objects[3] = {CreateEventW(nullptr, FALSE, FALSE, nullptr),
                       CreateSemaphoreW(nullptr, 1, 1, nullptr),
                       CreateEventW(nullptr, FALSE, TRUE, nullptr)};
  // Objects 1 and 2 are both signalled. The lowest index is reported and only that object is
  // changed, so the next call finds object 2 and the third finds nothing.
  EXPECT_EQ(WaitForMultipleObjects(3, objects, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, objects, FALSE, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(3, objects, FALSE, kMustNotEnd), WAIT_TIMEOUT);
  for (HANDLE object : objects) CloseHandle(object);
}

TEST(PlatformSync, WaitForAllTakesNothingUntilEveryObjectIsSignalled) {
  HANDLE objects[2] = {CreateSemaphoreW(nullptr, 1, 1, nullptr),
                       CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  // The semaphore could be taken at once, but the event is unset, so the wait for all fails as a
  // whole.
  EXPECT_EQ(WaitForMultipleObjects(2, objects, TRUE, kMustNotEnd), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(objects[0], 0), WAIT_OBJECT_0);  // the semaphore's count was left
  // Puts back the count that the check above has just taken.
  ReleaseSemaphore(objects[0], 1, nullptr);
  SetEvent(objects[1]);
  EXPECT_EQ(WaitForMultipleObjects(2, objects, TRUE, kMustEnd), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(2, objects, FALSE, 0), WAIT_TIMEOUT);  // both taken
  for (HANDLE object : objects) CloseHandle(object);
}

TEST(PlatformSync, AWaitEndsWhenAnotherThreadSignals) {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // The thread may set the event before this one waits; the event then stays set until the wait
  // takes it, so either order works.
  HANDLE thread = StartThread(SetEventThread, event);
  EXPECT_EQ(WaitForSingleObject(event, kMustEnd), WAIT_OBJECT_0);
  Join(thread);
  CloseHandle(event);
}

DWORD WINAPI BlockOnEvent(LPVOID event) {
  WaitForSingleObject(static_cast<HANDLE>(event), kMustEnd);
  return 42;
}

TEST(PlatformSync, ThreadHandleIsSignalledAtExitWithItsExitCode) {
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The thread cannot finish until release is set, which makes the STILL_ACTIVE check below
  // independent of timing.
  HANDLE thread = StartThread(BlockOnEvent, release);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, DWORD(STILL_ACTIVE));
  EXPECT_EQ(WaitForSingleObject(thread, kMustNotEnd), WAIT_TIMEOUT);
  SetEvent(release);
  EXPECT_EQ(WaitForSingleObject(thread, kMustEnd), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);  // stays signalled
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  CloseHandle(thread);
  CloseHandle(release);
}

// Waits before reading its priority, so that the test has time to change it from outside; the exit
// code carries the result back.
DWORD WINAPI OwnPriorityAfterEvent(LPVOID event) {
  WaitForSingleObject(static_cast<HANDLE>(event), kMustEnd);
  return static_cast<DWORD>(GetThreadPriority(GetCurrentThread()));
}

TEST(PlatformSync, ThreadPriorityIsAcceptedAndReported) {
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = StartThread(OwnPriorityAfterEvent, release);
  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_ABOVE_NORMAL));
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_ABOVE_NORMAL);
  SetEvent(release);
  EXPECT_EQ(WaitForSingleObject(thread, kMustEnd), WAIT_OBJECT_0);
  DWORD own = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &own));
  EXPECT_EQ(own,
            DWORD(THREAD_PRIORITY_ABOVE_NORMAL));  // the thread sees the priority set from outside
  CloseHandle(thread);
  CloseHandle(release);
}

TEST(PlatformSync, InterlockedOperationsGiveTheSdkResults) {
  // Increment and decrement return the new value, while the exchange calls return the old one. The
  // value goes 5, 6, 5, 9, 12.
  LONG value = 5;
  EXPECT_EQ(InterlockedIncrement(&value), 6);
  EXPECT_EQ(InterlockedDecrement(&value), 5);
  EXPECT_EQ(InterlockedExchange(&value, 9), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&value, 3), 9);
  EXPECT_EQ(value, 12);
  // The last argument is the one compared: 7 differs from 12, so nothing is stored. In the next
  // call 12 matches and 1 is stored. Both return 12, so only the final check of value tells them
  // apart.
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 7), 12);  // no match, no change
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 12), 12);
  EXPECT_EQ(value, 1);
}

TEST(PlatformSync, NullHandlesAreRefused) {
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
  EXPECT_FALSE(SetEvent(nullptr));
  EXPECT_FALSE(ReleaseSemaphore(nullptr, 1, nullptr));
  EXPECT_FALSE(CloseHandle(nullptr));
}

}  // namespace
