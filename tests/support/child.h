// Test support (POSIX): running code in a forked child and reading how it
// ended, and capturing what code writes to a descriptor.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>

// The bytes of a descriptor from its current offset to its end.
inline std::string read_rest(int fd) {
  std::string bytes;
  char chunk[4096];
  for (;;) {
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return bytes;
}

// The bytes of a temporary file from its start.
inline std::string read_from_start(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  return read_rest(fileno(file));
}

// How a forked child ended.
struct ChildEnd {
  int status;          // exit status, or minus the signal that ended the child
  std::string output;  // what it wrote to standard output
  std::string error;   // what it wrote to standard error
};

// Runs body in a forked child whose standard output and standard error go to
// temporary files. A body that returns an int ends the child with it; one
// that returns nothing is not meant to return, and the child exits with 250
// if it does; an exception out of body is 251. A child that hangs is ended
// by an alarm after 120 seconds, so the test fails instead of waiting.
template <class F>
ChildEnd run_in_child(F&& body) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(120);
    ::dup2(fileno(out), 1);
    ::dup2(fileno(err), 2);
    int code = 250;
    try {
      if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
        body();
      } else {
        code = body();
      }
    } catch (...) {
      code = 251;
    }
    ::_exit(code);
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  ChildEnd end;
  end.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -WTERMSIG(wstatus);
  end.output = read_from_start(out);
  end.error = read_from_start(err);
  std::fclose(out);
  std::fclose(err);
  return end;
}

// Runs f with descriptor fd (1 or 2) going to a temporary file; returns what
// f wrote there.
template <class F>
std::string written_to(int fd, F&& f) {
  std::fflush(nullptr);
  std::FILE* capture = std::tmpfile();
  int saved = ::dup(fd);
  ::dup2(fileno(capture), fd);
  f();
  ::dup2(saved, fd);
  ::close(saved);
  std::string bytes = read_from_start(capture);
  std::fclose(capture);
  return bytes;
}
