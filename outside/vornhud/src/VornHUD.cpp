/*
 * Implements an overlay camera whose content sits in five groups, each with its own render bin, so
 * that layering comes from bin numbers and not from depth. Named texts and bars live in maps
 * beside the scene graph, and an item is added to or removed from both together. The update
 * traversal drives expiry through a callback that the constructor installs. Mouse shapes are kept
 * in window coordinates and converted when their geometry is built, while tool bars and point
 * boxes are hit-tested in display space, with one raw pointer recording which box has the focus.
 */
#include <hud/VornHUD.h>

#include <osg/BlendFunc>
#include <osg/LineWidth>
#include <osg/Timer>

#include <algorithm>

#include "hudgeom.h"

namespace {

// A function-local static is built on first use, and returning it by reference lets the setter and
// now() share one clock.
std::function<double()>& testClock() {
  static std::function<double()> clock;
  return clock;
}

// Removes timed-out texts on every update traversal.
class ExpireTexts : public osg::NodeCallback {
 public:
  // The cast holds only because the callback is installed on a VornHUD. Without the traverse call,
  // the update traversal would stop here and never reach the children.
  void operator()(osg::Node* node, osg::NodeVisitor* nv) override {
    static_cast<VornHUD*>(node)->expireTexts();
    traverse(node, nv);
  }
};

// The override flag makes this bin win over bins set further down in the added nodes, which could
// otherwise leave their layer.
void drawIn(osg::Node* n, int bin) {
  osg::StateSet* ss = n->getOrCreateStateSet();
  ss->setRenderBinDetails(bin, "RenderBin", osg::StateSet::OVERRIDE_RENDERBIN_DETAILS);
}

}  // namespace

VornHUD::VornHUD() {
  setName("vornHUD");
  // An absolute frame ignores the transforms of parent nodes, so moving the scene's camera does
  // not move the display.
  setReferenceFrame(osg::Transform::ABSOLUTE_RF);
  setProjectionMatrixAsOrtho2D(0.0, displayWidth_, 0.0, displayHeight_);
  setViewMatrix(osg::Matrix::identity());
  setClearMask(0);  // drawn over the scene, which keeps its picture
  setRenderOrder(osg::Camera::POST_RENDER);
  setAllowEventFocus(false);
  osg::StateSet* ss = getOrCreateStateSet();
  // PROTECTED keeps these modes even when a state set higher up uses OVERRIDE.
  ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
  ss->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
  // A rectangle dragged left or a bar of negative length has reversed winding, and culling would
  // hide it.
  ss->setMode(GL_CULL_FACE, osg::StateAttribute::OFF);
  ss->setAttributeAndModes(new osg::LineWidth(2.0f));

  nodes_ = new osg::Group;
  toolBars_ = new osg::Group;
  bars_ = new osg::Geode;
  lines_ = new osg::Geode;
  texts_ = new osg::Geode;
  // Draw order: added nodes (backdrops), tool bars, bars, lines, texts.
  drawIn(nodes_.get(), 10);
  drawIn(toolBars_.get(), 11);
  drawIn(bars_.get(), 12);
  drawIn(lines_.get(), 13);
  drawIn(texts_.get(), 14);
  bars_->getOrCreateStateSet()->setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
  for (osg::Node* n : {static_cast<osg::Node*>(nodes_.get()), static_cast<osg::Node*>(toolBars_.get()),
                       static_cast<osg::Node*>(bars_.get()), static_cast<osg::Node*>(lines_.get()),
                       static_cast<osg::Node*>(texts_.get())})
    addChild(n);
  setUpdateCallback(new ExpireTexts);
}

VornHUD::~VornHUD() = default;

double VornHUD::now() {
  if (testClock()) return testClock()();
  return osg::Timer::instance()->time_s();
}

void VornHUD::setClockForTest(std::function<double()> clock) { testClock() = std::move(clock); }

// --- texts and bars ----------------------------------------------------------

