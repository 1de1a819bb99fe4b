// What the instructor's set-up program reads in the demo installation: the
// trainee's identity, the scene root with one scene identification file,
// and the help file.
#include <cstdio>
#include <string>

#include "DemoWriter.h"

namespace {

// A one-page PDF with a line of text; offsets of the cross-reference table
// are counted as the file is put together.
std::string helpPdf() {
  const std::string text = "BT /F1 18 Tf 60 760 Td (tkr05: instructor's set-up program) Tj ET";
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  std::string pdf = "%PDF-1.4\n";
  std::string xref = "xref\n0 6\n0000000000 65535 f \n";
  int n = 1;
  for (const std::string& body : objects) {
    char offset[32];
    std::snprintf(offset, sizeof offset, "%010zu 00000 n \n", pdf.size());
    xref += offset;
    pdf += std::to_string(n++) + " 0 obj\n" + body + "\nendobj\n";
  }
  const size_t start = pdf.size();
  pdf += xref + "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(start) +
         "\n%%EOF\n";
  return pdf;
}

void writeInstructor(demo::DemoWriter& w) {
  // Name, number, group, (unused), trainee key, group key; Windows-1251 as
  // the journal program writes it.
  w.text("db1.out",
         "\xC8\xE2\xE0\xED\xEE\xE2 \xCF\xB8\xF2\xF0 \xD1\xE5\xF0\xE3\xE5\xE5\xE2\xE8\xF7\n"
         "17\n"
         "\xC2\xE5\xF7\xE5\xF0\xED\xFF\xFF 3\n"
         "\n"
         "1\n"
         "1\n");
  // The scene root: its marker file and the identification file of scene 1.
  w.int32s("drive_d/dat_qvkvo/kvo_scene/sidcount.bin", {1});
  w.int32s("drive_d/dat_qvkvo/kvo_scene/town.sid", {25160, 1});
  w.text("tkr05.pdf", helpPdf());
}

const bool registered = demo::registerStep("instructor", 60, &writeInstructor);

}  // namespace
