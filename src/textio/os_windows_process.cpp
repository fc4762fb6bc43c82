// Operating-system calls on Windows for the process: the standard handles at
// start-up, the exit, the floating-point controls, the console events and
// the call trace.
#include "textio/os.h"
#include "textio/os_common.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cfloat>
#include <cstdint>
#include <string>

namespace quindrelax {

// ---------------------------------------------------------------------------
// Process

void os_open_standard_streams() {
  // Descriptors 0 to 2 stand for the standard handles, and files have
  // descriptors of their own, but a standard handle that is not a valid
  // handle could still come back as the handle of a file opened later.
  // Such a handle is replaced by NUL, opened so that using it fails as
  // before: standard input for writing only, output and error for reading.
  static constexpr DWORD kinds[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (DWORD kind : kinds) {
    HANDLE h = ::GetStdHandle(kind);
    if (h != nullptr && h != INVALID_HANDLE_VALUE) {
      ::SetLastError(NO_ERROR);
      if (::GetFileType(h) != FILE_TYPE_UNKNOWN || ::GetLastError() != ERROR_INVALID_HANDLE) {
        continue;
      }
    }
    const DWORD access = kind == STD_INPUT_HANDLE ? GENERIC_WRITE : GENERIC_READ;
    HANDLE null_device = ::CreateFileA("NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (null_device == INVALID_HANDLE_VALUE || !::SetStdHandle(kind, null_device)) {
      ::ExitProcess(30);
    }
  }
  // The answers redirected from a file, or the console log or the reports
  // into one: no fragment file may be written over them (a report written
  // into a fragment file would overwrite its lines).
  os_note_standard_stream(OS_STANDARD_INPUT);
  os_note_standard_stream(OS_STANDARD_OUTPUT);
  os_note_standard_stream(OS_STANDARD_ERROR);
}

void os_note_standard_stream(int stream) {
  HANDLE h = ::GetStdHandle(stream == OS_STANDARD_INPUT    ? STD_INPUT_HANDLE
                            : stream == OS_STANDARD_OUTPUT ? STD_OUTPUT_HANDLE
                                                           : STD_ERROR_HANDLE);
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileType(h) == FILE_TYPE_DISK && ::GetFileInformationByHandle(h, &info)) {
    os_note_standard_file(
        {info.dwVolumeSerialNumber,
         (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow});
  }
}

void os_exit(int status) {
  ::ExitProcess(static_cast<UINT>(status));
}

void os_set_platform_floating_point() {
  unsigned int control = 0;
  // Every exception masked, round to nearest, subnormals kept (x87 and SSE).
  _controlfp_s(&control, _MCW_EM, _MCW_EM);
  _controlfp_s(&control, _RC_NEAR, _MCW_RC);
  _controlfp_s(&control, _DN_SAVE, _MCW_DN);
}

namespace {

void (*console_event_handler)(int kind) = nullptr;

// Called by the system on a thread it creates for the event. The three
// events of the program never return here: the handler ends the process.
BOOL WINAPI on_control_event(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    if (console_event_handler != nullptr) console_event_handler(static_cast<int>(event));
    return TRUE;
  }
  return FALSE;  // log-off and shut-down keep the system's default
}

}  // namespace

void os_ignore_file_size_limit() {}  // Windows has no file-size limit that signals

bool os_is_terminal(int stream) {
  const DWORD which[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  if (stream < 0 || stream > 2) return false;
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(which[stream]), &mode) != 0;
}

bool os_start_console_events(void (*handler)(int kind)) {
  // CTRL_C_EVENT, CTRL_BREAK_EVENT and CTRL_CLOSE_EVENT are 0, 1 and 2, the
  // kinds of the handler. Writing to a closed pipe fails with an error on
  // Windows; nothing has to be switched off for that.
  // The system starts the handler's thread when an event comes; nothing is
  // made here that could fail for want of memory, and a process without a
  // console (its result then) has no events to miss.
  console_event_handler = handler;
  ::SetConsoleCtrlHandler(on_control_event, TRUE);
  return true;
}

int os_console_event_status(int kind) {
  switch (kind) {
    case 0:
      return static_cast<int>(0xC000013AU);  // STATUS_CONTROL_C_EXIT
    case 1:
      return 1;
    default:
      return 2;
  }
}

// ---------------------------------------------------------------------------
// Call trace: the return addresses of the thread's stack, each named by its
// image and, when the image exports it, by the nearest exported routine at
// or below the address (the program is linked with all its routines exported).

namespace {

std::string hex(uintptr_t value) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), digits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return "0x" + text;
}

// The exported routine of the image at `base` nearest at or below `rva`,
// and the distance to it; empty when the image exports nothing below it.
std::string nearest_export(const unsigned char* base, DWORD rva, DWORD& offset) {
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return {};
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE) return {};
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (dir.VirtualAddress == 0 || dir.Size == 0) return {};
  auto exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  auto functions = reinterpret_cast<const DWORD*>(base + exports->AddressOfFunctions);
  auto names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  auto ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
  const char* best = nullptr;
  DWORD best_rva = 0;
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    DWORD f = functions[ordinals[i]];
    if (f <= rva && (best == nullptr || f > best_rva)) {
      best = reinterpret_cast<const char*>(base + names[i]);
      best_rva = f;
    }
  }
  if (best == nullptr) return {};
  offset = rva - best_rva;
  return best;
}

HMODULE image_of(void* address) {
  HMODULE module = nullptr;
  if (address == nullptr || !::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                                      GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                                  static_cast<LPCSTR>(address), &module)) {
    return nullptr;
  }
  return module;
}

std::string frame_line(void* address, HMODULE module) {
  auto pc = reinterpret_cast<uintptr_t>(address);
  char image[MAX_PATH + 1];
  DWORD length = ::GetModuleFileNameA(module, image, MAX_PATH);
  std::string line(image, length);
  auto base = reinterpret_cast<const unsigned char*>(module);
  // The return address lies just after the call; look up the call itself.
  DWORD rva = static_cast<DWORD>(pc - reinterpret_cast<uintptr_t>(base) - 1);
  DWORD offset = 0;
  std::string routine = nearest_export(base, rva, offset);
  if (!routine.empty()) line += "(" + os_readable_name(routine) + "+" + hex(offset + 1) + ")";
  line += " [" + hex(pc) + "]";
  return line;
}

}  // namespace

void os_prepare_call_trace() {
  void* frames[4];
  ::RtlCaptureStackBackTrace(0, 4, frames, nullptr);
}

std::string os_call_trace() {
  void* frames[64];
  // Skip this function and the report builder; start at the raiser.
  USHORT count = ::RtlCaptureStackBackTrace(2, 64, frames, nullptr);
  std::string trace;
  for (USHORT i = 0; i < count; ++i) {
    // The walk ends at the thread's first routine; what may follow it is
    // not code of any image.
    HMODULE module = image_of(frames[i]);
    if (module == nullptr) break;
    trace += "  #" + std::to_string(i) + " " + frame_line(frames[i], module) + "\n";
  }
  return trace;
}

}  // namespace quindrelax
