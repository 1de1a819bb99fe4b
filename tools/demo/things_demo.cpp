// Street furniture of the demo town: kiosks, poster stands and a few models
// of the object file "Scene000.kvo6" along the cross street the user car
// starts on, the models of the roadside objects (benches, litter bins,
// railings with post boxes, hedges) that the trees step links the houses
// with, the hand-drawn lines of "Scene000.ld1" and "Scene000.ld2"
// (markings, a lawn strip, fences, rows of benches and lamps, a
// fountain), and every model and texture they use.
#include <osg/Geode>
#include <osg/Group>
#include <osg/Image>
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <kvo/files.h>
#include "DemoWriter.h"
#include "EditorFiles.h"
#include "SceneGen.h"

namespace {

const char* kKioskTex = "drive_d/dat_qvkvo/kvo_dat06/";
const char* kPosterTex = "drive_d/dat_qvkvo/kvo_dat07/";
const char* kObjects = "drive_d/dat_qvkvo/kvo_ive/";

struct Rgb {
  unsigned char r, g, b;
};

// An RGB picture painted from its top-left corner (y grows downwards).
class Picture {
 public:
  Picture(int w, int h) : img_(new osg::Image) {
    img_->allocateImage(w, h, 1, GL_RGB, GL_UNSIGNED_BYTE);
    fill(0, 0, w, h, {255, 255, 255});
  }
  const osg::Image& image() const { return *img_; }
  void fill(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = std::max(y0, 0); y < std::min(y1, img_->t()); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, img_->s()); ++x) {
        unsigned char* p = img_->data(x, img_->t() - 1 - y);
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
      }
  }
  void disc(int cx, int cy, int r, Rgb c) {
    for (int y = cy - r; y <= cy + r; ++y)
      for (int x = cx - r; x <= cx + r; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) fill(x, y, x + 1, y + 1, c);
  }

 private:
  osg::ref_ptr<osg::Image> img_;
};

const Rgb kBrand[] = {{196, 32, 40}, {20, 92, 170}, {24, 130, 60}, {230, 150, 20},
                      {120, 40, 140}, {0, 140, 150}, {200, 80, 30}, {60, 60, 70}};

// One kiosk wall into (x0, y0) .. (x0 + w, y0 + h): front with a sign band,
// a glazed window with goods on shelves and a counter; a side with a
// small poster; a back with a door.
void paintKioskWall(Picture& p, int x0, int y0, int w, int h, int face, int kind) {
  const Rgb brand = kBrand[kind % 8], panel{222, 220, 212}, frame{70, 72, 78};
  const Rgb white{250, 250, 250};
  p.fill(x0, y0, x0 + w, y0 + h, panel);
  p.fill(x0, y0, x0 + w, y0 + h / 6, brand);  // roof edge and sign band
  if (face == 0) {
    // The kiosk's name as white letter bars on the sign band.
    const int letters = 6, lw = w / (2 * letters + 2);
    for (int i = 0; i < letters; ++i)
      p.fill(x0 + lw * (2 * i + 2), y0 + h / 24, x0 + lw * (2 * i + 3), y0 + h / 8, white);
    const int wy0 = y0 + h / 5, wy1 = y0 + h * 3 / 5;
    p.fill(x0 + w / 16, wy0, x0 + w * 15 / 16, wy1, frame);
    p.fill(x0 + w / 12, wy0 + h / 40, x0 + w * 11 / 12, wy1 - h / 40, {150, 190, 215});
    // Goods on three shelves.
    for (int shelf = 0; shelf < 3; ++shelf) {
      const int sy = wy0 + (wy1 - wy0) * (shelf + 1) / 4;
      p.fill(x0 + w / 12, sy, x0 + w * 11 / 12, sy + h / 80 + 1, frame);
      for (int i = 0; i < 9; ++i) {
        const Rgb c = kBrand[(i + shelf + kind) % 8];
        const int gx = x0 + w / 10 + i * w * 8 / 90;
        p.fill(gx, sy - h / 14, gx + w / 18, sy, c);
      }
    }
    p.fill(x0 + w / 3, wy1 - h / 12, x0 + w * 2 / 3, wy1, {240, 240, 230});  // the hatch
    p.fill(x0, wy1, x0 + w, wy1 + h / 30, frame);                           // the counter
  } else if (face == 1) {
    p.fill(x0 + w / 6, y0 + h / 4, x0 + w * 5 / 6, y0 + h * 3 / 4, frame);
    p.fill(x0 + w / 6 + 4, y0 + h / 4 + 4, x0 + w * 5 / 6 - 4, y0 + h * 3 / 4 - 4, kBrand[(kind + 3) % 8]);
    p.disc(x0 + w / 2, y0 + h / 2, w / 6, {250, 230, 120});
  } else {
    p.fill(x0 + w / 3, y0 + h / 4, x0 + w * 2 / 3, y0 + h, frame);  // the door
    p.fill(x0 + w / 3 + 4, y0 + h / 4 + 4, x0 + w * 2 / 3 - 4, y0 + h, {120, 122, 128});
  }
  p.fill(x0, y0 + h - h / 12, x0 + w, y0 + h, {90, 90, 96});  // plinth
}

