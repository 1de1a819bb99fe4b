/*
 * Draws buttons, gathers them into tool bars, and shows boxes in which a point is typed as two
 * whole numbers. Hit tests compare against the same coordinates the shapes are drawn with, so
 * pointer positions must arrive in those units. A point box keeps its accepted point apart from
 * the text being typed: keys change only the text, and Enter passes it through parsePoint to
 * become the point. Each change of a box ends in refresh(), which rebuilds the displayed string
 * from the current state.
 */
#include <osgDB/ReadFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <hud/VornHUD.h>
#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include "hudgeom.h"

namespace {

osg::ref_ptr<osg::Image> readImage(const std::string& file) {
  // An empty name gives null without a message; a failed read also gives null but is reported.
  if (file.empty()) return nullptr;
  osg::ref_ptr<osg::Image> image = kvo::readImageFile(kvo::nativePath(file));
  if (!image.valid()) std::fprintf(stderr, "hud: cannot read image \"%s\"\n", file.c_str());
  return image;
}

// Two whole numbers separated by spaces, each within the plan's range.
bool parsePoint(const std::string& s, long& x, long& y) {
  const char* p = s.c_str();
  char* end = nullptr;
  long v[2];
  for (long& n : v) {
    while (*p == ' ') ++p;
    // strtol sets errno on overflow but does not clear it, so a stale value would reject a good
    // number.
    errno = 0;
    n = std::strtol(p, &end, 10);
    // end == p means no digits were found, as in an empty text or a lone "-".
    if (end == p || errno != 0 || n < -1000000 || n > 1000000) return false;
    p = end;
  }
  while (*p == ' ') ++p;
  if (*p) return false;
  // The results are written only once the whole text has passed, so a failure leaves the caller's
  // variables alone.
  x = v[0];
  y = v[1];
  return true;
}

}  // namespace

// --- buttons ------------------------------------------------------------------

VornButton::VornButton(const std::string& name, float x, float y, float width, float height,
                       const std::string& image, const std::string& descriptionImage)
    : name_(name), x_(x), y_(y), width_(width), height_(height), descriptionImage_(descriptionImage) {
  node_ = new osg::Geode;
  node_->setName(name);
  osg::ref_ptr<osg::Image> img = readImage(image);
  if (img.valid()) {
    node_->addDrawable(vornhud::makeImageQuad(x, y, x + width, y + height, img.get()));
  } else {
    // Without its picture the button is a grey box with its name.
    node_->addDrawable(vornhud::makeQuad(x, y, x + width, y + height, 0.0, osg::Vec4f(0.5f, 0.5f, 0.5f, 1)));
    auto* t = new osgText::Text;
    t->setFont(vornhud::font());
    t->setCharacterSizeMode(osgText::TextBase::OBJECT_COORDS);
    t->setCharacterSize(height / 3.0f);
    t->setAlignment(osgText::TextBase::CENTER_CENTER);
    t->setPosition(osg::Vec3(x + width / 2, y + height / 2, 0));
    t->setText(name, osgText::String::ENCODING_UTF8);
    node_->addDrawable(t);
  }
  // The red frame is only prepared here; setSelected attaches and detaches it.
  frame_ = vornhud::makeFrame(x, y, x + width, y + height, osg::Vec4f(1, 0, 0, 1));
}

bool VornButton::contains(float x, float y) const {
  // Edges count as inside, so a point on a shared edge belongs to both neighbours.
  return x >= x_ && x <= x_ + width_ && y >= y_ && y <= y_ + height_;
}

void VornButton::setSelected(bool selected) {
  // Acting only on a change keeps a repeated selection from adding the frame twice.
  if (selected == selected_) return;
  selected_ = selected;
  if (selected_) node_->addDrawable(frame_.get());
  else node_->removeDrawable(frame_.get());
}

// Built on the first call and kept, so later calls return the same node.
osg::Node* VornButton::getDescription() {
  if (!description_.valid()) {
    description_ = new osg::Geode;
    description_->setName(name_ + " description");
    // Beside the button, towards the middle of the display.
    const float w = width_ * 2, h = height_ * 2;
    float x = x_ + width_ + 5;
    // For x_ 900 and width_ 60, w is 120 and the right side would end at 965 + 120 = 1085, so the
    // picture moves left to 900 - 120 - 5 = 775.
    if (x + w > 1024.0f) x = x_ - w - 5;
    float y = y_;
    if (y + h > 768.0f) y = 768.0f - h;
    osg::ref_ptr<osg::Image> img = readImage(descriptionImage_);
    description_->addDrawable(vornhud::makeImageQuad(x, y, x + w, y + h, img.get()));
  }
  return description_.get();
}

