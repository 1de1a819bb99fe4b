#pragma once
// The manipulator library's own scene-parameter object: the trackball fills
// it on construction and reads its help-off flag; one per process.
class Kvo1ParmClass;

namespace kvo01man {
Kvo1ParmClass& libraryParm();
}  // namespace kvo01man