// A poster: coloured ground, a big motif, a headline and lines of text.
void paintPoster(Picture& p, int x0, int y0, int w, int h, int n) {
  const Rgb ground = kBrand[(n * 3 + 1) % 8], motif = kBrand[(n * 5 + 2) % 8];
  p.fill(x0, y0, x0 + w, y0 + h, ground);
  p.fill(x0 + w / 16, y0 + h / 16, x0 + w * 15 / 16, y0 + h * 5 / 8, {245, 240, 225});
  if (n % 2 == 0)
    p.disc(x0 + w / 2, y0 + h * 11 / 32, w / 4, motif);
  else
    p.fill(x0 + w / 4, y0 + h / 8, x0 + w * 3 / 4, y0 + h * 9 / 16, motif);
  p.fill(x0 + w / 10, y0 + h * 11 / 16, x0 + w * 9 / 10, y0 + h * 25 / 32, {250, 250, 250});
  for (int line = 0; line < 2; ++line)
    p.fill(x0 + w / 8, y0 + h * (27 + 3 * line) / 32, x0 + w * (7 - line) / 8,
           y0 + h * (28 + 3 * line) / 32, {30, 30, 34});
}

// The kiosk atlas of the scene grid: per kind one row of front, side and
// back walls, widths and heights as the grid's table gives them.
const int kFront[8] = {446, 478, 306, 404, 398, 534, 165, 382};
const int kSide[8] = {270, 334, 121, 217, 258, 217, 159, 263};
const int kBack[8] = {446, 478, 306, 404, 398, 534, 329, 382};
const int kRow[8] = {409, 388, 319, 311, 307, 311, 382, 392};

