#include "BipedShapes.h"

#include <osg/Vec2d>
#include <osg/Vec3d>
#include <osg/Vec4>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "DemoWriter.h"

namespace demo {

namespace {

// The figure is built in its own frame (x forward, y left, z up) in units
// of image rows, then seen along one axis. The sprite quad shows the image
// at half its width, so one unit across is two pixel columns.
constexpr double kCentreU = kBipedImageW / 4.0;
constexpr double kHipHalf = 9, kThigh = 52, kShin = 50, kAnkle = 6;
constexpr double kShoulderHalf = 21, kShoulderZ = 184, kUpperArm = 38, kForearm = 34;
constexpr double kNeckZ = 196, kHeadZ = 209, kHeadR = 13;

struct Clothes {
  osg::Vec4 top, legs, shoes, hair, skin;
};

const Clothes& clothesOf(int kind) {
  static const Clothes kinds[kBipedKinds] = {
      {{0.16f, 0.32f, 0.68f, 1}, {0.22f, 0.22f, 0.26f, 1}, {0.08f, 0.08f, 0.08f, 1}, {0.30f, 0.18f, 0.08f, 1},
       {0.93f, 0.76f, 0.62f, 1}},
      {{0.72f, 0.14f, 0.14f, 1}, {0.12f, 0.14f, 0.30f, 1}, {0.25f, 0.15f, 0.08f, 1}, {0.08f, 0.06f, 0.05f, 1},
       {0.80f, 0.62f, 0.48f, 1}},
      {{0.22f, 0.56f, 0.26f, 1}, {0.52f, 0.42f, 0.28f, 1}, {0.10f, 0.10f, 0.10f, 1}, {0.85f, 0.72f, 0.40f, 1},
       {0.96f, 0.80f, 0.68f, 1}},
  };
  return kinds[(kind - 1) % kBipedKinds];
}

// A piece of the figure on the image: a tapered capsule, a rounded
// quadrilateral or the head, drawn far to near.
struct Piece {
  enum Shape { Capsule, Quad, Head } shape;
  osg::Vec2d a, b;        // capsule ends; head centre in a
  double ra = 0, rb = 0;  // capsule radii; quad rounding in ra
  osg::Vec2d quad[4];
  osg::Vec4 colour;
  double depth = 0;
};

class Canvas {
 public:
  Canvas(int view) : view_(view) {
    img_ = new osg::Image;
    img_->allocateImage(kBipedImageW, kBipedImageH, 1, GL_RGBA, GL_UNSIGNED_BYTE);
    std::fill(img_->data(), img_->data() + img_->getTotalSizeInBytes(), 0);
    // Row 0 holds the feet and is the file's first row: the sprite shows the
    // frame as read, its texture's first row at the quad's bottom edge, and
    // the dds writer turns over only images that start at the bottom left.
    img_->setOrigin(osg::Image::TOP_LEFT);
  }

  // The image point of a figure point, and how near it is to the eye.
  osg::Vec2d at(const osg::Vec3d& p) const {
    switch (view_) {
      case 0: return {kCentreU + p.y(), p.z()};
      case 1: return {kCentreU - p.y(), p.z()};
      case 2: return {kCentreU + p.x(), p.z()};
      default: return {kCentreU - p.x(), p.z()};
    }
  }
  double depth(const osg::Vec3d& p) const {
    switch (view_) {
      case 0: return p.x();
      case 1: return -p.x();
      case 2: return -p.y();
      default: return p.y();
    }
  }
  // +1 when the figure faces towards growing u, -1 the other way, 0 when
  // it faces the eye or turns its back.
  int facing() const { return view_ == 2 ? 1 : view_ == 3 ? -1 : 0; }

  void capsule(const osg::Vec3d& a, const osg::Vec3d& b, double ra, double rb, const osg::Vec4& c) {
    Piece p{Piece::Capsule, at(a), at(b), ra, rb, {}, c, (depth(a) + depth(b)) / 2};
    pieces_.push_back(p);
  }
  void quad(const osg::Vec3d (&q)[4], double round, const osg::Vec4& c, double d) {
    Piece p{Piece::Quad, {}, {}, round, 0, {}, c, d};
    for (int i = 0; i < 4; ++i) p.quad[i] = at(q[i]);
    pieces_.push_back(p);
  }
  void head(const osg::Vec3d& centre, const Clothes& k, double d) {
    Piece p{Piece::Head, at(centre), {}, kHeadR, 0, {}, k.skin, d};
    pieces_.push_back(p);
    hair_ = k.hair;
  }

  osg::ref_ptr<osg::Image> paint() {
    std::stable_sort(pieces_.begin(), pieces_.end(),
                     [](const Piece& x, const Piece& y) { return x.depth < y.depth; });
    for (const Piece& p : pieces_) paintPiece(p);
    return img_;
  }

