// The head-up display without drawing: items by name, layout widths, timed
// texts, nodes, the rubber band, tool bars and point boxes.
#include <gtest/gtest.h>

#include <osg/BlendFunc>
#include <osgUtil/UpdateVisitor>

#include <string>

#include <hud/VornHUD.h>

namespace {

const osg::Vec4f kRed(1, 0, 0, 1);

TEST(VornHUD, TextWidthIsValidAtOnceAndGrowsWithTheText) {
  osg::ref_ptr<VornHUD> hud = new VornHUD;
  double last = 0.0;
  for (const char* text : {"1", "12", "12 км", "12 км/ч", "Маршрут: Ленина - Садовая"}) {
    // The name stays the same, so the one text is replaced and its width taken anew, with no frame
    // drawn in between. As last starts at 0, the first width must already be positive.
    hud->addText("routeText0", 10, 20, text, kRed, 32);
    const double w = hud->getTextWidth("routeText0");
    EXPECT_GT(w, last) << text;
    last = w;
  }
  // Twice the size, twice the width.
  hud->addText("a", 0, 0, "Ширина", kRed, 20);
  const double w20 = hud->getTextWidth("a");
  hud->addText("a", 0, 0, "Ширина", kRed, 40);
  // The tolerance is 5% of the smaller width: if size 20 gives 60, size 40 may give 117 to 123.
  EXPECT_NEAR(hud->getTextWidth("a"), 2 * w20, 0.05 * w20);
  EXPECT_EQ(hud->getTextWidth("none"), 0.0);
  hud->addText("empty", 0, 0, "", kRed, 32);
  EXPECT_EQ(hud->getTextWidth("empty"), 0.0);
}

// Texts kept inside: one that would run past an edge shrinks about its
// anchor until it ends inside the margin; one that fits, and every text of
// a display that does not keep them inside, keeps its size.
TEST(VornHUD, TextsKeptInsideShrinkToTheDisplayAboutTheirAnchor) {
  const std::string longLine(120, 'W');
  using A = osgText::TextBase::AlignmentType;
  // The rows hold pointers into longLine, which must outlive them unchanged. The text at 900 has
  // only 124 units before the display edge at 1024; the right-aligned row runs past the left edge,
  // the centred one past both.
  const struct {
    double x;
    A alignment;
    const char* text;
    bool keep, shrinks;
  } cases[] = {
      {10, A::LEFT_BASE_LINE, longLine.c_str(), true, true},
      {10, A::LEFT_BASE_LINE, longLine.c_str(), false, false},
      {900, A::LEFT_BASE_LINE, "F9 BAD(WriteZn1)", true, true},
      {1000, A::RIGHT_BASE_LINE, longLine.c_str(), true, true},
      {512, A::CENTER_BASE_LINE, longLine.c_str(), true, true},
      {10, A::LEFT_BASE_LINE, "F1 - справка", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text).substr(0, 20) + " at " + std::to_string(c.x));
    osg::ref_ptr<VornHUD> hud = new VornHUD;
    hud->setKeepTextsInside(c.keep);
    hud->addText("line", c.x, 700, c.text, kRed, 20, c.alignment);
    const osgText::Text* t = hud->getText("line");
    ASSERT_NE(t, nullptr);
    // Only the size may change: the anchor stays where it was asked for, whether the text shrinks
    // or not.
    EXPECT_EQ(t->getPosition(), osg::Vec3(static_cast<float>(c.x), 700, 0));
    const osg::BoundingBox& bb = t->getBoundingBox();
    if (!c.shrinks) {
      EXPECT_FLOAT_EQ(t->getCharacterHeight(), 20.f);
      continue;
    }
    EXPECT_LT(t->getCharacterHeight(), 20.f);
    EXPECT_GT(t->getCharacterHeight(), 1.f);
    EXPECT_GE(bb.xMin(), VornHUD::kTextMargin - 0.01);
    EXPECT_LE(bb.xMax(), 1024 - VornHUD::kTextMargin + 0.01);
    // Shrunk no more than it must: it reaches the margin it ran past.
    EXPECT_TRUE(bb.xMax() > 1024 - VornHUD::kTextMargin - 1 || bb.xMin() < VornHUD::kTextMargin + 1);
  }
}