void writeTextures(demo::DemoWriter& w) {
  Picture kiosks(1290, 2819);
  int y = 0;
  for (int k = 0; k < 8; ++k) {
    paintKioskWall(kiosks, 0, y, kFront[k], kRow[k], 0, k);
    paintKioskWall(kiosks, kFront[k], y, kSide[k], kRow[k], 1, k);
    paintKioskWall(kiosks, kFront[k] + kSide[k], y, kBack[k], kRow[k], 2, k);
    y += kRow[k];
  }
  w.image(std::string(kKioskTex) + "6000000all.dnz", kiosks.image());
  // Posters: 4 x 4 of 400 x 380, model 1 at the top left.
  Picture posters(1600, 1520);
  for (int n = 0; n < 16; ++n) paintPoster(posters, (n % 4) * 400, (n / 4) * 380, 400, 380, n);
  w.image(std::string(kPosterTex) + "70000000all.dnz", posters.image());
  // The same walls and posters one file each, for a scene without grid.
  const char faces[3] = {'f', 's', 'b'};
  for (int k = 1; k <= 3; ++k)
    for (int face = 0; face < 3; ++face) {
      Picture wall(256, 256);
      paintKioskWall(wall, 0, 0, 256, 256, face, k - 1);
      char name[64];
      std::snprintf(name, sizeof name, "6%c%06d.dnz", faces[face], k);
      w.image(std::string(kKioskTex) + name, wall.image());
    }
  for (int n = 1; n <= 4; ++n) {
    Picture poster(256, 256);
    paintPoster(poster, 0, 0, 256, 256, n - 1);
    char name[64];
    std::snprintf(name, sizeof name, "7%07d.dnz", n);
    w.image(std::string(kPosterTex) + name, poster.image());
  }
  // Lawn strips: grass with a little noise, four shades.
  for (int e = 1; e <= 4; ++e) {
    Picture grass(64, 64);
    std::uint32_t s = 977u * static_cast<std::uint32_t>(e);
    for (int gy = 0; gy < 64; ++gy)
      for (int gx = 0; gx < 64; ++gx) {
        s = s * 1103515245u + 12345u;
        const int v = static_cast<int>((s >> 16) % 40);
        grass.fill(gx, gy, gx + 1, gy + 1,
                   {static_cast<unsigned char>(40 + v / 2 + 6 * e), static_cast<unsigned char>(110 + v),
                    static_cast<unsigned char>(35 + v / 3)});
      }
    char name[64];
    std::snprintf(name, sizeof name, "_kvo_texu/freegz/freegz%02d.jpg", e);
    w.image(name, grass.image());
  }
}

// ---- models ---------------------------------------------------------

osg::Node* box(float sx, float sy, float sz, float x, float y, float z, const osg::Vec4& c) {
  auto* t = new osg::MatrixTransform(osg::Matrix::translate(x, y, z));
  t->addChild(demo::boxModel(sx, sy, sz, c).get());
  return t;
}

osg::Node* cylinder(float r, float h, float x, float y, float z, const osg::Vec4& c) {
  auto* d = new osg::ShapeDrawable(new osg::Cylinder(osg::Vec3(x, y, z + h / 2), r, h));
  d->setColor(c);
  auto* g = new osg::Geode;
  g->addDrawable(d);
  return g;
}

// A park bench along x at (x, y) facing -y: slats, back rest, two legs.
void bench(osg::Group* g, float x, float y, const osg::Vec4& wood, const osg::Vec4& iron) {
  g->addChild(box(1.8f, 0.45f, 0.06f, x, y, 0.42f, wood));
  g->addChild(box(1.8f, 0.06f, 0.35f, x, y + 0.22f, 0.55f, wood));
  for (float dx : {-0.75f, 0.75f}) g->addChild(box(0.08f, 0.45f, 0.42f, x + dx, y, 0, iron));
}

// A litter bin: a green barrel on a post.
void bin(osg::Group* g, float x, float y, const osg::Vec4& body) {
  g->addChild(cylinder(0.05f, 0.5f, x, y, 0, {0.25f, 0.25f, 0.27f, 1}));
  g->addChild(cylinder(0.25f, 0.55f, x, y, 0.35f, body));
}

// A post box on its pillar.
void postBox(osg::Group* g, float x, float y) {
  g->addChild(box(0.12f, 0.12f, 0.9f, x, y, 0, {0.2f, 0.2f, 0.22f, 1}));
  g->addChild(box(0.55f, 0.35f, 0.6f, x, y, 0.9f, {0.10f, 0.28f, 0.72f, 1}));
  g->addChild(box(0.35f, 0.02f, 0.05f, x, y - 0.18f, 1.3f, {0.05f, 0.05f, 0.05f, 1}));
}