 private:
  static double segmentT(const osg::Vec2d& q, const osg::Vec2d& a, const osg::Vec2d& b) {
    const osg::Vec2d ab = b - a;
    const double len2 = ab * ab;
    return len2 > 0 ? std::clamp(((q - a) * ab) / len2, 0.0, 1.0) : 0.0;
  }

  // The colour at q when q lies on the piece; alpha 0 otherwise.
  osg::Vec4 colourAt(const Piece& p, const osg::Vec2d& q) const {
    switch (p.shape) {
      case Piece::Capsule: {
        const double t = segmentT(q, p.a, p.b);
        const double r = p.ra + (p.rb - p.ra) * t;
        const double d = (q - (p.a + (p.b - p.a) * t)).length();
        if (d > r) return {};
        return shade(p.colour, d / r);
      }
      case Piece::Quad: {
        int sides = 0;  // which side of each edge q lies on, either winding
        double nearest = 1e9;
        for (int i = 0; i < 4; ++i) {
          const osg::Vec2d& a = p.quad[i];
          const osg::Vec2d& b = p.quad[(i + 1) % 4];
          const double cross = (b.x() - a.x()) * (q.y() - a.y()) - (b.y() - a.y()) * (q.x() - a.x());
          sides |= cross > 0 ? 1 : cross < 0 ? 2 : 0;
          nearest = std::min(nearest, (q - (a + (b - a) * segmentT(q, a, b))).length());
        }
        if (sides == 3 && nearest > p.ra) return {};
        return shade(p.colour, 0.3);
      }
      case Piece::Head: return headColour(p, q);
    }
    return {};
  }

  osg::Vec4 headColour(const Piece& p, const osg::Vec2d& q) const {
    const double du = q.x() - p.a.x(), dv = q.y() - p.a.y();
    const int f = facing();
    const double ahead = du * f;  // towards the face in a side view
    const bool onHead = du * du + dv * dv <= kHeadR * kHeadR;
    const bool onNose = f != 0 && (ahead - 13) * (ahead - 13) + (dv + 1) * (dv + 1) <= 6.5;
    if (!onHead && !onNose) return {};
    const osg::Vec4 dark(0.1f, 0.08f, 0.08f, 1);
    if (view_ == 1) return dv > -7 ? shade(hair_, 0.3) : shade(p.colour, 0.3);
    if (view_ == 0) {
      if (dv > 4 || (std::abs(du) > 10 && dv > -4)) return shade(hair_, 0.3);
      for (double side : {-5.0, 5.0})
        if ((du - side) * (du - side) + (dv - 1) * (dv - 1) <= 3.2) return dark;
      if (std::abs(du) < 4 && std::abs(dv + 6) < 0.9) return osg::Vec4(0.6f, 0.25f, 0.25f, 1);
      return shade(p.colour, std::hypot(du, dv) / kHeadR);
    }
    if (onHead && (dv > 5 || ahead < -3)) return shade(hair_, 0.3);
    if ((ahead - 8) * (ahead - 8) + (dv - 1) * (dv - 1) <= 2.6) return dark;
    return shade(p.colour, 0.3);
  }

  // A rounded look: darker towards a piece's rim.
  static osg::Vec4 shade(const osg::Vec4& c, double rim) {
    const float k = static_cast<float>(1.0 - 0.25 * rim * rim);
    return {c.r() * k, c.g() * k, c.b() * k, 1};
  }

  void paintPiece(Piece p) {
    // The far side of a figure seen from its side lies in shadow.
    if (facing() != 0 && p.depth < -3) p.colour = osg::Vec4(p.colour.r() * 0.78f, p.colour.g() * 0.78f, p.colour.b() * 0.78f, 1);
    double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
    auto grow = [&](const osg::Vec2d& v, double r) {
      lo[0] = std::min(lo[0], v.x() - r), hi[0] = std::max(hi[0], v.x() + r);
      lo[1] = std::min(lo[1], v.y() - r), hi[1] = std::max(hi[1], v.y() + r);
    };
    if (p.shape == Piece::Capsule) {
      grow(p.a, p.ra), grow(p.b, p.rb);
    } else if (p.shape == Piece::Quad) {
      for (const osg::Vec2d& v : p.quad) grow(v, p.ra);
    } else {
      grow(p.a, kHeadR + 4);
    }
    const int x0 = std::max(0, int(std::floor(lo[0] * 2))), x1 = std::min(kBipedImageW - 1, int(std::ceil(hi[0] * 2)));
    const int y0 = std::max(0, int(std::floor(lo[1]))), y1 = std::min(kBipedImageH - 1, int(std::ceil(hi[1])));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const osg::Vec4 c = colourAt(p, {(x + 0.5) / 2.0, y + 0.5});
        if (c.a() <= 0) continue;
        unsigned char* px = img_->data(x, y);
        for (int i = 0; i < 3; ++i) px[i] = static_cast<unsigned char>(std::lround(std::clamp(c[i], 0.0f, 1.0f) * 255));
        px[3] = 255;
      }
  }

