/*
 * Holds the fixed table of sign models, each a name with a scale, and looks them up by group and
 * by place within the group, both counted from 1. Requests outside the table give a null pointer
 * or a count of zero.
 */
#include <manipulators/SignCatalogue.h>

namespace signedit {

namespace {

// The position in the array is the entry's index. The sign choice code tests these indexes by
// value, so inserting or reordering entries changes which sign a number means.
const CatalogueEntry kGroup1[] = {{"zn_1_111", 0.7f}, {"zn_1_112", 0.7f}, {"zn_1_21", 1.0f}};
const CatalogueEntry kGroup2[] = {{"zn_2_1", 0.8f},  {"zn_2_2", 0.8f}, {"zn_2_31", 0.7f},
                                  {"zn_2_32", 0.7f}, {"zn_2_33", 0.7f}, {"zn_2_4", 0.7f},
                                  {"zn_2_5", 0.8f},  {"zn_2_6", 0.8f}, {"zn_2_7", 0.8f}};
const CatalogueEntry kGroup3[] = {{"zn_3_1", 0.8f},   {"zn_3_28", 0.8f},  {"zn_3_31", 0.8f},
                                  {"zn_3_242", 0.8f}, {"zn_3_243", 0.8f}, {"zn_3_244", 0.8f},
                                  {"zn_3_245", 0.8f}, {"zn_3_252", 0.8f}, {"zn_3_253", 0.8f},
                                  {"zn_3_254", 0.8f}, {"zn_3_255", 0.8f}};
const CatalogueEntry kGroup4[] = {{"zn_4_11", 0.8f}, {"zn_4_12", 0.8f}, {"zn_4_13", 0.8f},
                                  {"zn_4_14", 0.8f}, {"zn_4_15", 0.8f}, {"zn_4_16", 0.8f},
                                  {"zn_4_21", 0.8f}, {"zn_4_22", 0.8f}, {"zn_4_23", 0.8f},
                                  {"zn_4_3", 0.8f},  {"zn_4_4", 0.8f},  {"zn_4_5", 0.8f},
                                  {"zn_4_6", 0.8f},  {"zn_4_7", 0.8f},  {"zn_4_81", 1.12f},
                                  {"zn_4_82", 1.12f}, {"zn_4_83", 1.12f}};
const CatalogueEntry kGroup5[] = {
    {"zn_5_191", 0.8f}, {"zn_5_5", 0.8f}, {"zn_5_6", 0.8f}, {"zn_5_83", 0.8f}, {"zn_5_84", 0.8f}};
const CatalogueEntry kGroup8[] = {{"zn_8_62", 0.8f}, {"zn_8_13_L", 0.8f}, {"zn_8_13_R", 0.8f}};

struct Group {
  const CatalogueEntry* entries;
  int count;
};

// Takes the count from the array itself, so it cannot drift from the entries.
template <int N>
constexpr Group group(const CatalogueEntry (&e)[N]) {
  return {e, N};
}

// Groups 6 and 7 are empty placeholders that keep group 8 at its own position.
const Group kGroups[kCatalogueGroups] = {group(kGroup1), group(kGroup2), group(kGroup3), group(kGroup4),
                                         group(kGroup5), {nullptr, 0},   {nullptr, 0},   group(kGroup8)};

}  // namespace

// Group 3, index 4 gives zn_3_242. The pointer leads into the static table, so the caller must not
// free it.
const CatalogueEntry* znCatalogueEntry(int g, int index) {
  if (g < 1 || g > kCatalogueGroups) return nullptr;
  const Group& grp = kGroups[g - 1];
  if (index < 1 || index > grp.count) return nullptr;
  return &grp.entries[index - 1];
}

int znCatalogueCount(int g) { return g < 1 || g > kCatalogueGroups ? 0 : kGroups[g - 1].count; }

// Sums 3 + 9 + 11 + 17 + 5 + 0 + 0 + 3, which is 48.
int znCatalogueSize() {
  int n = 0;
  for (int g = 1; g <= kCatalogueGroups; ++g) n += znCatalogueCount(g);
  return n;
}

}  // namespace signedit
