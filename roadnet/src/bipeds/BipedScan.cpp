// The scan of the pedestrian data folder: kinds, walks, poses and standing
// animations, and the protocol "_prtcalc.txt".
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include <roadnet/BipedAnimation.h>

namespace {

// Surveys the pedestrian data folder and turns folder names into numbers: walks and poses per
// kind, standing animations per pose. kvo_calc_ped fills arrays owned by the caller, and
// scanBipeds wraps it and copies the used part into a BipedScan. Kinds count from 1, while the
// poses of all kinds form one sequence from 0 that arrped_pf and arrped_pl cut into ranges. An
// unreadable drive file or folder brings message boxes and return code 1; too many kinds or poses
// go to fatal1.
const char* const kTitle = "Message from function kvo_calc_ped()";

std::string format(const char* fmt, int a, int b) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

// Two characters of name from pos read as atoi would (0 when absent).
int number2(const std::string& name, size_t pos) {
  // substr throws for a position beyond the end, so short names are answered before it. "WF07"
  // read from 2 gives 7.
  if (pos >= name.size()) return 0;
  return std::atoi(name.substr(pos, 2).c_str());
}

// Lets the tests for 'W', 'P' and 'S' work whatever case the folders are written in.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Plain sub-folders of dir whose names do not begin with '.', upper-cased;
// false when dir cannot be listed. On this platform a hidden folder is
// one whose name begins with '.'.
bool plainFolders(const std::string& dir, std::vector<std::string>& names) {
  names.clear();
  if (!kvo::isDirectory(dir)) return false;
  for (const std::string& n : kvo::listDirectory(dir, "*", kvo::ListKind::Dirs))
    if (!n.empty() && n[0] != '.') names.push_back(upper(n));
  return true;
}

// The two boxes of a listing that cannot be started.
void listingFailed(const std::string& shown) {
  // Expects shown without a backslash at its end; the call for the data folder cuts it off first.
  const std::string pattern = shown + "\\*.*";
  TukSysClass::tukBox1(("Cannot open directory\n\"" + pattern + "\"").c_str(), kTitle);
  TukSysClass::tukBox1(("Error: v_opdir() failed on <" + shown + ">").c_str(), kTitle);
}

// The data folder as the program names it (Windows form).
std::string dataFolder(char drive) {
  Kvo2ParmClass parm;
  const bool vista = parm.vista();
  // The drive letter matters only below version 3.0 and when vista() is false; in the other cases
  // the drive is fixed.
  if (parm.getBaseVer() < 3.0f) {
    if (vista) return "C:\\sys_pemo\\kvo_dat02\\";
    return std::string(1, drive) + ":\\kvo_dat02\\";
  }
  std::string dir = vista ? "C:" : "D:";
  dir += parm.isZima() ? "\\dat_qvkvo\\kvz_dat02\\" : "\\dat_qvkvo\\kvo_dat02\\";
  return dir;
}

}  // namespace