// One roadside piece of group length L along x (-L/2 .. L/2), the side
// facing the street at -y: 'a' benches and bins, 't' a railing with a post
// box, 'g' a hedge with bins at its ends. Night darkens, winter whitens the
// tops.
osg::ref_ptr<osg::Node> roadsidePiece(char kind, int L, bool night, bool winter) {
  const float k = night ? 0.35f : 1.0f;
  auto tone = [&](float r, float g, float b) { return osg::Vec4(r * k, g * k, b * k, 1); };
  const osg::Vec4 wood = tone(0.62f, 0.42f, 0.24f), iron = tone(0.18f, 0.18f, 0.2f);
  const osg::Vec4 binColour = tone(0.15f, 0.45f, 0.22f), snow = tone(0.95f, 0.95f, 0.97f);
  osg::ref_ptr<osg::Group> g = new osg::Group;
  const float half = L / 2.0f;
  if (kind == 'a') {
    for (float x = -half + 3; x <= half - 2; x += 6) {
      bench(g.get(), x, 0, wood, iron);
      if (winter) g->addChild(box(1.8f, 0.45f, 0.05f, x, 0, 0.48f, snow));
      bin(g.get(), x + 2.5f, -0.1f, binColour);
    }
  } else if (kind == 't') {
    g->addChild(box(static_cast<float>(L), 0.05f, 0.05f, 0, 0, 0.9f, tone(0.3f, 0.32f, 0.3f)));
    g->addChild(box(static_cast<float>(L), 0.04f, 0.04f, 0, 0, 0.45f, tone(0.3f, 0.32f, 0.3f)));
    for (float x = -half; x <= half + 0.01f; x += 2.5f)
      g->addChild(box(0.06f, 0.06f, 0.95f, x, 0, 0, tone(0.25f, 0.27f, 0.25f)));
    postBox(g.get(), 0, -0.6f);
  } else {
    g->addChild(box(static_cast<float>(L) - 2, 0.9f, 1.1f, 0, 0.1f, 0, tone(0.16f, 0.42f, 0.16f)));
    if (winter) g->addChild(box(static_cast<float>(L) - 2, 0.9f, 0.08f, 0, 0.1f, 1.1f, snow));
    bin(g.get(), -half + 0.4f, -0.5f, binColour);
    bin(g.get(), half - 0.4f, -0.5f, binColour);
  }
  return g;
}

