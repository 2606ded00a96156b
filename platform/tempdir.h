// The private folder behind the device's "\temp": made with mkdtemp on first
// use and removed, with everything in it, when the process exits.
#pragma once
#include <string>

namespace plat {

// Host path of the private temporary folder (no trailing slash), created on
// first use under $TMPDIR (or /tmp). Empty when it cannot be created (the
// failure is logged); the next call tries again.
std::string tempFolder();

// Maps a device path "\temp\<name>" (the folder name in any case, '/' also
// accepted as separator) to "<tempFolder()>/<name>". False, with *hostPath
// untouched, when the path is not under \temp, when the folder cannot be
// made, or when the name is empty, ".", "..", or holds a separator, a
// control character or a character above 0xFF.
bool mapTempPath(const char* devicePath, std::string* hostPath);
bool mapTempPath(const char16_t* devicePath, std::string* hostPath);

// The host path that a file service opens for `path`: a \temp path mapped as
// above; any other path as given (UTF-16 converted to UTF-8). False for a
// refused \temp name or a null path.
bool resolveMediaPath(const char* path, std::string* hostPath);
bool resolveMediaPath(const char16_t* path, std::string* hostPath);

}  // namespace plat
