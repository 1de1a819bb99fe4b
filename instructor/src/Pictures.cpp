/*
 * Draws the program's pictures and its icon in code, so no image files are needed. The picture
 * functions go through painted(), which prepares the pixmap and a smoothing painter and then runs
 * the drawing they pass in; the two panel pictures share drawRoad(). Shapes are painted from back
 * to front, and each later one covers what lies below, so the order of the calls matters.
 * Positions are mostly fractions of the width and height, with a few fixed pixel gaps.
 */
#include "Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

namespace tkr {
namespace {

// A picture of the given size with smoothed edges, drawn by draw(p).
template <class Draw>
QPixmap painted(int width, int height, Draw draw) {
  // A new pixmap has undefined contents, so the drawing passed in has to cover the whole area
  // first, as the callers do with a full background.
  QPixmap pm(width, height);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p);
  return pm;
}

// A road running towards the horizon, under a sky.
void drawRoad(QPainter& p, const QRectF& r, double horizon) {
  // The horizon is a fraction of the height from the top: 0.45 of a 470 pixel picture puts it at
  // 211.5. Sky and ground meet exactly there.
  const double hy = r.top() + r.height() * horizon;
  QLinearGradient sky(r.topLeft(), QPointF(r.left(), hy));
  sky.setColorAt(0, QColor(70, 110, 170));
  sky.setColorAt(1, QColor(190, 210, 230));
  p.fillRect(QRectF(r.left(), r.top(), r.width(), hy - r.top()), sky);
  QLinearGradient ground(QPointF(r.left(), hy), r.bottomLeft());
  ground.setColorAt(0, QColor(120, 150, 90));
  ground.setColorAt(1, QColor(70, 100, 50));
  p.fillRect(QRectF(r.left(), hy, r.width(), r.bottom() - hy), ground);

  const double cx = r.center().x();
  QPolygonF road;
  // A trapezoid 4% of the width across at the horizon and 90% at the bottom: about 26 and 576
  // pixels in a 640 pixel picture.
  road << QPointF(cx - r.width() * 0.02, hy) << QPointF(cx + r.width() * 0.02, hy)
       << QPointF(r.right() - r.width() * 0.05, r.bottom())
       << QPointF(r.left() + r.width() * 0.05, r.bottom());
  // The pen stays off when this function returns, and panelPicture() relies on that to draw its
  // car without outlines.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(80, 80, 85));
  p.drawPolygon(road);
  // Dashes of the centre line, longer towards the viewer.
  p.setBrush(QColor(235, 235, 235));
  // Gives eight dashes, t running from 0.05 to 0.89. Squaring t produces the perspective: the
  // first dash covers 0.25% to 1% of the depth, the last about 79% to 88%.
  for (double t = 0.05; t < 1.0; t += 0.12) {
    const double t2 = t + 0.05;
    const double y1 = hy + (r.bottom() - hy) * t * t;
    const double y2 = hy + (r.bottom() - hy) * t2 * t2;
    // These are half widths, growing with t so that each dash widens downwards along with the
    // road.
    const double w1 = r.width() * 0.004 * (1 + 6 * t);
    const double w2 = r.width() * 0.004 * (1 + 6 * t2);
    QPolygonF dash;
    dash << QPointF(cx - w1, y1) << QPointF(cx + w1, y1) << QPointF(cx + w2, y2)
         << QPointF(cx - w2, y2);
    p.drawPolygon(dash);
  }
}

}  // namespace

QPixmap panelBackground(int width, int height) {
  return painted(width, height, [&](QPainter& p) {
    drawRoad(p, QRectF(0, 0, width, height), 0.45);
    // A dark layer of about 35% opacity over the finished road; drawn any earlier, it would be
    // covered by the road.
    p.fillRect(QRectF(0, 0, width, height), QColor(20, 30, 50, 90));
  });
}

QPixmap panelPicture(int width, int height) {
  return painted(width, height, [&](QPainter& p) {
    drawRoad(p, QRectF(0, 0, width, height), 0.4);
    // A car seen from behind.
    const double w = width * 0.22, h = height * 0.12;
    const QRectF body(width * 0.5 - w / 2, height * 0.72, w, h);
    p.setBrush(QColor(180, 30, 30));
    p.drawRoundedRect(body, 6, 6);
    p.setBrush(QColor(60, 70, 90));
    // The cabin starts 0.55 h above the body and is 0.6 h high, so it overlaps the body slightly
    // and leaves no gap between them.
    p.drawRoundedRect(QRectF(body.left() + w * 0.15, body.top() - h * 0.55, w * 0.7, h * 0.6), 5, 5);
    p.setBrush(QColor(255, 200, 60));
    p.drawRect(QRectF(body.left() + 4, body.top() + h * 0.3, w * 0.12, h * 0.25));
    p.drawRect(QRectF(body.right() - 4 - w * 0.12, body.top() + h * 0.3, w * 0.12, h * 0.25));
  });
}

QPixmap exerciseIllustration(int width, int height) {
  return painted(width, height, [&](QPainter& p) {
    p.fillRect(QRect(0, 0, width, height), QColor(110, 140, 85));
    // The exam ground from above: a hill ramp, a box and a row of cones.
    p.setBrush(QColor(85, 85, 90));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(width * 0.1, height * 0.05, width * 0.8, height * 0.9));
    p.setBrush(QColor(240, 240, 240));
    p.drawRect(QRectF(width * 0.2, height * 0.1, width * 0.25, height * 0.18));
    p.setBrush(QColor(255, 140, 0));
    // Five cones in one column, from 15% to 71% of the height in steps of 14%.
    for (int i = 0; i < 5; ++i)
      p.drawEllipse(QPointF(width * 0.7, height * (0.15 + 0.14 * i)), width * 0.025, width * 0.025);
    p.setPen(QPen(QColor(240, 240, 240), 3, Qt::DashLine));
    // Without this the dashed rectangle would be filled with the orange left over from the cones.
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(width * 0.2, height * 0.6, width * 0.35, height * 0.25));
  });
}