void VornHUD::addText(const std::string& name, double x, double y, const std::string& text,
                      const osg::Vec4f& colour, double size, osgText::TextBase::AlignmentType alignment,
                      osgText::Text::BackdropType backdrop) {
  // The lookup creates an empty item for a new name; the null text in it then triggers the
  // one-time setup below.
  TextItem& item = textItems_[name];
  if (!item.text.valid()) {
    item.text = new osgText::Text;
    item.text->setName(name);
    // Texts are rewritten between frames, and DYNAMIC makes a threaded viewer finish drawing them
    // before the next update changes them.
    item.text->setDataVariance(osg::Object::DYNAMIC);
    item.text->setFont(vornhud::font());
    item.text->setFontResolution(48, 48);
    item.text->setCharacterSizeMode(osgText::TextBase::OBJECT_COORDS);
    item.text->setAxisAlignment(osgText::TextBase::XY_PLANE);
    texts_->addDrawable(item.text.get());
  }
  // Writing a text again cancels its earlier timeout, which is why addTextTimeout sets the expiry
  // after calling addText.
  item.expires = -1.0;
  osgText::Text* t = item.text.get();
  // Starting from the full size each time keeps an earlier shrink by keepInside from adding up.
  t->setCharacterSize(static_cast<float>(size));
  t->setPosition(osg::Vec3(static_cast<float>(x), static_cast<float>(y), 0.0f));
  t->setColor(colour);
  t->setAlignment(alignment);
  t->setBackdropType(backdrop);
  t->setText(text, osgText::String::ENCODING_UTF8);
  // Fitting comes last because it measures the box that the size, place, alignment and string
  // above produce.
  if (keepTextsInside_) keepInside(t, size);
}

// Fits the width only. With a display 1024 wide, a left-aligned text of size 20 at x = 900 that is
// 200 wide ends at 1100; the limit is 1020, so f = 120 / 200 = 0.6 and the size becomes 12.
void VornHUD::keepInside(osgText::Text* text, double size) const {
  // The laid-out box holds the anchor; glyphs scale with the character
  // size, so the box scales about the anchor by the same factor.
  const osg::BoundingBox& bb = text->getBoundingBox();
  if (!bb.valid()) return;
  const double x = text->getPosition().x();
  const double left = kTextMargin, right = displayWidth_ - kTextMargin;
  double f = 1.0;
  // The second test keeps the divisor above zero. A centred text can exceed both edges, and the
  // smaller factor then wins.
  if (bb.xMax() > right && bb.xMax() > x) f = std::min(f, (right - x) / (bb.xMax() - x));
  if (bb.xMin() < left && bb.xMin() < x) f = std::min(f, (x - left) / (x - bb.xMin()));
  // An anchor that is itself on or beyond the limit gives a factor of zero or less, and the text
  // keeps its size.
  if (f > 0.0 && f < 1.0) text->setCharacterSize(static_cast<float>(size * f));
}

void VornHUD::addTextTimeout(double seconds, const std::string& name, double x, double y, const std::string& text,
                             const osg::Vec4f& colour, double size, osgText::TextBase::AlignmentType alignment,
                             osgText::Text::BackdropType backdrop) {
  addText(name, x, y, text, colour, size, alignment, backdrop);
  textItems_[name].expires = now() + seconds;
}

void VornHUD::addBar(const std::string& name, double x, double y, double length, double height,
                     const osg::Vec4f& colour) {
  osg::ref_ptr<osg::Geometry>& g = barItems_[name];
  if (!g.valid()) {
    g = vornhud::makeQuad(x, y, x + length, y + height, 0.0, colour);
    g->setName(name);
    bars_->addDrawable(g.get());
    return;
  }
  vornhud::setCorners(g.get(), x, y, x + length, y + height, 0.0);
  // The cast relies on makeQuad having stored its colours as a Vec4Array; dirty() then marks the
  // array so that the new colour reaches the graphics card.
  auto* c = static_cast<osg::Vec4Array*>(g->getColorArray());
  (*c)[0] = colour;
  c->dirty();
}

void VornHUD::clearText(const std::string& name) {
  auto t = textItems_.find(name);
  if (t != textItems_.end()) {
    texts_->removeDrawable(t->second.text.get());
    textItems_.erase(t);
  }
  // Texts and bars have separate maps, so one name can stand for both, and both are removed.
  auto b = barItems_.find(name);
  if (b != barItems_.end()) {
    bars_->removeDrawable(b->second.get());
    barItems_.erase(b);
  }
}