TEST(VornHUD, AddTextReplacesByNameAndClearRemoves) {
  osg::ref_ptr<VornHUD> hud = new VornHUD;
  hud->addText("perakTimer", 950, 100, "0:10", osg::Vec4f(0, 1, 1, 1), 32);
  // Borrowed from the display: it stays good across the second addText(), which changes the item
  // in place, but must not be used once clearText() has removed the item.
  osgText::Text* t = hud->getText("perakTimer");
  ASSERT_NE(t, nullptr);
  hud->addText("perakTimer", 900, 90, "Время", kRed, 24, osgText::TextBase::CENTER_CENTER,
               osgText::Text::OUTLINE);
  EXPECT_EQ(hud->getText("perakTimer"), t);  // the same item, changed
  EXPECT_EQ(t->getText().createUTF8EncodedString(), "Время");
  EXPECT_EQ(t->getPosition(), osg::Vec3(900, 90, 0));
  EXPECT_EQ(t->getColor(), kRed);
  EXPECT_FLOAT_EQ(t->getCharacterHeight(), 24.0f);
  EXPECT_EQ(t->getAlignment(), osgText::TextBase::CENTER_CENTER);
  EXPECT_EQ(t->getBackdropType(), osgText::Text::OUTLINE);
  hud->clearText("perakTimer");
  EXPECT_FALSE(hud->hasText("perakTimer"));
  hud->clearText("perakTimer");  // nothing there: nothing happens
  hud->addText("perakTimer", 950, 100, "0:11", kRed, 32);
  EXPECT_TRUE(hud->hasText("perakTimer"));
}

TEST(VornHUD, TimedTextGoesAfterItsTimeUnlessRewritten) {
  double clock = 10.0;
  // The clock is set for the class, not for one display, and the lambda refers to a local
  // variable, so it has to be taken back before the test returns.
  VornHUD::setClockForTest([&] { return clock; });
  osg::ref_ptr<VornHUD> hud = new VornHUD;
  hud->addTextTimeout(3.0, "rulesText", 512, 400, "Начало маршрута", kRed, 24,
                      osgText::TextBase::CENTER_CENTER, osgText::Text::NONE);
  hud->addTextTimeout(3.0, "stateRecorderText", 512, 350, "Запись", kRed, 24);
  osgUtil::UpdateVisitor uv;
  clock = 12.9;
  // Expiry takes effect in the update traversal, which this call performs without a viewer. At
  // 12.9 only 2.9 of the 3 seconds have passed.
  hud->accept(uv);
  EXPECT_TRUE(hud->hasText("rulesText"));
  hud->addText("stateRecorderText", 512, 350, "Запись идёт", kRed, 24);  // now without a time limit
  // Exactly 3 seconds after 10.0: reaching the limit already counts as expired. The other text had
  // the same limit until addText() under its name lifted it.
  clock = 13.0;
  hud->accept(uv);
  EXPECT_FALSE(hud->hasText("rulesText"));
  EXPECT_TRUE(hud->hasText("stateRecorderText"));
  VornHUD::setClockForTest(nullptr);
}

TEST(VornHUD, BarsAreReplacedAndClearedByName) {
  osg::ref_ptr<VornHUD> hud = new VornHUD;
  hud->addBar("flManClutchBar", 200, 618, 100, 30, osg::Vec4f(1, 1, 0, 1));
  // Bars answer to hasText() and clearText() as texts do. This call replaces the first bar, so a
  // single clear leaves none under the name.
  hud->addBar("flManClutchBar", 200, 618, 150, 30, osg::Vec4f(1, 1, 0, 1));
  EXPECT_TRUE(hud->hasText("flManClutchBar"));
  hud->clearText("flManClutchBar");
  EXPECT_FALSE(hud->hasText("flManClutchBar"));
}

