#pragma once
// The files of the exam grounds' voice prompts, relative to the
// installation: test prompts 0..10, exam-ground prompts 0..38, truck
// prompts 0..18; empty outside those.
#include <string>

std::string examTtsPromptFile(int n);
std::string examPkrPromptFile(int n);
std::string examKmzPromptFile(int n);
