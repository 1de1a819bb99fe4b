/*
 * Turns the outcome of checkFileTag into a refusal with its message box, or an empty refusal when
 * the tag is the wanted one.
 */
#include <scene/FileCodec.h>

#include <scene/TaggedFile.h>

namespace kvo1make {

Refusal tagRefusal(std::string_view bytes, std::int32_t want) {
  switch (checkFileTag(bytes, want)) {
    case FileTag::Short: return {5, ""};
    case FileTag::NotFamily: return {7, ""};
    case FileTag::OtherKind: return {112, ""};
    case FileTag::Ok: break;
  }
  return {};
}

}  // namespace kvo1make
