#pragma once
// The sign editor's built-in catalogue: eight groups numbered by the first
// digit of a sign's number, entries indexed from 1. An entry names the
// model file stem ("_kvo_data/" + name + ".ive") and the plate height by
// which signs stacked on one post are spaced. Groups 6 and 7 are empty.
#include <string>

namespace signedit {

struct CatalogueEntry {
  const char* name = "";
  float scale = 0.0f;
};

constexpr int kCatalogueGroups = 8;
constexpr int kCatalogueGroupCapacity = 17;

// The entry of group 1..8 and index 1..; null when there is none.
const CatalogueEntry* znCatalogueEntry(int group, int index);
// Number of filled entries of a group (0 outside 1..8).
int znCatalogueCount(int group);
// Total of filled entries: 48.
int znCatalogueSize();

}  // namespace signedit
