/*
 * Ends the program from inside the signal handler: temporary files go first, then the progress
 * line, then the message.
 */
#include "tools/zmfrc/cli/interrupt.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "tools/zmfrc/cli/progress_bar.h"
#include "tools/zmfrc/media/safe_output.h"

namespace {

void Say(const char* text) {
  // Plain write, since the interrupted code may hold a stdio lock.
  const ssize_t ignored = write(2, text, std::strlen(text));
  (void)ignored;
}

extern "C" void OnInterrupt(int sig) {
  static std::atomic<bool> ending{false};
  if (ending.exchange(true)) return;  // another signal is already ending the program
  const char* target = AbandonTemporaryFiles();
  ClearProgressLine();
  Say("zmfrc: ");
  if (target != nullptr) {
    Say(std::strcmp(target, "-") == 0 ? "standard output" : target);
    Say(": ");
  }
  Say(target != nullptr ? "interrupted; not written\n" : "interrupted\n");
  // _Exit skips destructors and atexit handlers, which must not run in a signal handler; SIGINT
  // (2) gives status 130.
  std::_Exit(128 + sig);
}

void Catch(int sig) {
  // signal returns the previous handler, so a signal that was ignored at the start is set back to
  // ignored.
  if (std::signal(sig, OnInterrupt) == SIG_IGN) std::signal(sig, SIG_IGN);
}

}  // namespace

void HandleInterrupts() {
  static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set in a signal handler");
  Catch(SIGINT);
  Catch(SIGTERM);
#ifdef SIGHUP
  Catch(SIGHUP);
#endif
#ifdef SIGQUIT
  Catch(SIGQUIT);
#endif
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}