void writeModels(demo::DemoWriter& w) {
  const std::string nob = kObjects;
  // Kiosks: only their bounding boxes count.
  const float kiosk[3][3] = {{3.0f, 2.2f, 2.6f}, {2.4f, 2.0f, 2.5f}, {3.6f, 2.4f, 2.8f}};
  for (int k = 1; k <= 3; ++k) {
    char name[64];
    std::snprintf(name, sizeof name, "kvo_nob01/%05d_kiosk.ive", k);
    w.model(nob + name, demo::boxModel(kiosk[k - 1][0], kiosk[k - 1][1], kiosk[k - 1][2],
                                       {0.8f, 0.8f, 0.8f, 1}).get());
  }
  // Poster stands are drawn whole; their models stand in the folder.
  for (int n = 1; n <= 4; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "kvo_nob02/%05d_stand.ive", n);
    w.model(nob + name, demo::boxModel(2.5f, 0.4f, 2.4f, {0.3f, 0.3f, 0.3f, 1}).get());
  }
  // The sign editor finds every library folder through its folder file:
  // the first character is the drive the library lies on (D: here, above).
  for (const char* index : {"_p_nob01.txt", "_p_nob02.txt", "_p_nob03.txt"}) w.text(index, "D\n");
  // Other objects: an advertising column, a telephone booth, a flower bed.
  osg::ref_ptr<osg::Group> column = new osg::Group;
  column->addChild(cylinder(0.6f, 0.3f, 0, 0, 0, {0.25f, 0.25f, 0.27f, 1}));
  column->addChild(cylinder(0.55f, 2.6f, 0, 0, 0.3f, {0.92f, 0.88f, 0.75f, 1}));
  for (int i = 0; i < 3; ++i)
    column->addChild(cylinder(0.56f, 0.6f, 0, 0, 0.6f + 0.8f * i, {0.8f - 0.25f * i, 0.2f + 0.2f * i, 0.3f, 1}));
  column->addChild(cylinder(0.7f, 0.25f, 0, 0, 2.9f, {0.15f, 0.35f, 0.25f, 1}));
  w.model(nob + "kvo_nob03/00001_column.ive", column.get());
  osg::ref_ptr<osg::Group> booth = new osg::Group;
  booth->addChild(box(1.0f, 1.0f, 0.1f, 0, 0, 0, {0.3f, 0.3f, 0.32f, 1}));
  for (float s : {-0.47f, 0.47f}) booth->addChild(box(0.06f, 1.0f, 2.2f, s, 0, 0.1f, {0.75f, 0.12f, 0.1f, 1}));
  booth->addChild(box(1.0f, 0.06f, 2.2f, 0, 0.47f, 0.1f, {0.55f, 0.75f, 0.85f, 1}));
  booth->addChild(box(1.1f, 1.1f, 0.15f, 0, 0, 2.3f, {0.75f, 0.12f, 0.1f, 1}));
  booth->addChild(box(0.3f, 0.15f, 0.45f, 0, 0.36f, 1.2f, {0.1f, 0.1f, 0.1f, 1}));
  w.model(nob + "kvo_nob03/00002_booth.ive", booth.get());
  osg::ref_ptr<osg::Group> bed = new osg::Group;
  bed->addChild(box(3.0f, 1.5f, 0.35f, 0, 0, 0, {0.55f, 0.55f, 0.52f, 1}));
  bed->addChild(box(2.8f, 1.3f, 0.05f, 0, 0, 0.35f, {0.35f, 0.22f, 0.12f, 1}));
  for (int i = 0; i < 10; ++i)
    bed->addChild(box(0.22f, 0.22f, 0.25f, -1.2f + 0.27f * i, (i % 2) * 0.4f - 0.2f, 0.4f,
                      i % 3 == 0 ? osg::Vec4(0.9f, 0.2f, 0.3f, 1) : osg::Vec4(0.95f, 0.8f, 0.1f, 1)));
  w.model(nob + "kvo_nob03/00003_flowers.ive", bed.get());

  // Roadside pieces in all four season-and-time sets.
  for (const char* season : {"bbi", "bbz"})
    for (const char* time : {"d", "n"})
      for (char kind : {'a', 't', 'g'})
        for (int group : {20, 30, 40}) {
          char name[64];
          std::snprintf(name, sizeof name, "_kvo_data/%s/%s/%c/%d/001.ive", season, time, kind, group);
          w.model(name, roadsidePiece(kind, group, time[0] == 'n', season[2] == 'z').get());
        }

  // Rows of the drawn lines: a street lamp and a bench.
  osg::ref_ptr<osg::Group> lamp = new osg::Group;
  lamp->addChild(cylinder(0.07f, 3.6f, 0, 0, 0, {0.15f, 0.16f, 0.18f, 1}));
  lamp->addChild(cylinder(0.22f, 0.35f, 0, 0, 3.6f, {0.95f, 0.92f, 0.75f, 1}));
  lamp->addChild(cylinder(0.28f, 0.06f, 0, 0, 3.95f, {0.15f, 0.16f, 0.18f, 1}));
  w.model("_kvo_data/fi_lamp1.ive", lamp.get());
  osg::ref_ptr<osg::Group> seat = new osg::Group;
  bench(seat.get(), 0, 0, {0.62f, 0.42f, 0.24f, 1}, {0.18f, 0.18f, 0.2f, 1});
  w.model("_kvo_data/fibench1.ive", seat.get());
}

// ---- files ----------------------------------------------------------

scenegen::SceneObject object(int folder, int model, float x, float y, float heading, int number,
                             float range = 0) {
  return scenegen::sceneObject(folder, model, x, y, heading, 1, range, number);
}

