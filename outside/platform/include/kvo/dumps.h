#pragma once
// Debug dumps: text files that the builders keep for whoever debugs them.
// A dump is switched on by leaving its file (an empty one will do) in the
// working folder; the program then rewrites it whole and never creates it.
#include <string>

namespace kvo {

// The dump's file is there as a regular file. A device, FIFO or folder of
// that name switches nothing on and is never opened.
bool dumpRequested(const std::string& path);

enum class DumpWrite { Off, Written, Failed };
// Rewrites the dump whole when it is switched on (the old one stays when
// the write fails); Off when it is not.
DumpWrite writeDump(const std::string& path, const std::string& text);

}  // namespace kvo