bool VornHUD::hasText(const std::string& name) const {
  return textItems_.count(name) != 0 || barItems_.count(name) != 0;
}

osgText::Text* VornHUD::getText(const std::string& name) const {
  auto t = textItems_.find(name);
  return t == textItems_.end() ? nullptr : t->second.text.get();
}

double VornHUD::getTextWidth(const std::string& name) const {
  osgText::Text* t = getText(name);
  if (!t) return 0.0;
  const osg::BoundingBox& bb = t->getBoundingBox();
  return bb.valid() ? bb.xMax() - bb.xMin() : 0.0;
}

// Names are copied first because clearText erases from the map being looped over.
void VornHUD::expireTexts() {
  const double t = now();
  std::vector<std::string> done;
  for (const auto& [name, item] : textItems_)
    if (item.expires >= 0.0 && t >= item.expires) done.push_back(name);
  for (const std::string& name : done) clearText(name);
}

// --- nodes and display -------------------------------------------------------

bool VornHUD::addNode(osg::Node* node) {
  // An osg::Group accepts the same child twice and would draw it twice, hence the check.
  if (!node || nodes_->containsNode(node)) return false;
  return nodes_->addChild(node);
}

bool VornHUD::removeNode(osg::Node* node) { return node && nodes_->removeChild(node); }

bool VornHUD::containsNode(const osg::Node* node) const { return node && nodes_->containsNode(node); }

// A zero mask also stops the update traversal, so timed texts do not expire while hidden; overdue
// ones go at the first update after showing.
void VornHUD::setVisible(bool visible) { setNodeMask(visible ? ~0u : 0u); }

void VornHUD::setDisplaySize(double width, double height) {
  if (width <= 0.0 || height <= 0.0) return;
  displayWidth_ = width;
  displayHeight_ = height;
  setProjectionMatrixAsOrtho2D(0.0, displayWidth_, 0.0, displayHeight_);
  // The rectangle is stored in window coordinates and must be converted again; texts and bars keep
  // their coordinates, and texts are not fitted anew.
  updateRectangle();
}

// --- rubber band and rectangle ------------------------------------------------

void VornHUD::setWindowSize(int width, int height) {
  windowWidth_ = width;
  windowHeight_ = height;
}

// In a 1920 x 1080 window the point (960, 540) becomes (512, 384) on the default display. An unset
// size leaves that axis unscaled, and y is not flipped.
osg::Vec2f VornHUD::windowToDisplay(float x, float y) const {
  const double sx = windowWidth_ > 0 ? displayWidth_ / windowWidth_ : 1.0;
  const double sy = windowHeight_ > 0 ? displayHeight_ / windowHeight_ : 1.0;
  return osg::Vec2f(static_cast<float>(x * sx), static_cast<float>(y * sy));
}

void VornHUD::setStartRect(float x, float y) {
  rectStart_.set(x, y);
  rectEnd_.set(x, y);
  rectVisible_ = true;
  updateRectangle();
}

void VornHUD::setEndRect(float x, float y) {
  // While no rectangle is started, this only stores the corner; setStartRect is what makes it
  // visible.
  rectEnd_.set(x, y);
  updateRectangle();
}

void VornHUD::resetRectangle() {
  rectStart_.set(0.0f, 0.0f);
  rectEnd_.set(0.0f, 0.0f);
  rectVisible_ = false;
  updateRectangle();
}

void VornHUD::updateRectangle() {
  if (!rectVisible_) {
    // Only the drawable is detached; the geometry is kept and attached again by the next visible
    // update.
    if (rectangle_.valid()) lines_->removeDrawable(rectangle_.get());
    return;
  }
  const osg::Vec2f a = windowToDisplay(rectStart_.x(), rectStart_.y());
  const osg::Vec2f b = windowToDisplay(rectEnd_.x(), rectEnd_.y());
  if (!rectangle_.valid()) rectangle_ = vornhud::makeFrame(a.x(), a.y(), b.x(), b.y(), osg::Vec4f(1, 1, 0, 1));
  else vornhud::setCorners(rectangle_.get(), a.x(), a.y(), b.x(), b.y(), 0.0);
  if (!lines_->containsDrawable(rectangle_.get())) lines_->addDrawable(rectangle_.get());
}

