#pragma once
// The sign editor's road-arrow, crossing-line and speed-bump files of the
// working folder, parsed by their codecs before the signs builder touches
// the scene model. A parse answers false with the message that refuses the
// file: 7 for a tag of another family or kind or more records than the
// tables hold (the builder then ends). A file cut short answers true with
// its whole records and message 5 in fault (box 0 for a whole file), for
// the builder to show before it ends the signs build.
#include <string>
#include <vector>

#include <scene/IdnCodec.h>
#include <scene/LawnCodec.h>
#include <scene/RacCodec.h>
#include "model/SceneFiles.h"

namespace kvo1make {

bool parseRac(const std::string& bytes, std::vector<RacRecord>& out, FileFault& fault);
bool parseCmsObjects(const std::string& bytes, std::vector<CmsRecord>& out, FileFault& fault);
bool parseIdn(const std::string& bytes, std::vector<IdnRecord>& out, FileFault& fault);

// After a parse that answered true: true for a whole file; for one cut
// short shows its message, sets *done false and answers false, which ends
// the signs build.
bool goOnAfter(const FileFault& fault, bool* done);

}  // namespace kvo1make
