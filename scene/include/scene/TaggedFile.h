#pragma once
// The head of the scene's tagged files: a little-endian int32 tag, whose
// decimal text starts "35160" for every file of the scene and names which
// file it is; the record files go on with the last index of their records
// (int32, -1 for none) and the records. The one check of that head, and
// the one place of the tag values.
//
// One policy for every reader of a scene file, the simulator's and the
// editors' alike: a file cut short (fewer whole records than its head
// announces, or a later part missing) gives the whole records before the
// cut, and its message is shown (5 unless the file's reader names another
// or drops a short tail silently); the cut tail is dropped, and the reader
// goes on as with a file of those records, except in the drive: there the
// builder of a scene group reports its group not built (the group's loader
// then returns it empty), and a reader whose records feed the road build
// ends the run (docs/architecture.md names them). Refused whole,
// with nothing taken: a foreign tag, a count beyond the reader's tables (a
// count the bytes do not hold is the cut), and per-segment lists laid out
// for another network. An editor writes over a file it refused or read
// only in part only after the author's yes.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kvo1make {

// The tag of the record files (".tas", ".rac", ".bbi", ".fnr", the
// street network, the attachment sets).
constexpr std::int32_t kSceneFileTag = 3516034;
// The sign file (".kvo4").
constexpr std::int32_t kSignFileTag = 3516035;
// The street-name file (".kvo5"); also the older tag of the free objects.
constexpr std::int32_t kStreetNameFileTag = 3516036;
constexpr std::int32_t kObjectOlderFileTag = 3516036;
// The buildings (".kvo2") and the free objects (".kvo6").
constexpr std::int32_t kBuildingFileTag = 3516037;
constexpr std::int32_t kObjectFileTag = 3516037;

// Whether tag is one of the scene's files: its decimal text starts "35160".
bool isSceneFileTag(std::int32_t tag);

enum class FileTag {
  Short,      // fewer than the tag's 4 bytes
  NotFamily,  // no tag of the scene's files
  OtherKind,  // a tag of another file of the scene
  Ok,
};
// What a tag read says for a file whose tag is want.
FileTag checkFileTag(std::int32_t tag, std::int32_t want);
// The same for the tag at the head of bytes.
FileTag checkFileTag(std::string_view bytes, std::int32_t want);

enum class RecordHead {
  NoTag,      // fewer than the tag's 4 bytes
  NotFamily,  // no tag of the scene's files
  OtherKind,  // a tag of another file of the scene
  NoIndex,    // no last index after the tag
  Short,      // fewer whole records of recordSize bytes than the index says
  Ok,
};
// The head of a record file whose tag is want: on Ok, count is the number
// of records the index announces (0 for a negative index), every one of
// them in bytes after the 8 head bytes; on Short, the number of whole
// records the bytes hold (the ones before the cut); otherwise 0.
RecordHead checkRecordHead(std::string_view bytes, std::int32_t want, std::size_t recordSize,
                           std::size_t& count);

}  // namespace kvo1make
