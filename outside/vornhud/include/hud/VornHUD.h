#pragma once
// The head-up display: a node that draws named texts, bars, tool bars,
// point boxes, a rubber band and any added nodes over the scene.
//
// Everything is placed in display space: x to the right, y up, origin at
// the lower left, 1024 x 768 units spread over the whole viewport of the
// view it is drawn in (so a text keeps its place whatever the window size).
// Texts are UTF-8 and drawn with a font that has Cyrillic letters.
#include <osg/Camera>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Vec2f>
#include <osg/Vec4f>
#include <osg/ref_ptr>
#include <osgText/Text>

#include <functional>
#include <map>
#include <string>
#include <vector>

class VornToolBar;
class VornButton;
class VornEditPointBox;

class VornHUD : public osg::Camera {
 public:
  VornHUD();

  // --- named items -------------------------------------------------------
  // Creates the text item name, or replaces its text, place, colour, size,
  // alignment and backdrop. "" or " " shows nothing.
  void addText(const std::string& name, double x, double y, const std::string& text,
               const osg::Vec4f& colour, double size,
               osgText::TextBase::AlignmentType alignment = osgText::TextBase::LEFT_BASE_LINE,
               osgText::Text::BackdropType backdrop = osgText::Text::NONE);
  // The same, removed again after seconds (unless written again before).
  void addTextTimeout(double seconds, const std::string& name, double x, double y, const std::string& text,
                      const osg::Vec4f& colour, double size,
                      osgText::TextBase::AlignmentType alignment = osgText::TextBase::LEFT_BASE_LINE,
                      osgText::Text::BackdropType backdrop = osgText::Text::NONE);
  // A filled bar from (x, y) length units to the right and height up,
  // created or replaced by name.
  void addBar(const std::string& name, double x, double y, double length, double height,
              const osg::Vec4f& colour);
  // Removes the named text or bar; nothing happens when there is none.
  void clearText(const std::string& name);
  bool hasText(const std::string& name) const;
  // Width of the named text as laid out, in display units (0 when none).
  double getTextWidth(const std::string& name) const;
  osgText::Text* getText(const std::string& name) const;

  // Removes texts whose time ran out; the update traversal calls it.
  void expireTexts();
  // Seconds on the display's clock; tests can replace it.
  static double now();
  static void setClockForTest(std::function<double()> clock);

  // --- nodes -------------------------------------------------------------
  // Shows a node (in display space) under the texts; adding a node that is
  // shown already does nothing. A removed node may be added again.
  bool addNode(osg::Node* node);
  bool removeNode(osg::Node* node);
  bool containsNode(const osg::Node* node) const;

  void setVisible(bool visible);
  bool isVisible() const { return getNodeMask() != 0; }

  // With keep on, a text added from then on that would run past an edge of
  // the display (less a margin of kTextMargin) has its characters scaled
  // down about its anchor until it fits: a prompt shows every key it
  // names, whatever the window's size, in one line at its place. Off by
  // default.
  void setKeepTextsInside(bool keep) { keepTextsInside_ = keep; }
  static constexpr double kTextMargin = 4.0;

  // The display space (default 1024 x 768).
  void setDisplaySize(double width, double height);
  double getDisplayWidth() const { return displayWidth_; }
  double getDisplayHeight() const { return displayHeight_; }

  // --- rubber band and rectangle (window coordinates) ----------------------
  // The size of the window that mouse positions are given in; positions are
  // scaled from it to display space. Default: the display size.
  void setWindowSize(int width, int height);
  void setStartRect(float x, float y);  // starts a rectangle at a corner
  void setEndRect(float x, float y);    // moves its other corner
  osg::Vec2f getStartRect() const { return rectStart_; }
  osg::Vec2f getEndRect() const { return rectEnd_; }
  void resetRectangle();                 // hides it; both corners (0, 0)
  bool getRectangleVisibility() const { return rectVisible_; }
  // A line from a fixed point to the mouse while it is on.
  void setRubberBand(bool on);
  bool isRubberBand() const { return rubberBand_; }
  void showRubberBand(const osg::Vec2f& from, const osg::Vec2f& to);

  // --- tool bars and point boxes -------------------------------------------
  void addToolBar(VornToolBar* bar);
  void removeToolBar(VornToolBar* bar);
  // The name of the tool-bar button at (x, y) in display space ("" when
  // none). A left click (button 1) makes that button its bar's selected
  // one; a left click on a point box gives it the keyboard focus, anywhere
  // else takes the focus away.
  std::string checkButtons(float x, float y, int button);
  VornButton* getButton(const std::string& name) const;
  void addEditPointBox(const std::string& name, VornEditPointBox* box);
  void removeEditPointBox(const std::string& name);
  VornEditPointBox* getEditPointBox(const std::string& name) const;
  // The point box that has the keyboard focus, or null.
  VornEditPointBox* getFocus() const;
  void setFocus(VornEditPointBox* box);