void VornHUD::setRubberBand(bool on) {
  rubberBand_ = on;
  // Turning the band on draws nothing until showRubberBand supplies its ends.
  if (!on && band_.valid()) lines_->removeDrawable(band_.get());
}

void VornHUD::showRubberBand(const osg::Vec2f& from, const osg::Vec2f& to) {
  if (!rubberBand_) return;
  const osg::Vec2f a = windowToDisplay(from.x(), from.y());
  const osg::Vec2f b = windowToDisplay(to.x(), to.y());
  if (!band_.valid()) band_ = vornhud::makeLine(a, b, osg::Vec4f(1, 1, 0, 1));
  else vornhud::setLine(band_.get(), a, b);
  if (!lines_->containsDrawable(band_.get())) lines_->addDrawable(band_.get());
}

// --- tool bars and point boxes --------------------------------------------------

void VornHUD::addToolBar(VornToolBar* bar) {
  if (!bar) return;
  for (const auto& b : toolBarList_)
    if (b.get() == bar) return;
  toolBarList_.push_back(bar);
  toolBars_->addChild(bar->getNode());
}

void VornHUD::removeToolBar(VornToolBar* bar) {
  auto it = std::find_if(toolBarList_.begin(), toolBarList_.end(),
                         [&](const osg::ref_ptr<VornToolBar>& b) { return b.get() == bar; });
  if (it == toolBarList_.end()) return;
  // The node goes first, since erasing the entry may release the last reference to the bar.
  toolBars_->removeChild(bar->getNode());
  toolBarList_.erase(it);
}

// Tool bars are asked before boxes, in the order they were added, and a hit on a button leaves the
// focus alone. Other button numbers only query the name. Where boxes overlap, the last in name
// order gets the focus, because the loop does not stop at a hit.
std::string VornHUD::checkButtons(float x, float y, int button) {
  for (const auto& bar : toolBarList_) {
    if (VornButton* b = bar->buttonAt(x, y)) {
      if (button == 1) bar->select(b->getName());
      return b->getName();
    }
  }
  if (button == 1) {
    VornEditPointBox* hit = nullptr;
    for (const auto& [name, box] : boxes_)
      if (box->contains(x, y)) hit = box.get();
    setFocus(hit);
  }
  return "";
}

VornButton* VornHUD::getButton(const std::string& name) const {
  for (const auto& bar : toolBarList_)
    if (VornButton* b = bar->getButton(name)) return b;
  return nullptr;
}

void VornHUD::addEditPointBox(const std::string& name, VornEditPointBox* box) {
  if (!box) return;
  removeEditPointBox(name);
  boxes_[name] = box;
  toolBars_->addChild(box->getNode());
}

void VornHUD::removeEditPointBox(const std::string& name) {
  auto it = boxes_.find(name);
  if (it == boxes_.end()) return;
  // The focus is a raw pointer and must be dropped before the map releases the box, or it could
  // dangle.
  if (focus_ == it->second.get()) setFocus(nullptr);
  toolBars_->removeChild(it->second->getNode());
  boxes_.erase(it);
}

VornEditPointBox* VornHUD::getEditPointBox(const std::string& name) const {
  auto it = boxes_.find(name);
  return it == boxes_.end() ? nullptr : it->second.get();
}

VornEditPointBox* VornHUD::getFocus() const {
  // A box ends its own editing with Return or Escape.
  return focus_ && focus_->editing_ ? focus_ : nullptr;
}

void VornHUD::setFocus(VornEditPointBox* box) {
  // The previous box stops editing before the new one starts, so at most one box edits through
  // this path. Passing the same box again restarts its editing after Return or Escape.
  if (focus_ && focus_ != box) focus_->setEditing(false);
  focus_ = box;
  if (focus_) focus_->setEditing(true);
}
