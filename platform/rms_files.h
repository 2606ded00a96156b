// Whole-file replacement for the record stores: a file behind a device path
// gets new content so that, whatever happens on the way (a failed or short
// write, a full disk, the process killed), the file holds either all of its
// old bytes or all of the new ones, never a mixture or nothing.
//
// The new bytes go to a fresh temporary file in the same host folder
// ("<file>.tmp-XXXXXX"), which is written, synced to disk and closed, and
// then renamed over the old file; the rename is the moment the new content
// takes effect. A failure before it removes the temporary file and leaves
// the old one untouched. A process killed before it leaves the old file and
// at most one stray temporary file, which nothing reads.
#pragma once
#include <cstddef>
#include <string_view>

namespace plat {

// Replaces the file behind devicePath (mapped for writing as openDeviceFile
// maps it, so the same names are refused) with size bytes of data (data may
// be null when size is 0). True once the new content is in place; false,
// with the old file unchanged, when the path is refused or any step fails.
bool replaceDeviceFile(std::u16string_view devicePath, const void* data, size_t size);

// --- Test hooks: a fault at a chosen step of a replacement ---
enum class ReplaceStep {
  Create,  // making the temporary file
  Write,   // writing the bytes (a fault here comes after half of them)
  Sync,    // syncing the temporary file
  Close,   // closing it
  Rename,  // renaming it over the old file
};
enum class ReplaceFault {
  None,     // the step runs
  Fail,     // the step fails; the replacement cleans up and gives false
  Abandon,  // the replacement stops dead at the step, as if the process had
            // been killed there: nothing is cleaned up, false is returned
};
// Asked before each step of every replacement; null removes the hook.
using ReplaceFaultHook = ReplaceFault (*)(ReplaceStep step, void* context);
void setReplaceFaultHook(ReplaceFaultHook hook, void* context);

}  // namespace plat
