// The one logging function: formats into a 1 KB buffer (longer texts are
// cut safely) and prints the text followed by one newline to standard
// output, as printf with "%s\n" would (a text that ends in a newline is
// followed by an empty line). Built with
// LOG_TO_FILE, the first call reopens standard output on "log.txt" in the
// program folder (see setLogFolder).
#pragma once

#if defined(__GNUC__)
#define PLAT_PRINTF(a, b) __attribute__((format(printf, a, b)))
#else
#define PLAT_PRINTF(a, b)
#endif

void logPrintf(const char* fmt, ...) PLAT_PRINTF(1, 2);

namespace plat {
constexpr int kLogBufferSize = 1024;
// Folder that receives log.txt in the LOG_TO_FILE build (default: current).
void setLogFolder(const char* folder);
// Test hook: when set, every formatted text also goes to this sink, as
// formatted (without the newline that logPrintf adds).
using LogSink = void (*)(const char* line, void* ctx);
void setLogSink(LogSink sink, void* ctx);
}  // namespace plat