QPixmap cityIllustration(int width, int height) {
  return painted(width, height, [&](QPainter& p) {
    p.fillRect(QRect(0, 0, width, height), QColor(110, 140, 85));
    // A town from above: an avenue and a cross street meeting at a lit
    // crossing, blocks of houses with trees between them.
    const double ax = width * 0.5, ay = height * 0.45;  // the crossing
    const double road = width * 0.2;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(175, 175, 170));  // pavements
    // The pavements are 6 pixels wider than the road on each side; the road drawn over them leaves
    // just those strips visible.
    p.drawRect(QRectF(ax - road / 2 - 6, 0, road + 12, height));
    p.drawRect(QRectF(0, ay - road / 2 - 6, width, road + 12));
    p.setBrush(QColor(85, 85, 90));
    p.drawRect(QRectF(ax - road / 2, 0, road, height));
    p.drawRect(QRectF(0, ay - road / 2, width, road));
    // Centre lines, broken off before the crossing.
    p.setPen(QPen(QColor(240, 240, 240), 2, Qt::DashLine));
    p.drawLine(QPointF(ax, 0), QPointF(ax, ay - road / 2 - 4));
    p.drawLine(QPointF(ax, ay + road / 2 + 4), QPointF(ax, height));
    p.drawLine(QPointF(0, ay), QPointF(ax - road / 2 - 4, ay));
    p.drawLine(QPointF(ax + road / 2 + 4, ay), QPointF(width, ay));
    // Stop lines and the four lights of the crossing.
    p.setPen(QPen(QColor(240, 240, 240), 3));
    // Each stop line spans half the avenue, the left half above the crossing and the right half
    // below, which are the approaching lanes in right-hand traffic.
    p.drawLine(QPointF(ax - road / 2, ay - road / 2 - 8), QPointF(ax, ay - road / 2 - 8));
    p.drawLine(QPointF(ax, ay + road / 2 + 8), QPointF(ax + road / 2, ay + road / 2 + 8));
    p.setPen(Qt::NoPen);
    const QColor lights[4] = {QColor(220, 40, 40), QColor(60, 200, 60), QColor(220, 40, 40), QColor(60, 200, 60)};
    // The corners run clockwise from the top left, so the alternating colours put red on one
    // diagonal and green on the other.
    const QPointF corners[4] = {{ax - road / 2 - 10, ay - road / 2 - 10}, {ax + road / 2 + 10, ay - road / 2 - 10},
                                {ax + road / 2 + 10, ay + road / 2 + 10}, {ax - road / 2 - 10, ay + road / 2 + 10}};
    for (int i = 0; i < 4; ++i) {
      p.setBrush(lights[i]);
      p.drawEllipse(corners[i], width * 0.02, width * 0.02);
    }
    // Houses: roofs in a few colours, set back from the pavement.
    const QColor roofs[3] = {QColor(170, 80, 60), QColor(120, 120, 140), QColor(190, 150, 90)};
    // Runs on through both columns instead of restarting. The left column gets roofs 0, 1, 2, 0
    // and the right one 1, 2, 0, 1, so houses facing each other differ in colour.
    int n = 0;
    for (double x : {width * 0.05, ax + road / 2 + width * 0.08})
      for (double y : {height * 0.04, height * 0.2, ay + road / 2 + height * 0.06, ay + road / 2 + height * 0.24}) {
        p.setBrush(roofs[n++ % 3]);
        p.drawRect(QRectF(x, y, width * 0.24, height * 0.11));
      }
    // Trees along the avenue.
    p.setBrush(QColor(50, 100, 45));
    for (double y = height * 0.05; y < height; y += height * 0.09) {
      // Leaves out trees that would stand on the cross street or close to it.
      if (std::abs(y - ay) < road) continue;
      p.drawEllipse(QPointF(ax - road / 2 - 14, y), width * 0.025, width * 0.025);
      p.drawEllipse(QPointF(ax + road / 2 + 14, y), width * 0.025, width * 0.025);
    }
    // The training car in the avenue's right lane, before the crossing.
    p.setBrush(QColor(230, 230, 230));
    // The car takes 12% to 34% of the road's width to the right of the centre line, inside the
    // right lane, which ends at 50%.
    p.drawRoundedRect(QRectF(ax + road * 0.12, ay + road / 2 + height * 0.12, road * 0.22, height * 0.07), 3, 3);
  });
}

QIcon programIcon() {
  QPixmap pm(32, 32);
  // Needed because a new pixmap is undefined and the wheel leaves the corners uncovered. The rim
  // reaches 14 pixels from the centre, pen included, and so fits the 32 pixel square.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // A steering wheel.
  p.setPen(QPen(QColor(40, 40, 40), 4));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(16, 16), 12, 12);
  p.setPen(QPen(QColor(40, 40, 40), 3));
  p.drawLine(QPointF(4, 16), QPointF(28, 16));
  p.drawLine(QPointF(16, 16), QPointF(16, 28));
  p.setBrush(QColor(200, 30, 30));
  p.setPen(Qt::NoPen);
  // The hub comes last to cover the point where the spokes meet.
  p.drawEllipse(QPointF(16, 16), 4, 4);
  return QIcon(pm);
}

}  // namespace tkr
