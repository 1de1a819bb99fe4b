#pragma once
// Path layer: Windows-style paths from code and data ("D:\dat_qvkvo\...",
// "C:\sys_pemo\calib5us.out", "Scene000.KVO1") become paths on this machine.
// Drive letters map to configurable roots, backslashes become slashes and
// every component is found case-insensitively, as Windows would.
#include <optional>
#include <string>

namespace kvo {

// The installation folder: $KVO_HOME, else the working folder at first use.
std::string installRoot();

// Root folder of a drive letter: $KVO_DRIVE_<L> (e.g. KVO_DRIVE_D), else
// "<installRoot>/drive_<l>".
std::string driveRoot(char letter);

// Forget cached roots (tests change the environment between cases).
void resetPathRoots();

// Maps a Windows or relative path to a native one. Existing components are
// matched case-insensitively; components that do not exist yet keep the
// spelling given, so the result can be used to create a file.
std::string nativePath(const std::string& path);

// Case-insensitive lookup of an already native (slash) path.
std::string findCaseInsensitive(const std::string& path);

// A name taken from file or dialog content, kept inside root: refuses
// absolute names, drive letters and ".." components. Answers the native path
// of root/name, or nothing when the name would leave the root.
std::optional<std::string> contentPath(const std::string& root, const std::string& name);

// True when name is relative and holds no ".." component.
bool isContainedName(const std::string& name);

}  // namespace kvo