// Returns 0 on success. The arrays must hold max_ped and max_pos entries; they are cleared first,
// and slot 0 of the per-kind arrays stays 0. l_pos receives the index of the last pose, not the
// number of poses.
int kvo_calc_ped(bool protocol, short max_ped, short max_pos, short* l_ped, short* l_pos, short* arrped_nw,
                 short* arrped_pf, short* arrped_pl, short* arr_pos) {
  for (int i = 0; i < max_ped; ++i) arrped_nw[i] = arrped_pf[i] = arrped_pl[i] = 0;
  for (int i = 0; i < max_pos; ++i) arr_pos[i] = 0;
  *l_ped = 0;
  *l_pos = 0;

  // Only the first character (the drive letter) is read; a FIFO or a device
  // in the file's place cannot be opened for reading.
  std::string head;
  if (!kvo::readFileHead(kvo::nativePath("_p_dat02.txt"), head, 1)) {
    TukSysClass::tukBox1("Cannot open for reading file <_p_dat02.txt>", "Error in kvo_calc_ped()");
    return 1;
  }
  // The cast keeps a first byte of 255 from looking like EOF, which is negative.
  const int drive = head.empty() ? EOF : static_cast<unsigned char>(head[0]);
  if (drive == EOF) {
    TukSysClass::tukBox1("Cannot read from file <_p_dat02.txt>", "Error in kvo_calc_ped()");
    return 1;
  }

  const std::string shown = dataFolder(static_cast<char>(drive));  // ends with '\'
  const std::string folder = kvo::nativePath(shown);
  std::vector<std::string> names;
  if (!plainFolders(folder, names)) {
    listingFailed(shown.substr(0, shown.size() - 1));
    return 1;
  }
  // Only the number of folders counts, and the names are then built from 1 up, so numbering must
  // have no gaps: with just "-_00001" and "-_00003", kind 2 cannot be listed and the scan fails.
  const int kinds = static_cast<int>(names.size());
  // One more than the kinds, because slot 0 is not used: 100 entries hold 99 kinds.
  if (kinds + 1 > max_ped) TukSysClass::fatal1(format("Error: kol_ped=%d is too large (max_ped=%d)", kinds, max_ped).c_str(), kTitle);

  int last = -1;
  for (int j = 1; j <= kinds; ++j) {
    char kindName[16];
    std::snprintf(kindName, sizeof kindName, "-_%05d", j);
    const std::string kindShown = shown + kindName;
    if (!plainFolders(kvo::nativePath(kindShown), names)) {
      listingFailed(kindShown);
      return 1;
    }
    int m = 0;
    for (const std::string& n : names) {
      if (n[0] == 'W') {
        const int w = number2(n, 2);
        if (w > arrped_nw[j]) arrped_nw[j] = static_cast<short>(w);
      } else if (n[0] == 'P') {
        // This is the first pose of a name such as "P01_P02_F", the lower one of the pair.
        const int p = number2(n, 1);
        if (p > m) m = p;
      }
    }
    // Ranges follow each other without gaps: if kind 1 has 3 poses it takes 0 to 2, and kind 2
    // starts at 3.
    arrped_pf[j] = static_cast<short>(last + 1);
    // The highest pose appears only as the second of a pair, hence m + 2: "P01_P02_F" gives m = 1
    // and 3 poses. With m at 0 the kind counts as one pose.
    const int poses = m > 0 ? m + 2 : 1;
    for (int k = 0; k < poses; ++k) {
      int s = 0;
      // Finds the highest standing animation of pose k: "S02_P01_F" raises s to 2 when k is 1. A
      // pose without such a folder gets 0.
      for (const std::string& n : names)
        if (n[0] == 'S' && n.size() > 4 && n[4] == 'P' && number2(n, 5) == k && number2(n, 1) > s) s = number2(n, 1);
      // last is the index of the latest pose, -1 before the first, so the next slot is checked
      // before it is written.
      if (last + 1 >= max_pos) TukSysClass::fatal1(format("Error: kol_pos=%d is too large (max_pos=%d)", last, max_pos).c_str(), kTitle);
      ++last;
      arr_pos[last] = static_cast<short>(s);
    }
    arrped_pl[j] = static_cast<short>(last);
  }
  *l_ped = static_cast<short>(kinds);
  *l_pos = static_cast<short>(last);

  if (protocol) {
    std::string text = "\n\nTOTAL l_ped=" + std::to_string(kinds) + " l_pos=" + std::to_string(last) + "\n";
    text += "\nArrays by i_ped:\n";
    char line[160];
    for (int j = 1; j <= kinds; ++j) {
      std::snprintf(line, sizeof line, "%3d) arrped_nw[%3d]=%3d  arrped_pf[%3d]=%3d  arrped_pl[%3d]=%3d\n", j, j,
                    arrped_nw[j], j, arrped_pf[j], j, arrped_pl[j]);
      text += line;
    }
    text += "\nArray by i_pos:\n";
    for (int p = 0; p <= last; ++p) {
      std::snprintf(line, sizeof line, "%3d) arr_pos[%3d]=%3d\n", p, p, arr_pos[p]);
      text += line;
    }
    kvo::writeFileAtomic(kvo::nativePath("_prtcalc.txt"), text);
  }
  return 0;
}

namespace zelvutils {

bool scanBipeds(BipedScan& scan) {
  const short maxPed = 100, maxPos = 1000;
  std::vector<short> nw(maxPed), pf(maxPed), pl(maxPed), pos(maxPos);
  short kinds = 0, last = 0;
  if (kvo_calc_ped(true, maxPed, maxPos, &kinds, &last, nw.data(), pf.data(), pl.data(), pos.data()) != 0) return false;
  scan.kinds = kinds;
  scan.lastPose = last;
  // Slot 0 is copied along so that a kind number can index these vectors directly.
  scan.walks.assign(nw.begin(), nw.begin() + kinds + 1);
  scan.firstPose.assign(pf.begin(), pf.begin() + kinds + 1);
  scan.lastPoseOfKind.assign(pl.begin(), pl.begin() + kinds + 1);
  // last is an index, hence + 1; with no kinds it is -1 and stands becomes empty.
  scan.stands.assign(pos.begin(), pos.begin() + (last + 1));
  return true;
}

}  // namespace zelvutils
