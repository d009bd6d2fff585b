// The signals that end the program (SIGINT, SIGTERM, SIGHUP), held back
// for a few steps that a handler must see whole or not at all: a child
// started and its pid written down, a scratch file created and written down
// for removal. One that arrives meanwhile is delivered when the hold ends.
#pragma once

#include <pthread.h>
#include <signal.h>

namespace torva {

class EndingSignalsHeld {
 public:
  EndingSignalsHeld() noexcept {
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &ending, &before_);
  }
  ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

}  // namespace torva