TEST(VornHUD, NodesComeAndGoAndComeBack) {
  osg::ref_ptr<VornHUD> hud = new VornHUD;
  osg::ref_ptr<osg::Geode> backdrop = createSreenAlignedQuad(10, 10, 1014, 758, -0.5, osg::Vec4f(1, 1, 1, 0.8f), true);
  EXPECT_TRUE(hud->addNode(backdrop.get()));
  EXPECT_FALSE(hud->addNode(backdrop.get()));  // shown once only
  EXPECT_TRUE(hud->containsNode(backdrop.get()));
  EXPECT_TRUE(hud->removeNode(backdrop.get()));
  EXPECT_FALSE(hud->containsNode(backdrop.get()));
  // The local ref_ptr keeps the quad alive after removeNode(), so the same node can be added
  // again.
  EXPECT_TRUE(hud->addNode(backdrop.get()));
  hud->setVisible(false);
  EXPECT_FALSE(hud->isVisible());
  hud->setVisible(true);
  EXPECT_TRUE(hud->isVisible());
}

TEST(VornHUD, QuadsCoverTheirCorners) {
  osg::ref_ptr<osg::Geode> a = createSreenAlignedQuad(5, 518, 420, 763, -0.5, osg::Vec4f(1, 1, 1, 0.8f), true);
  const osg::BoundingBox bb = a->getBoundingBox();
  EXPECT_FLOAT_EQ(bb.xMin(), 5);
  EXPECT_FLOAT_EQ(bb.yMin(), 518);
  EXPECT_FLOAT_EQ(bb.xMax(), 420);
  EXPECT_FLOAT_EQ(bb.yMax(), 763);
  EXPECT_FLOAT_EQ(bb.zMin(), -0.5f);
  EXPECT_NE(a->getStateSet()->getAttribute(osg::StateAttribute::BLENDFUNC), nullptr);
  // The short form takes a width and a height instead of corners and, without the last flag, sets
  // no blend function.
  osg::ref_ptr<osg::Geode> b = createSreenAlignedQuad(1280, 1024 + 200, osg::Vec4f(0, 0, 0, 1));
  EXPECT_FLOAT_EQ(b->getBoundingBox().xMax(), 1280);
  EXPECT_FLOAT_EQ(b->getBoundingBox().yMax(), 1224);
  EXPECT_EQ(b->getStateSet()->getAttribute(osg::StateAttribute::BLENDFUNC), nullptr);
}

TEST(VornHUD, RectangleAndRubberBandInWindowCoordinates) {
  osg::ref_ptr<VornHUD> hud = new VornHUD;
  hud->setWindowSize(2048, 1536);
  // The display is 1024 by 768 units, so a window twice that size halves the coordinates: 1024 / 2
  // = 512 and 768 / 2 = 384.
  EXPECT_EQ(hud->windowToDisplay(1024, 768), osg::Vec2f(512, 384));
  EXPECT_FALSE(hud->getRectangleVisibility());
  // Setting the start also shows the rectangle and moves the end to the same point, so it begins
  // with no extent. The getters give back window coordinates, not display units.
  hud->setStartRect(100, 200);
  EXPECT_TRUE(hud->getRectangleVisibility());
  EXPECT_EQ(hud->getEndRect(), osg::Vec2f(100, 200));
  hud->setEndRect(300, 250);
  EXPECT_EQ(hud->getStartRect(), osg::Vec2f(100, 200));
  EXPECT_EQ(hud->getEndRect(), osg::Vec2f(300, 250));
  hud->resetRectangle();
  EXPECT_FALSE(hud->getRectangleVisibility());
  EXPECT_EQ(hud->getStartRect(), osg::Vec2f(0, 0));

  EXPECT_FALSE(hud->isRubberBand());
  hud->setRubberBand(true);
  EXPECT_TRUE(hud->isRubberBand());
  hud->showRubberBand(osg::Vec2f(0, 0), osg::Vec2f(10, 10));
  hud->setRubberBand(false);
  hud->showRubberBand(osg::Vec2f(0, 0), osg::Vec2f(10, 10));  // off: nothing drawn
  EXPECT_FALSE(hud->isRubberBand());
}

