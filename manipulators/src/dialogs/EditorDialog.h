#pragma once
// The editors' one way of running an outside dialog program: started from
// the working folder and waited for, its answer file (when it has one)
// removed first so that an earlier answer never stands in for this one's.
// A program that is missing or does not start is named in message 1 and
// the answer is false; the editor then goes on as after a cancel.
#include <string>
#include <vector>

#include <kvo/process.h>

namespace kvo01man {

// run, when given, receives how the program ended (a crash or a failure
// code may have left half an answer).
bool runEditorDialog(const std::string& program, const std::vector<std::string>& args = {},
                     const std::string& answerFile = {}, kvo::DialogRun* run = nullptr);

}  // namespace kvo01man
