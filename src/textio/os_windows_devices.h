// Reserved device names on Windows, private to the Windows files of the
// operating-system layer. A name that is one of them, typed alone, stands for
// the device and is resolved into the device namespace, "\\.\NAME"; that path
// is the channel's name. CON, USER and LINE are the console (its input when
// read, its output when written), ERR is the standard error, CONIN$ and
// CONOUT$ the console's input and output, the others the devices of the
// same name.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <string_view>

namespace quindrelax {

enum class Device { none, console, error_stream, console_input, console_output, system };

inline constexpr std::string_view DEVICE_PREFIX = "\\\\.\\";

// The device a name typed alone stands for, in any case; none for others.
Device device_of_name(std::string_view name);
// The device a prepared path names, when it is "\\.\" and a reserved name.
Device device_of_path(std::string_view path);
// Opens a reserved device for reading or for writing; nullptr and the
// system's error code when it cannot be had.
HANDLE open_device(Device device, const std::string& path, bool for_writing);

}  // namespace quindrelax