TEST(VornHUD, ToolBarButtonsAreFoundAndSelected) {
  osg::ref_ptr<VornHUD> hud = new VornHUD;
  osg::ref_ptr<VornToolBar> left = new VornToolBar;
  // The buttons are 128 by 64 from their lower left corners, at x = 5 and y = 400, 300, 200 and
  // 100. They must be found and selected even though their image files do not exist.
  for (int i = 1; i <= 4; ++i)
    left->addButton(new VornButton("but" + std::to_string(i) + "l", 5, 500 - 100 * i, 128, 64,
                                   "no/such/butts.bmp", "no/such/descr.bmp"));
  left->select("but1l");
  hud->addToolBar(left.get());
  struct Case {
    float x, y;
    int button;
    const char* name;
    const char* selected;
  };
  // The rows must stay in order, since the selection carries over. (132, 330) is inside the second
  // button, which spans x 5 to 133 and y 300 to 364, while (140, 300) is just past it. A press
  // with button 4 reports the fourth's name but leaves the second selected, as do presses that hit
  // nothing.
  const Case cases[] = {
      {10, 410, 1, "but1l", "but1l"}, {132, 330, 1, "but2l", "but2l"}, {60, 120, 4, "but4l", "but2l"},
      {500, 300, 1, "", "but2l"},     {140, 300, 1, "", "but2l"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hud->checkButtons(c.x, c.y, c.button), c.name);
    EXPECT_EQ(left->getSelected()->getName(), c.selected);
  }
  ASSERT_NE(hud->getButton("but3l"), nullptr);
  EXPECT_NE(hud->getButton("but3l")->getDescription(), nullptr);
  EXPECT_EQ(hud->getButton("but9l"), nullptr);
  hud->removeToolBar(left.get());
  EXPECT_EQ(hud->checkButtons(10, 410, 1), "");
}

TEST(VornHUD, PointBoxShowsAndTakesPoints) {
  osg::ref_ptr<VornHUD> hud = new VornHUD;
  osg::ref_ptr<VornEditPointBox> prev = new VornEditPointBox(10, 740, 20, "prev ");
  hud->addEditPointBox("prev", prev.get());
  EXPECT_EQ(hud->getEditPointBox("prev"), prev.get());
  prev->setPoint(120, -35);
  EXPECT_EQ(prev->getShownText(), "prev 120 -35");
  EXPECT_EQ(hud->getFocus(), nullptr);
  EXPECT_FALSE(prev->handleKey('1'));  // no focus: not taken

  hud->checkButtons(20, 745, 1);
  ASSERT_EQ(hud->getFocus(), prev.get());
  // Typing starts afresh instead of adding to "120 -35". Digits, the space and the minus are
  // taken, the x is not, and the underscore at the end shows while the box is being edited.
  for (int k : {'3', '0', '0', ' ', '-', '4', '5', 'x'}) prev->handleKey(k);
  EXPECT_EQ(prev->getShownText(), "prev 300 -45_");
  // Removes the 5, so Return stores 300 and -4 and gives up the focus.
  prev->handleKey(0xFF08);  // BackSpace
  EXPECT_TRUE(prev->handleKey(0xFF0D));  // Return
  int x = 0, y = 0;
  ASSERT_TRUE(prev->getPoint(x, y));
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, -4);
  EXPECT_EQ(hud->getFocus(), nullptr);

  // Unreadable input keeps the old point.
  hud->checkButtons(20, 745, 1);
  // Eleven nines make 99999999999, above the 32-bit limit of 2147483647, so the input cannot
  // become a point although the second number is fine.
  for (int k : {'9', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9', ' ', '1'}) prev->handleKey(k);
  prev->handleKey(0xFF0D);
  ASSERT_TRUE(prev->getPoint(x, y));
  EXPECT_EQ(x, 300);
  // A click elsewhere takes the focus away.
  hud->checkButtons(20, 745, 1);
  hud->checkButtons(600, 300, 1);
  EXPECT_EQ(hud->getFocus(), nullptr);
}

}  // namespace