  // Window point to display point.
  osg::Vec2f windowToDisplay(float x, float y) const;

 protected:
  ~VornHUD() override;

 private:
  struct TextItem {
    osg::ref_ptr<osgText::Text> text;
    double expires = -1.0;  // clock time; < 0 never
  };
  void updateRectangle();
  void keepInside(osgText::Text* text, double size) const;

  bool keepTextsInside_ = false;
  double displayWidth_ = 1024.0;
  double displayHeight_ = 768.0;
  int windowWidth_ = 0;
  int windowHeight_ = 0;

  osg::ref_ptr<osg::Group> nodes_;     // added nodes, drawn first
  osg::ref_ptr<osg::Group> toolBars_;  // tool bars and point boxes
  osg::ref_ptr<osg::Geode> bars_;
  osg::ref_ptr<osg::Geode> lines_;     // rectangle and rubber band
  osg::ref_ptr<osg::Geode> texts_;     // drawn last
  std::map<std::string, TextItem> textItems_;
  std::map<std::string, osg::ref_ptr<osg::Geometry>> barItems_;

  osg::Vec2f rectStart_, rectEnd_;
  bool rectVisible_ = false;
  osg::ref_ptr<osg::Geometry> rectangle_;
  bool rubberBand_ = false;
  osg::ref_ptr<osg::Geometry> band_;

  std::vector<osg::ref_ptr<VornToolBar>> toolBarList_;
  std::map<std::string, osg::ref_ptr<VornEditPointBox>> boxes_;
  VornEditPointBox* focus_ = nullptr;
};

// A tool-bar button: an image of width x height display units at (x, y)
// (its lower left corner), a frame when selected, and a description image
// shown beside it on request.
class VornButton : public osg::Referenced {
 public:
  VornButton(const std::string& name, float x, float y, float width, float height, const std::string& image,
             const std::string& descriptionImage);

  const std::string& getName() const { return name_; }
  bool contains(float x, float y) const;
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  osg::Node* getNode() const { return node_.get(); }
  // A geode with the description image beside the button.
  osg::Node* getDescription();

 private:
  std::string name_;
  float x_, y_, width_, height_;
  std::string descriptionImage_;
  bool selected_ = false;
  osg::ref_ptr<osg::Geode> node_;
  osg::ref_ptr<osg::Geometry> frame_;
  osg::ref_ptr<osg::Geode> description_;
};

// Buttons of which one is selected.
class VornToolBar : public osg::Referenced {
 public:
  VornToolBar();
  void addButton(VornButton* button);
  VornButton* getButton(const std::string& name) const;
  VornButton* buttonAt(float x, float y) const;
  // Selects the named button and unselects the others.
  void select(const std::string& name);
  VornButton* getSelected() const;
  const std::vector<osg::ref_ptr<VornButton>>& buttons() const { return buttons_; }
  osg::Group* getNode() const { return node_.get(); }

 private:
  std::vector<osg::ref_ptr<VornButton>> buttons_;
  osg::ref_ptr<osg::Group> node_;
};

// A labelled box that shows a plan point ("prev 120 -35") and, with the
// keyboard focus, takes a typed point.
class VornEditPointBox : public osg::Referenced {
 public:
  VornEditPointBox(float x, float y, int size, const std::string& label);

  void setPoint(int x, int y);
  bool getPoint(int& x, int& y) const;
  // With the focus: digits, '-' and a space edit, BackSpace deletes,
  // Return takes the typed point and Escape drops it (both end the focus).
  // True when the key was taken.
  bool handleKey(int key);
  bool contains(float x, float y) const;
  const std::string& getLabel() const { return label_; }
  std::string getShownText() const;
  osg::Node* getNode() const { return geode_.get(); }

 private:
  friend class VornHUD;
  void setEditing(bool editing);
  void refresh();
  float x_, y_;
  int size_;
  std::string label_;
  bool hasPoint_ = false;
  int px_ = 0, py_ = 0;
  bool editing_ = false;
  std::string typed_;
  osg::ref_ptr<osgText::Text> text_;
  osg::ref_ptr<osg::Geode> geode_;
};

// A rectangle of the colour from (0, 0) to (width, height) of display space.
osg::Geode* createSreenAlignedQuad(double width, double height, osg::Vec4f colour);
// A rectangle between the corners (x0, y0) and (x1, y1) at depth; with flag
// the colour's alpha blends it with what lies behind, else it is opaque.
osg::Geode* createSreenAlignedQuad(double x0, double y0, double x1, double y1, double depth, osg::Vec4f colour,
                                   bool flag);

namespace vornhud {
// The font of the display's texts (shared; DejaVu Sans unless
// KVO_HUD_FONT names another file).
osgText::Font* font();
}  // namespace vornhud