  int view_;
  osg::Vec4 hair_;
  std::vector<Piece> pieces_;
  osg::ref_ptr<osg::Image> img_;
};

// Thigh and shin of one leg from its hip; the ankle.
osg::Vec3d ankleOf(const osg::Vec3d& hip, double thigh, double knee, osg::Vec3d* kneeAt) {
  *kneeAt = hip + osg::Vec3d(std::sin(thigh), 0, -std::cos(thigh)) * kThigh;
  const double shin = thigh - knee;
  return *kneeAt + osg::Vec3d(std::sin(shin), 0, -std::cos(shin)) * kShin;
}

}  // namespace

BipedPosture walkPosture(int frame) {
  const double phi = 2 * M_PI * frame / kBipedWalkFrames;
  const double s = std::sin(phi), c = std::cos(phi);
  BipedPosture p;
  p.hipR = 0.42 * s;
  p.hipL = -0.42 * s;
  // The knee bends while its leg swings forward.
  p.kneeR = 0.1 + 0.55 * std::max(0.0, c);
  p.kneeL = 0.1 + 0.55 * std::max(0.0, -c);
  p.shoulderR = -0.35 * s;
  p.shoulderL = 0.35 * s;
  p.elbowR = 0.2 + 0.35 * std::max(0.0, -s);
  p.elbowL = 0.2 + 0.35 * std::max(0.0, s);
  p.spreadL = p.spreadR = 0.08;
  return p;
}

BipedPosture posePosture(int pose) {
  BipedPosture p;
  p.kneeL = p.kneeR = 0.03;
  p.spreadL = p.spreadR = 0.08;
  p.elbowL = p.elbowR = 0.12;
  if (pose == 1) {  // a raised right hand
    p.shoulderR = 0.3;
    p.spreadR = 0.5;
    p.elbowR = 2.6;
  } else if (pose == 2) {  // both hands before the chest, as over a phone
    p.shoulderL = p.shoulderR = 0.25;
    p.spreadL = p.spreadR = 0.12;
    p.elbowL = p.elbowR = 1.5;
  }
  return p;
}

BipedPosture standPosture(int pose, double s) {
  BipedPosture p = posePosture(pose);
  if (pose == 1) {  // waving
    p.spreadR += 0.2 * s;
    p.elbowR -= 0.5 * s;
  } else {  // shifting the weight
    p.sway = 3 * s;
    p.kneeL += 0.2 * s;
    p.spreadL += 0.06 * s;
  }
  return p;
}

BipedPosture blend(const BipedPosture& a, const BipedPosture& b, double t) {
  auto mix = [t](double x, double y) { return x + (y - x) * t; };
  BipedPosture p;
  p.hipL = mix(a.hipL, b.hipL), p.hipR = mix(a.hipR, b.hipR);
  p.kneeL = mix(a.kneeL, b.kneeL), p.kneeR = mix(a.kneeR, b.kneeR);
  p.shoulderL = mix(a.shoulderL, b.shoulderL), p.shoulderR = mix(a.shoulderR, b.shoulderR);
  p.spreadL = mix(a.spreadL, b.spreadL), p.spreadR = mix(a.spreadR, b.spreadR);
  p.elbowL = mix(a.elbowL, b.elbowL), p.elbowR = mix(a.elbowR, b.elbowR);
  p.sway = mix(a.sway, b.sway);
  return p;
}

