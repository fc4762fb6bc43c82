// The parts of the operating-system layer that are the same on POSIX and on
// Windows: the error-stream write, the floating-point start-up settings that
// both share, the standard streams that are files, and the demangling of the
// call trace's routine names.
#include "textio/os_common.h"

#include <cfenv>
#include <cstdlib>
#include <cxxabi.h>
#include <iterator>

#include "textio/os.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace quindrelax {

void os_write_error_stream(const std::string& text) {
  os_write_all(OS_STANDARD_ERROR, text.data(), text.size());
}

void os_set_floating_point() {
  os_set_platform_floating_point();
  std::feclearexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__) || defined(__i386__)
  // Flush-to-zero (bit 15) and denormals-are-zero (bit 6) off, exceptions masked.
  unsigned csr = _mm_getcsr();
  csr &= ~((1u << 15) | (1u << 6));
  csr |= 0x1F80u;
  _mm_setcsr(csr);
#endif
}

namespace {

FileIdentity standard_files[3];
std::size_t standard_file_count = 0;

}  // namespace

void os_note_standard_file(const FileIdentity& identity) {
  if (standard_file_count < std::size(standard_files)) {
    standard_files[standard_file_count++] = identity;
  }
}

std::span<const FileIdentity> os_standard_files() {
  return {standard_files, standard_file_count};
}

std::string os_readable_name(const std::string& mangled) {
  int status = 0;
  char* text = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
  std::string out = status == 0 && text != nullptr ? std::string(text) : mangled;
  std::free(text);
  return out;
}

}  // namespace quindrelax
