// Interruptions while a folder is written: each signal noted instead of
// ending the process, then the process ended by it once the catching ends;
// a signal ignored before stays ignored, an earlier handler comes back.
// Each case runs in a forked child, which the signal may end.
#include "mbe/write/interruptions.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <csignal>
#include <iterator>
#include <string>

#include "support/child.h"

using namespace quindrelax;

namespace {

volatile std::sig_atomic_t own_handler_ran = 0;
extern "C" void own_handler(int) {
  own_handler_ran = 1;
}

// Every caught signal is noted, and ends the process once the catching
// ends, as the signal would have ended it at once.
TEST(Interruptions, ASignalNotedThenTheProcessEndedByIt) {
  const int signals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1,      SIGUSR2,
                         SIGALRM, SIGPIPE, SIGXCPU, SIGPWR,  SIGRTMIN + 3, SIGRTMAX};
  for (const int s : signals) {
    const ChildEnd end = run_in_child([s] {
      catch_interruptions();
      if (interruption() != 0) return 10;
      std::raise(s);
      if (interruption() != s) return 11;
      end_interruptions();
      return 12;  // not reached: the signal ends the process
    });
    EXPECT_EQ(end.status, -s) << interruption_name(s);
  }
}

// An earlier handler of the program's own does not keep the process alive:
// it was asked to end.
TEST(Interruptions, AnEarlierHandlerDoesNotKeepTheProcessAlive) {
  const ChildEnd end = run_in_child([] {
    std::signal(SIGTERM, own_handler);
    catch_interruptions();
    std::raise(SIGTERM);
    if (own_handler_ran) return 10;
    end_interruptions();
    return 11;
  });
  EXPECT_EQ(end.status, -SIGTERM);
}

// Without a signal, the earlier actions come back: a handler runs again, a
// default action is the default again.
TEST(Interruptions, NoSignalAndTheEarlierActionsBack) {
  const ChildEnd end = run_in_child([] {
    std::signal(SIGUSR2, own_handler);
    catch_interruptions();
    if (end_interruptions() != 0) return 10;
    std::raise(SIGUSR2);
    if (!own_handler_ran) return 11;
    if (std::signal(SIGINT, SIG_DFL) != SIG_DFL) return 12;
    return 7;
  });
  EXPECT_EQ(end.status, 7);
}

// A signal ignored when the catching began (nohup, a background job) stays
// ignored: it is not noted, and the process goes on.
TEST(Interruptions, AnIgnoredSignalStaysIgnored) {
  const ChildEnd end = run_in_child([] {
    std::signal(SIGHUP, SIG_IGN);
    catch_interruptions();
    std::raise(SIGHUP);
    if (interruption() != 0) return 10;
    if (end_interruptions() != 0) return 11;
    std::raise(SIGHUP);
    return 7;
  });
  EXPECT_EQ(end.status, 7);
}

// Should the process outlive the signal raised again (here it is blocked),
// the status to end with is 128 + the signal.
TEST(Interruptions, TheStatusWhenTheProcessOutlivesTheSignal) {
  const ChildEnd end = run_in_child([] {
    catch_interruptions();
    std::raise(SIGUSR1);
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    sigprocmask(SIG_BLOCK, &block, nullptr);
    return end_interruptions();
  });
  EXPECT_EQ(end.status, 128 + SIGUSR1);
}

// The faults of the process itself are not caught: their actions stay
// what they were (the default, or a sanitizer's), and nothing is noted of a
// signal never sent.
TEST(Interruptions, FaultsAreNotCaught) {
  const ChildEnd end = run_in_child([] {
    const int faults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
    struct sigaction before[std::size(faults)];
    for (std::size_t i = 0; i < std::size(faults); ++i) sigaction(faults[i], nullptr, &before[i]);
    catch_interruptions();
    for (std::size_t i = 0; i < std::size(faults); ++i) {
      struct sigaction now;
      sigaction(faults[i], nullptr, &now);
      if (now.sa_handler != before[i].sa_handler) return 10;
    }
    if (end_interruptions() != 0) return 11;
    return 7;
  });
  EXPECT_EQ(end.status, 7);
  EXPECT_EQ(end_interruptions(), 0);  // never begun here
}

TEST(Interruptions, Names) {
  const std::pair<int, std::string> cases[] = {
      {SIGINT, "SIGINT"},           {SIGTERM, "SIGTERM"},
      {SIGHUP, "SIGHUP"},           {SIGXCPU, "SIGXCPU"},
      {SIGPIPE, "SIGPIPE"},         {SIGRTMIN, "SIGRTMIN"},
      {SIGRTMIN + 3, "SIGRTMIN+3"}, {SIGSEGV, "signal " + std::to_string(SIGSEGV)},
  };
  for (const auto& [signal, name] : cases) EXPECT_EQ(interruption_name(signal), name);
}

}  // namespace
