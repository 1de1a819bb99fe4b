/*
 * Turns key presses into changes of the navigator's size, zoom, centre and mode. Key events only
 * set flags or make single steps, while the frame event applies a held resize key over time. Tab
 * opens and closes the input mode, outside which other presses, except F1, do nothing. The
 * navigator's cull pass then picks up the changed fields.
 */
#include "navigator/NavigatorEventCallback.h"

#include <osgGA/EventVisitor>
#include <osgGA/GUIEventAdapter>

#include <algorithm>

#include <hud/VornHUD.h>
#include <params/Kvo2ParmClass.h>
#include <vorncar/GlobalCarSimState.h>

#include "navigator/Navigator.h"

using GEA = osgGA::GUIEventAdapter;

NavigatorEventCallback::NavigatorEventCallback() : lastTick(osg::Timer::instance()->tick()) {}

// Events are handled before the traversal continues to the children. The final traverse call runs
// for a foreign node or visitor too, since a node callback that omits it cuts off everything
// below.
void NavigatorEventCallback::operator()(osg::Node* node, osg::NodeVisitor* nv) {
  auto* nav = dynamic_cast<Navigator*>(node);
  auto* ev = nv ? nv->asEventVisitor() : nullptr;
  if (nav && ev) {
    const osgGA::EventQueue::Events events = ev->getEvents();
    for (const auto& e : events) {
      const GEA* ea = e->asGUIEventAdapter();
      if (!ea) continue;
      switch (ea->getEventType()) {
        case GEA::FRAME: {
          const osg::Timer_t now = osg::Timer::instance()->tick();
          // Real elapsed time makes the resize speed independent of the frame rate.
          const double dt = osg::Timer::instance()->delta_s(lastTick, now);
          lastTick = now;
          frame(*nav, dt);
          break;
        }
        case GEA::KEYDOWN:
          keyDown(*nav, ea->getKey());
          break;
        case GEA::KEYUP:
          keyUp(*nav, ea->getKey());
          break;
        default:
          break;
      }
    }
  }
  traverse(node, nv);
}

// With both keys held the two steps cancel out between the limits. The frame is rebuilt at every
// step, but resizeFinished waits for both keys to be up and sizeChanged makes it run once per
// resize.
void NavigatorEventCallback::frame(Navigator& nav, double dt) {
  if (growHeld && nav.innerHeight < Navigator::kMaxHeight) {
    nav.innerHeight += kResizeSpeed * dt;
    nav.resizeWindow();
    sizeChanged = true;
  }
  if (shrinkHeld && nav.innerHeight > Navigator::kMinHeight) {
    nav.innerHeight -= kResizeSpeed * dt;
    nav.resizeWindow();
    sizeChanged = true;
  }
  if (!growHeld && !shrinkHeld && sizeChanged) {
    nav.resizeFinished();
    sizeChanged = false;
  }
}

// Works outside the input mode as well, so a key still held when Tab closes the mode stops
// resizing on release.
void NavigatorEventCallback::keyUp(Navigator& nav, int key) {
  if (key == GEA::KEY_Page_Up)
    growHeld = false;
  else if (key == GEA::KEY_Page_Down)
    shrinkHeld = false;
  else
    return;
  nav.saveWindowSize();
}

void NavigatorEventCallback::showModeLine(Navigator& nav, bool on) const {
  if (!nav.hud) return;
  if (on)
    nav.hud->addText("navMode", 100, 400, "Режим управления навигатором (Tab-выход, F1-помощь)",
                     osg::Vec4f(1, 1, 0, 1), 32, osgText::TextBase::LEFT_BASE_LINE, osgText::Text::NONE);
  else
    nav.hud->clearText("navMode");
}