// Along the cross street x = 0 north of the avenue, on the pavements in
// front of the houses (their fronts lie 16 m or more from the axis).
void writeObjects(demo::DemoWriter& w) {
  std::vector<scenegen::SceneObject> o;
  int n = 0;
  // Kiosks with their long side along the street, poster stands across
  // the pavement so that their pictures face the traffic.
  o.push_back(object(1, 1, -13.0f, 162, 90, ++n));
  o.push_back(object(2, 1, -13.0f, 172, 0, ++n));
  o.push_back(object(1, 2, 13.0f, 186, 90, ++n));
  o.push_back(object(2, 2, 13.0f, 196, 0, ++n));
  o.push_back(object(1, 3, -13.0f, 214, 90, ++n));
  o.push_back(object(2, 3, -13.0f, 226, 0, ++n));
  o.push_back(object(2, 4, 13.0f, 240, 0, ++n));
  o.push_back(object(3, 1, 13.0f, 176, 0, ++n, 400));
  o.push_back(object(3, 2, -13.2f, 244, 90, ++n, 400));
  o.push_back(object(3, 3, 13.0f, 256, 90, ++n, 300));
  o.push_back(object(3, 1, -13.0f, 290, 0, ++n, 400));
  // On the avenue's south pavement, ahead of the training car's start.
  o.push_back(object(1, 2, -112.0f, -20.0f, 0, ++n));
  o.push_back(object(2, 1, -100.0f, -19.5f, 90, ++n));
  w.binary("Scene000.kvo6", demo::editorObjectFile(o));
}

// The lines as the sign editor appends them, one drawn piece each, to
// files that start empty.
void appendDrawnLines(demo::DemoWriter& w, const std::vector<scenegen::DrawnLine>& lines, bool second) {
  const char* name = second ? "Scene000.ld2" : "Scene000.ld1";
  demo::InFolder here(w.root());
  if (!here.ok()) return w.fail(w.root());
  std::remove(name);
  std::vector<std::string> messages;
  std::string bytes;
  if (!demo::editorAppendDrawnLines(lines, second, messages) || !kvo::readFile(name, bytes)) {
    std::string why;
    for (const std::string& m : messages) why += "; " + m;
    return w.fail(name + why);
  }
  w.binary(name, bytes);
}

void writeDrawnLines(demo::DemoWriter& w) {
  // A double solid line into the junction at the street's north end.
  appendDrawnLines(w, {scenegen::drawnLine(5, 0, 372, 0, 390)}, false);
  // A small square in the corner west of the street's north end, between
  // the houses: a lawn strip fenced on both long sides, a row of benches
  // facing it, a row of lamps and a fountain.
  std::vector<scenegen::DrawnLine> l;
  l.push_back(scenegen::drawnLine(7, -20, 370, -38, 370, 8, 0, 0, 5, 2));  // lawn 8 m wide
  l.push_back(scenegen::drawnLine(8, -20, 366, -38, 366, 0, 6, 2));        // fences 0.6 m high
  l.push_back(scenegen::drawnLine(8, -20, 374, -38, 374, 0, 6, 2));
  l.push_back(scenegen::drawnLine(9, -21, 363, -38, 363, 3, 5, 2, 300));   // benches every 3.5 m
  l.push_back(scenegen::drawnLine(9, -18, 362, -18, 383, 7, 0, 1, 400));   // lamps every 7 m
  l.push_back(scenegen::drawnLine(9, -28, 379.5f, -32, 379.5f, 0, 0, 3, 500));  // the fountain
  appendDrawnLines(w, l, true);
}

void writeThings(demo::DemoWriter& w) {
  writeTextures(w);
  writeModels(w);
  writeObjects(w);
  writeDrawnLines(w);
}

// After the grid's data, before the road builder reads the drawn lines and
// before the trees step counts the roadside models.
const bool thingsRegistered = demo::registerStep("things", 38, &writeThings);

}  // namespace