// --- tool bars ------------------------------------------------------------------

VornToolBar::VornToolBar() : node_(new osg::Group) {}

void VornToolBar::addButton(VornButton* button) {
  if (!button) return;
  buttons_.push_back(button);
  node_->addChild(button->getNode());
}

VornButton* VornToolBar::getButton(const std::string& name) const {
  for (const auto& b : buttons_)
    if (b->getName() == name) return b.get();
  return nullptr;
}

// Where buttons overlap, the one added first wins.
VornButton* VornToolBar::buttonAt(float x, float y) const {
  for (const auto& b : buttons_)
    if (b->contains(x, y)) return b.get();
  return nullptr;
}

void VornToolBar::select(const std::string& name) {
  // A name that no button has clears the selection.
  for (const auto& b : buttons_) b->setSelected(b->getName() == name);
}

VornButton* VornToolBar::getSelected() const {
  for (const auto& b : buttons_)
    if (b->isSelected()) return b.get();
  return nullptr;
}

// --- point boxes ----------------------------------------------------------------

VornEditPointBox::VornEditPointBox(float x, float y, int size, const std::string& label)
    : x_(x), y_(y), size_(size > 0 ? size : 20), label_(label) {
  geode_ = new osg::Geode;
  geode_->setName(label);
  text_ = new osgText::Text;
  // The text changes while running; DYNAMIC makes a threaded viewer finish drawing it before the
  // next update.
  text_->setDataVariance(osg::Object::DYNAMIC);
  text_->setFont(vornhud::font());
  text_->setCharacterSizeMode(osgText::TextBase::OBJECT_COORDS);
  // size_ is 20 when the constructor was given zero or less, so text and click area keep a height.
  text_->setCharacterSize(static_cast<float>(size_));
  text_->setAlignment(osgText::TextBase::LEFT_BASE_LINE);
  text_->setPosition(osg::Vec3(x, y, 0));
  text_->setColor(osg::Vec4(1, 1, 0, 1));
  geode_->addDrawable(text_.get());
  refresh();
}

void VornEditPointBox::setPoint(int x, int y) {
  px_ = x;
  py_ = y;
  hasPoint_ = true;
  refresh();
}

bool VornEditPointBox::getPoint(int& x, int& y) const {
  if (!hasPoint_) return false;
  x = px_;
  y = py_;
  return true;
}

bool VornEditPointBox::contains(float x, float y) const {
  // The label and two numbers of up to seven characters each.
  const float w = size_ * 0.6f * static_cast<float>(label_.size() + 16);
  // A label of 4 characters at size 20 gives a width of 20 * 0.6 * 20 = 240. The area starts 6
  // below y_ because letters can hang under the baseline.
  return x >= x_ && x <= x_ + w && y >= y_ - size_ * 0.3f && y <= y_ + size_;
}

std::string VornEditPointBox::getShownText() const {
  if (editing_) return label_ + typed_ + "_";
  if (!hasPoint_) return label_;
  return label_ + std::to_string(px_) + " " + std::to_string(py_);
}

void VornEditPointBox::setEditing(bool editing) {
  editing_ = editing;
  // Typing starts from nothing, but the accepted point stays and shows again if editing is
  // abandoned.
  typed_.clear();
  refresh();
}

bool VornEditPointBox::handleKey(int key) {
  if (!editing_) return false;
  const int kBackSpace = 0xFF08, kReturn = 0xFF0D, kKpEnter = 0xFF8D, kEscape = 0xFF1B;
  if ((key >= '0' && key <= '9') || key == '-' || key == ' ') {
    // The longest valid entry, "-1000000 -1000000", has 17 characters and fits; further keys are
    // swallowed without effect.
    if (typed_.size() < 24) typed_.push_back(static_cast<char>(key));
  } else if (key == kBackSpace) {
    if (!typed_.empty()) typed_.pop_back();
  } else if (key == kReturn || key == kKpEnter) {
    long x = 0, y = 0;
    // Text that does not parse leaves the former point in place, and editing ends all the same.
    if (parsePoint(typed_, x, y)) {
      px_ = static_cast<int>(x);
      py_ = static_cast<int>(y);
      hasPoint_ = true;
    }
    editing_ = false;
    typed_.clear();
  } else if (key == kEscape) {
    editing_ = false;
    typed_.clear();
  } else {
    // False leaves the key to the caller; nothing has changed, so no refresh is needed.
    return false;
  }
  refresh();
  return true;
}

void VornEditPointBox::refresh() { text_->setText(getShownText(), osgText::String::ENCODING_UTF8); }