osg::ref_ptr<osg::Image> drawBiped(int kind, int view, const BipedPosture& p) {
  const Clothes& k = clothesOf(kind);
  Canvas cv(view);

  // Legs first, from a hip height that puts the lower foot on the ground.
  const double hipZ = kAnkle + kShin + kThigh;
  osg::Vec3d hips[2] = {{0, kHipHalf, hipZ}, {0, -kHipHalf, hipZ}};
  const double thigh[2] = {p.hipL, p.hipR}, knee[2] = {p.kneeL, p.kneeR};
  osg::Vec3d knees[2], ankles[2];
  for (int i = 0; i < 2; ++i) ankles[i] = ankleOf(hips[i], thigh[i], knee[i], &knees[i]);
  const osg::Vec3d lift(0, 0, kAnkle - std::min(ankles[0].z(), ankles[1].z()));
  for (int i = 0; i < 2; ++i) {
    hips[i] += lift, knees[i] += lift, ankles[i] += lift;
    cv.capsule(hips[i], knees[i], 9, 7.5, k.legs);
    cv.capsule(knees[i], ankles[i], 7, 5.5, k.legs);
    cv.capsule(ankles[i], ankles[i] + osg::Vec3d(12, 0, -1.5), 4.5, 4.5, k.shoes);
  }

  // Torso, neck and head lean with the sway.
  const osg::Vec3d up = lift + osg::Vec3d(0, p.sway, 0);
  const osg::Vec3d torso[4] = {osg::Vec3d(0, kShoulderHalf - 1, kShoulderZ + 2) + up,
                               osg::Vec3d(0, -kShoulderHalf + 1, kShoulderZ + 2) + up,
                               osg::Vec3d(0, -kHipHalf - 5, hipZ - 4) + lift,
                               osg::Vec3d(0, kHipHalf + 5, hipZ - 4) + lift};
  cv.quad(torso, 4, k.top, 0);
  cv.capsule(osg::Vec3d(0, 0, kShoulderZ - 2) + up, osg::Vec3d(0, 0, hipZ) + (up + lift) * 0.5, 12, 11, k.top);
  cv.capsule(osg::Vec3d(0, 0, kShoulderZ) + up, osg::Vec3d(0, 0, kNeckZ) + up, 5, 5, k.skin);
  cv.head(osg::Vec3d(0, 0, kHeadZ) + up, k, 0.5);

  // Arms: upper arm, forearm and hand.
  const double shoulder[2] = {p.shoulderL, p.shoulderR}, spread[2] = {p.spreadL, p.spreadR},
               elbow[2] = {p.elbowL, p.elbowR};
  for (int i = 0; i < 2; ++i) {
    const double side = i == 0 ? 1 : -1;
    const osg::Vec3d s = osg::Vec3d(0, side * kShoulderHalf, kShoulderZ) + up;
    const double a = shoulder[i], b = spread[i];
    const osg::Vec3d e = s + osg::Vec3d(std::sin(a) * std::cos(b), side * std::sin(b), -std::cos(a) * std::cos(b)) * kUpperArm;
    const double f = a + elbow[i];
    const osg::Vec3d dir(std::sin(f) * std::cos(b), side * std::sin(b), -std::cos(f) * std::cos(b));
    const osg::Vec3d w = e + dir * kForearm;
    cv.capsule(s, e, 6.5, 5.5, k.top);
    cv.capsule(e, w, 5.5, 4.5, k.top);
    cv.capsule(w, w + dir * 5, 4.5, 4.5, k.skin);
  }
  return cv.paint();
}

void writeBipedKinds(DemoWriter& w, const std::string& folder) {
  static const char kViews[4] = {'F', 'B', 'R', 'L'};
  constexpr int kSteps = 3;  // frames of every change and standing animation
  for (int kind = 1; kind <= kBipedKinds; ++kind)
    for (int v = 0; v < 4; ++v) {
      char dir[64];
      std::snprintf(dir, sizeof dir, "%s/-_%05d/", folder.c_str(), kind);
      const std::string kindDir = dir;
      // A frame of the piece (its folder name less the view letter).
      auto frame = [&](const std::string& piece, int i, const BipedPosture& p) {
        char name[16];
        std::snprintf(name, sizeof name, "%02d.dnw", i);
        std::string folder = piece;
        folder.insert(piece[0] == 'W' ? 1 : piece.size(), 1, kViews[v]);
        w.image(kindDir + folder + "/" + name, *drawBiped(kind, v, p));
      };
      for (int i = 0; i < kBipedWalkFrames; ++i) frame("W01", i, walkPosture(i));
      // Walking stops at walk frame 11 and the figure settles into pose 0.
      for (int i = 0; i < kSteps; ++i)
        frame("T01_P00_", i, blend(walkPosture(11), posePosture(0), double(i + 1) / kSteps));
      // Every change between poses, each ending on its target's still image.
      for (int a = 0; a < kBipedPoses; ++a)
        for (int b = a + 1; b < kBipedPoses; ++b) {
          char piece[16];
          std::snprintf(piece, sizeof piece, "P%02d_P%02d_", a, b);
          for (int i = 0; i < kSteps; ++i)
            frame(piece, i, blend(posePosture(a), posePosture(b), double(i + 1) / kSteps));
        }
      // Standing in each pose: a small movement that leaves and comes back
      // to the pose's still image.
      for (int k = 0; k < kBipedPoses; ++k) {
        char piece[16];
        std::snprintf(piece, sizeof piece, "S01_P%02d_", k);
        for (int i = 0; i < kSteps; ++i) frame(piece, i, standPosture(k, std::sin(M_PI * (i + 1) / (kSteps + 1))));
      }
    }
}

}  // namespace demo
