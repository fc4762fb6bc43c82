// Reserved device names on Windows: which names stand for a device, and the
// opens of those devices.
#include "textio/os_windows_devices.h"

#include <cctype>

namespace quindrelax {

namespace {

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

Device device_of_name(std::string_view name) {
  struct Reserved {
    std::string_view name;
    Device device;
  };
  static constexpr Reserved reserved[] = {
      {"CON", Device::console},          {"USER", Device::console},
      {"LINE", Device::console},         {"ERR", Device::error_stream},
      {"CONIN$", Device::console_input}, {"CONOUT$", Device::console_output},
      {"PRN", Device::system},           {"AUX", Device::system},
      {"NUL", Device::system},           {"COM1", Device::system},
      {"COM2", Device::system},          {"COM3", Device::system},
      {"COM4", Device::system},          {"LPT1", Device::system},
      {"LPT2", Device::system},          {"LPT3", Device::system},
      {"LPT4", Device::system},
  };
  for (const Reserved& r : reserved) {
    if (same_letters(name, r.name)) return r.device;
  }
  return Device::none;
}

// The device a prepared path names, when it is "\\.\" and a reserved name.
Device device_of_path(std::string_view path) {
  if (path.substr(0, DEVICE_PREFIX.size()) != DEVICE_PREFIX) return Device::none;
  return device_of_name(path.substr(DEVICE_PREFIX.size()));
}

// Opens a reserved device for reading or for writing; nullptr and the
// system's error code when it cannot be had.
HANDLE open_device(Device device, const std::string& path, bool for_writing) {
  const char* target = path.c_str();
  if (device == Device::console) target = for_writing ? "CONOUT$" : "CONIN$";
  if (device == Device::console_input) target = "CONIN$";
  if (device == Device::console_output) target = "CONOUT$";
  if (device == Device::error_stream) {
    HANDLE self = ::GetCurrentProcess();
    HANDLE copy = nullptr;
    HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE ||
        !::DuplicateHandle(self, err, self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
      if (::GetLastError() == ERROR_SUCCESS) ::SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    return copy;
  }
  DWORD access = for_writing ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  HANDLE h = ::CreateFileA(target, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE && !for_writing) {
    h = ::CreateFileA(target, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

}  // namespace quindrelax
