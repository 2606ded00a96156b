// Device paths at the file boundary. The runtime keeps the handheld's own
// paths ("\Program Files\Vantorix\Skarnwold Pik\data.bar", "\temp\...");
// this layer maps them onto host files when a file is opened:
//
// - the install folder (kDeviceInstallFolder, any letter case) to a settable
//   host folder, by default the built demo data folder;
// - when a user data folder is set, files under the install folder are
//   written there, and read from there when they exist there (so record
//   stores live in the user's data folder while the game's data stays
//   read-only); without one, everything maps to the install folder;
// - "\temp\<name>" to the private temporary folder (platform/tempdir.h).
//
// Both '\' and '/' separate the parts of a device path. A part that is
// empty, "." or "..", or that holds a control character (0x00-0x1F, 0x7F)
// or a unit above 0xFF, is refused before anything reaches the file
// system, as is any path outside these folders. Units 0x80-0xFF become
// UTF-8 in the host name.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

namespace plat {

// The device's install folder (no trailing separator).
inline constexpr char16_t kDeviceInstallFolder[] = u"\\Program Files\\Vantorix\\Skarnwold Pik";

// The host folder behind the install folder. An empty text restores the
// default: the folder named at build time by PLAT_DEMO_DATA_FOLDER, else
// "data" beside the running program (where the build puts the demo data).
void setInstallFolder(const std::string& hostFolder);
std::string installFolder();

// The host folder that receives what is written under the install folder;
// empty (the default) for none.
void setUserDataFolder(const std::string& hostFolder);
std::string userDataFolder();

enum class PathAccess { Read, Write };

// Maps a device path to the host path to open for the given access. False,
// with *hostPath untouched, for a refused path (see above) or a null
// argument. The UTF-8 form refuses text that is not valid UTF-8.
bool mapDevicePath(std::u16string_view devicePath, PathAccess access, std::string* hostPath);
bool mapDevicePath(const char16_t* devicePath, PathAccess access, std::string* hostPath);
bool mapDevicePathUtf8(std::string_view devicePath, PathAccess access, std::string* hostPath);

// fopen of a device path: mapped for reading when mode starts with 'r'
// and has no '+', else for writing. Null when the path is refused, when
// fopen fails, or when the path names a folder (which fopen would open
// for reading on this system but not on the device).
FILE* openDeviceFile(std::u16string_view devicePath, const char* mode);

// The next byte of a file (0-255), or EOF, without taking stdio's lock:
// for a FILE that only one stream object, used by one thread, reads. The
// single-byte readers of the streams call it once per byte.
inline int readFileByte(FILE* file) { return getc_unlocked(file); }

}  // namespace plat