void NavigatorEventCallback::keyDown(Navigator& nav, int key) {
  // The choice is remembered even outside the input mode and applies the next time Tab opens it.
  if (key == GEA::KEY_F1) {
    modeLineHidden = !modeLineHidden;
    if (inputMode) showModeLine(nav, !modeLineHidden);
    return;
  }
  if (key == GEA::KEY_Tab && GlobalCarSimState::instance()->isNavigatorEnabled()) {
    inputMode = !inputMode;
    nav.inputModeActive = inputMode;
    // Cleared on entering and on leaving, so the overview lasts no longer than the input mode.
    nav.overview = false;
    if (inputMode) {
      if (!modeLineHidden) showModeLine(nav, true);
      Kvo2ParmClass().KVO2setNavMode(true);
    } else {
      showModeLine(nav, false);
      Kvo2ParmClass().KVO2setNavMode(false);
    }
  }
  if (!inputMode) return;
  const osg::Vec3f car = nav.carPosition();
  switch (key) {
    case GEA::KEY_Home:
      if (nav.mapMode == 0) {
        nav.setMapMode(1);
        nav.overview = false;
        nav.saveMapMode(true);
      }
      // The automatic jump in cullUpdate is off during the input mode, so a car out of view is
      // fetched back here.
      if (!nav.isInWindow(nav.carWindowOffset(), 0)) nav.setFreeCentre(car.x(), car.y(), car.z());
      break;
    case GEA::KEY_End:
      if (nav.mapMode == 1) {
        nav.setMapMode(0);
        nav.overview = false;
        nav.saveMapMode(false);
      }
      break;
    case GEA::KEY_Return:
      if (nav.mapMode == 1) nav.setFreeCentre(car.x(), car.y(), car.z());
      break;
    case ' ':
      nav.overview = !nav.overview;
      break;
    case GEA::KEY_Page_Up:
      growHeld = true;
      break;
    case GEA::KEY_Page_Down:
      shrinkHeld = true;
      break;
    default:
      break;
  }
  // Zooming and panning are locked while the overview is shown; the space that closes it falls
  // through harmlessly, as zoomOrPan ignores that key.
  if (!nav.overview) zoomOrPan(nav, key);
}

// A smaller view height is a closer view: plus multiplies it by kZoom down to kMinViewHeight,
// minus divides it up to fullHeight. Each mode has its own height, so zooming one leaves the other
// alone.
void NavigatorEventCallback::zoomOrPan(Navigator& nav, int key) {
  const bool route = nav.mapMode == 1;
  const bool track = nav.mapMode == 0;
  if (key == '+' || key == GEA::KEY_KP_Add) {
    if (route) {
      const double v = std::max(kMinViewHeight, nav.routeViewHeight * kZoom);
      // Measured before the new height is set, so it tells whether the car is visible in the
      // present picture. If so, the centre moves a fifth of the way to it: from 0 towards a car at
      // 100 it goes to 20. A car out of view does not drag the centre away from the place being
      // studied.
      const osg::Vec2d o = nav.carWindowOffset();
      if (std::abs(o.x()) < nav.innerWidth / 2 && std::abs(o.y()) < nav.innerHeight / 2) {
        const osg::Vec3f c = nav.carPosition() * 0.2f + nav.getFreeCentre() * 0.8f;
        nav.setFreeCentre(c.x(), c.y(), c.z());
      }
      nav.setRouteViewHeight(v);
    } else if (track) {
      nav.setTrackingViewHeight(std::max(kMinViewHeight, nav.trackingViewHeight * kZoom));
    }
    return;
  }
  if (key == '-' || key == GEA::KEY_KP_Subtract) {
    if (route)
      nav.setRouteViewHeight(std::min(nav.fullHeight, nav.routeViewHeight / kZoom));
    else if (track)
      nav.setTrackingViewHeight(std::min(nav.fullHeight, nav.trackingViewHeight / kZoom));
    return;
  }
  osg::Vec3f c = nav.getFreeCentre();
  const osg::Vec3f m = nav.getMapCentre();
  // Half sizes of the current view and of the whole map, in map units. They stop a pan where the
  // view's edge meets the map's: with heights 400 and 1000 and the map centre at 0, y goes no
  // further than 500 - 200 = 300. At full height both halves are equal and a pan returns that axis
  // to the map centre.
  const double halfW = nav.routeViewHeight * nav.mapAspect / 2, fullHalfW = nav.fullHeight * nav.mapAspect / 2;
  const double halfH = nav.routeViewHeight / 2, fullHalfH = nav.fullHeight / 2;
  switch (key) {
    case GEA::KEY_Left:
      c.x() -= kPan;
      if (c.x() - halfW < m.x() - fullHalfW) c.x() = m.x() - fullHalfW + halfW;
      break;
    case GEA::KEY_Right:
      c.x() += kPan;
      if (c.x() + halfW > m.x() + fullHalfW) c.x() = m.x() + fullHalfW - halfW;
      break;
    case GEA::KEY_Up:
      c.y() += kPan;
      if (c.y() + halfH > m.y() + fullHalfH) c.y() = m.y() + fullHalfH - halfH;
      break;
    case GEA::KEY_Down:
      c.y() -= kPan;
      if (c.y() - halfH < m.y() - fullHalfH) c.y() = m.y() - fullHalfH + halfH;
      break;
    default:
      return;
  }
  nav.setFreeCentre(c.x(), c.y(), c.z());
}
