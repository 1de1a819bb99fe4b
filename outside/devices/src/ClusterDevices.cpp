/*
 * Turns SDL joystick input into queued events and plays force feedback on the same controllers.
 * DeviceManager::update() drains SDL's queue and passes an event to the Device with its instance
 * number, which queues a snapshot of its state; takeEvents() runs update() and then hands that
 * queue over. The lists fill on first use through discover(), and a device file can later bind a
 * place to another controller. A Device owns its SDL handles and shares the haptic one with its
 * effects, so close() must detach the effects before closing it.
 */
#include <devices/ClusterDevices.h>

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

#include <cluster/VornCluster.h>
#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/paths.h>
#include <kvo/world.h>
#include <kvo01sys/TukSysClass.h>

namespace cluster {
namespace {

std::string lower(std::string s) {
  // The cast matters: tolower is undefined for negative char values, which bytes above 0x7F can
  // be.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

int hatValue(Uint8 h) {
  switch (h) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return -1;
  }
}

// 5000 gives 16383; 20000 is held at 32767 instead of wrapping in the 16-bit cast.
Sint16 scale(int v) {  // -10000..10000 -> SDL's range
  long s = static_cast<long>(v) * 32767 / 10000;
  return static_cast<Sint16>(std::clamp<long>(s, -32767, 32767));
}

Uint16 scaleU(int v) {  // 0..10000 -> 0..65535
  // Clamped before scaling, since the unsigned result has no room for a negative value; 5000 gives
  // 32767.
  long s = static_cast<long>(std::clamp(v, 0, 10000)) * 65535 / 10000;
  return static_cast<Uint16>(s);
}

void note(const std::string& text) {
  std::fprintf(stderr, "message: devices: %s\n", text.c_str());
  TukSysClass::log("devices: " + text);
}

int memberOf(const std::string& word) {
  // The order must match Device::Member, as the index found here is used as the member.
  static const char* names[] = {"wheel", "throttle", "brake", "clutch"};
  for (int i = 0; i < Device::MemberCount; ++i)
    if (word == names[i]) return i;
  return -1;
}

}  // namespace

// ------------------------------------------------------------------ events

DeviceEvent::DeviceEvent(const DeviceEvent& other, int t) : osg::Referenced(), type(t) {
  button = other.button;
  wheel = other.wheel;
  throttle = other.throttle;
  brake = other.brake;
  clutch = other.clutch;
  std::copy(other.axes, other.axes + kMaxAxes, axes);
  hat = other.hat;
  buttons = other.buttons;
}

bool DeviceEvent::isButtonPressed(int n) const {
  // The range test comes first because a shift by 64 or more is undefined. Button 1 is bit 0.
  return n >= 1 && n <= 64 && (buttons >> (n - 1)) & 1u;
}

// ----------------------------------------------------------------- effects

DXEffect::DXEffect(SDL_Haptic* haptic, Kind kind, int type) : haptic_(haptic), kind_(kind), type_(type) {}

DXEffect::~DXEffect() {
  // After Device::close() haptic_ is null and id_ is -1, so an effect kept by someone else does
  // not destroy its SDL effect twice.
  if (haptic_ && id_ >= 0) SDL_HapticDestroyEffect(haptic_, id_);
}

// Builds the complete SDL effect from the current fields. The first success creates it on the
// device; later calls update it under the same id. Fails once the device is closed.
bool DXEffect::upload() {
  if (haptic_ == nullptr) return false;
  SDL_HapticEffect e;
  SDL_memset(&e, 0, sizeof e);
  // SDL counts in milliseconds, so 0.3 becomes 300; zero or less runs until stopped.
  const Uint32 length = duration > 0 ? static_cast<Uint32>(duration * 1000.0) : SDL_HAPTIC_INFINITY;
  if (kind_ == Constant) {
    e.type = SDL_HAPTIC_CONSTANT;
    e.constant.length = length;
    e.constant.level = scale(magnitude);
    e.constant.direction.type = SDL_HAPTIC_CARTESIAN;
    // A zero vector has no direction, so the force then lies along the first axis and the sign of
    // magnitude chooses the side.
    if (axisCount >= 2 && (direction[0] != 0 || direction[1] != 0)) {
      e.constant.direction.dir[0] = direction[0];
      e.constant.direction.dir[1] = direction[1];
    } else {
      e.constant.direction.dir[0] = 1;
    }
  } else {
    static const Uint16 types[] = {SDL_HAPTIC_SPRING, SDL_HAPTIC_DAMPER, SDL_HAPTIC_INERTIA,
                                   SDL_HAPTIC_FRICTION};
    // The table follows the numbering of conditionType().
    e.type = types[std::clamp(type_, 0, 3)];
    e.condition.length = length;
    e.condition.direction.type = SDL_HAPTIC_CARTESIAN;
    e.condition.direction.dir[0] = 1;
    // SDL keeps condition values for three axes; all get the same ones, with saturation at its
    // maximum so that it does not limit the force.
    for (int a = 0; a < 3; ++a) {
      e.condition.right_sat[a] = e.condition.left_sat[a] = 0xFFFF;
      e.condition.right_coeff[a] = e.condition.left_coeff[a] = scale(strength);
      e.condition.deadband[a] = scaleU(parameter2);
    }
  }
  if (id_ < 0) {
    // A refusal leaves id_ negative, so the next upload tries to create the effect again.
    id_ = SDL_HapticNewEffect(haptic_, &e);
    return id_ >= 0;
  }
  return SDL_HapticUpdateEffect(haptic_, id_, &e) == 0;
}

bool DXEffect::apply() { return upload(); }

bool DXEffect::update() {
  // Counts the attempts, including those the device refuses.
  ++updates_;
  return upload();
}

bool DXEffect::start() {
  // Uploads only when the device has no such effect yet. Fields changed after that reach it
  // through update(), not through start().
  if (id_ < 0 && !upload()) return false;
  started_ = SDL_HapticRunEffect(haptic_, id_, 1) == 0;
  return started_;
}

bool DXEffect::stop() {
  // Cleared even when the device refuses the stop or is already closed.
  started_ = false;
  return haptic_ && id_ >= 0 && SDL_HapticStopEffect(haptic_, id_) == 0;
}

// ----------------------------------------------------------------- devices

Device::Device(int nodeId, SDL_Joystick* joystick, SDL_Haptic* haptic, const Config& config)
    : nodeId_(nodeId),
      index_(config.index),
      name_(SDL_JoystickName(joystick) ? SDL_JoystickName(joystick) : ""),
      joystick_(joystick),
      haptic_(haptic),
      instanceId_(SDL_JoystickInstanceID(joystick)),
      config_(config),
      mode_(config.mode) {}

Device::~Device() { close(); }

// Effects go first, while the haptic handle they use is open, then that handle, then the joystick
// it was opened from. The handles are nulled, so a second call, such as the destructor's after
// release(), does nothing.
void Device::close() {
  for (auto& e : effects_) {
    e->stop();
    if (e->id_ >= 0) SDL_HapticDestroyEffect(haptic_, e->id_);
    // Others may still hold the effect; without id and handle its start() and stop() return false.
    e->id_ = -1;
    e->haptic_ = nullptr;
  }
  effects_.clear();
  if (haptic_) SDL_HapticClose(haptic_);
  haptic_ = nullptr;
  if (joystick_) SDL_JoystickClose(joystick_);
  joystick_ = nullptr;
}

bool Device::supportsForceFeedback() const {
  if (haptic_ == nullptr) return false;
  const unsigned int q = SDL_HapticQuery(haptic_);
  // Constant force alone decides. A device that offers only springs or dampers counts as having
  // none, and createConditionalEffect() gives null for it too.
  return (q & SDL_HAPTIC_CONSTANT) != 0;
}

// Raw value of one member: the SDL axis moved to 0..65535, or the member's
// rest when it has no axis.
void Device::fill(DeviceEvent& e) const {
  // A closed device has no axes here, so its members take their rest values.
  const int n = joystick_ ? std::min(SDL_JoystickNumAxes(joystick_), DeviceEvent::kMaxAxes) : 0;
  for (int a = 0; a < n; ++a) e.axes[a] = SDL_JoystickGetAxis(joystick_, a) + 32768;
  int* members[MemberCount] = {&e.wheel, &e.throttle, &e.brake, &e.clutch};
  const int rest[MemberCount] = {32768, 65536, 65536, 65536};
  for (int m = 0; m < MemberCount; ++m) {
    // An axis number the controller lacks is treated like -1, so a missing pedal reads as
    // released. Inverting turns a raw 0 into 65535.
    const int a = config_.axis[m];
    if (a < 0 || a >= n) {
      *members[m] = rest[m];
      continue;
    }
    *members[m] = config_.invert[m] ? 65535 - e.axes[a] : e.axes[a];
  }
  // Built from zero because e may be the reused state_, which still holds the previous mask.
  e.buttons = 0;
  const int nb = joystick_ ? std::min(SDL_JoystickNumButtons(joystick_), 64) : 0;
  for (int b = 0; b < nb; ++b)
    if (SDL_JoystickGetButton(joystick_, b)) e.buttons |= std::uint64_t(1) << b;
  e.hat = joystick_ && SDL_JoystickNumHats(joystick_) > 0 ? hatValue(SDL_JoystickGetHat(joystick_, 0)) : -1;
}

void Device::initAccumulatedState() {
  DeviceManager::instance()->update();
  if (!state_) state_ = new DeviceEvent;
  // Refilled in place, so a pointer from getAccumulatedState() sees the new values.
  fill(*state_);
  state_->type = DeviceEvent::State;
}

DeviceEvent* Device::getAccumulatedState() { return state_.get(); }

void Device::onAxes() {
  // The snapshot holds SDL's present axis values, so replacing the last axes event loses no final
  // position. A button or hat event in between starts a new one, which keeps the order.
  osg::ref_ptr<DeviceEvent> e = new DeviceEvent;
  fill(*e);
  e->type = DeviceEvent::Axes;
  // Moves of several axes between two reads are one event.
  if (!pending_.empty() && pending_.back()->type == DeviceEvent::Axes)
    pending_.back() = e;
  else
    pending_.push_back(e);
}

void Device::onButton(int button, bool down) {
  osg::ref_ptr<DeviceEvent> e = new DeviceEvent;
  fill(*e);
  e->type = down ? DeviceEvent::Pressed : DeviceEvent::Released;
  // SDL counts buttons from 0, events from 1: SDL button 0 is button 1 and bit 0.
  e->button = button + 1;
  // The queue may lag the device: the held mask follows the events.
  const std::uint64_t bit = button < 64 ? std::uint64_t(1) << button : 0;
  // When a press and its release arrive in one read, fill() already sees the button up; the bit is
  // set here so the press event still shows it held.
  e->buttons = down ? (e->buttons | bit) : (e->buttons & ~bit);
  pending_.push_back(e);
}

void Device::onHat(int value) {
  osg::ref_ptr<DeviceEvent> e = new DeviceEvent;
  fill(*e);
  e->type = DeviceEvent::Hat;
  // The hat may have moved on since, so the event's own value replaces the one fill() read.
  e->hat = value;
  pending_.push_back(e);
}

std::vector<osg::ref_ptr<DeviceEvent>> Device::takeEvents() {
  // Reads the controllers for all devices, so the others' queues may grow as well.
  DeviceManager::instance()->update();
  std::vector<osg::ref_ptr<DeviceEvent>> out;
  out.swap(pending_);
  if (!state_) state_ = new DeviceEvent;
  // Filled after the read, so the accumulated state is at least as new as the events returned.
  fill(*state_);
  state_->type = DeviceEvent::State;
  return out;
}

DXEffect* Device::createConditionalEffect(int type) {
  if (!supportsForceFeedback() || type < 0 || type > 3) return nullptr;
  osg::ref_ptr<DXEffect> e = new DXEffect(haptic_, DXEffect::Condition, type);
  // The list keeps the effect alive once the local reference ends; the raw pointer returned holds
  // until close() unless the caller takes a reference.
  effects_.push_back(e);
  return e.get();
}

DXEffect* Device::createConstantEffect() {
  if (!supportsForceFeedback()) return nullptr;
  osg::ref_ptr<DXEffect> e = new DXEffect(haptic_, DXEffect::Constant, 0);
  effects_.push_back(e);
  return e.get();
}

// ----------------------------------------------------------------- manager

DeviceManager* DeviceManager::instance() {
  // The manager is kept in a slot of the current World, so which one is returned depends on that
  // World.
  return &kvo::World::current().slot<DeviceManager>([] { return DeviceManager(); });
}

// Joystick support is required, haptic support optional: without it haptic_ stays false and
// devices open without force feedback.
bool DeviceManager::init() {
  if (initialised_) return true;
  // Without this hint SDL withholds joystick events while the program has no focused window.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
    note(std::string("no joystick support: ") + SDL_GetError());
    return false;
  }
  haptic_ = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
  // Makes SDL put joystick changes in its event queue, from which update() takes them.
  SDL_JoystickEventState(SDL_ENABLE);
  initialised_ = true;
  return true;
}

bool DeviceManager::parseConfig(const std::string& text, Device::Config& out, int& line,
                                std::string& why) {
  // Settings gather in c and reach out only after the last line, so a malformed file leaves out
  // unchanged. On failure line holds the number of the offending line and why the reason, for the
  // caller's message.
  Device::Config c;
  kvo::LineReader lines(text);
  std::string l;
  line = 0;
  bool axesGiven = false;
  while (lines.next(l)) {
    ++line;
    l = kvo::stripLineEnd(l);
    const size_t hash = l.find('#');
    if (hash != std::string::npos) l.erase(hash);
    std::istringstream w(l);
    std::string key;
    if (!(w >> key)) continue;
    key = lower(key);
    std::string a, b, extra;
    if (key == "name") {
      // The rest of the line after the key.
      const std::streamoff at = w.tellg();
      if (at >= 0) a = l.substr(static_cast<std::size_t>(at));
      // "name  Big Wheel  # left" gives "Big Wheel": inner spaces stay, outer ones go. A key with
      // nothing behind it ends in the error below.
      const size_t s = a.find_first_not_of(" \t\r");
      const size_t e = a.find_last_not_of(" \t\r");
      if (s == std::string::npos) return why = "name without text", false;
      c.name = a.substr(s, e - s + 1);
      continue;
    }
    // Words beyond those a setting needs land in b or extra, where the checks below refuse them.
    w >> a >> b >> extra;
    auto number = [](const std::string& s, int lo, int hi, int& v) {
      if (s.empty()) return false;
      char* end = nullptr;
      long x = std::strtol(s.c_str(), &end, 10);
      // The whole word must be a number, so "3x" is refused. strtol returns its limits on
      // overflow, which the range test refuses too.
      if (*end || x < lo || x > hi) return false;
      v = static_cast<int>(x);
      return true;
    };
    if (key == "index") {
      if (!number(a, 0, 1, c.index) || !b.empty()) return why = "index must be 0 or 1", false;
    } else if (key == "axis") {
      const int m = memberOf(lower(a));
      int n = 0;
      if (m < 0 || !number(b, -1, DeviceEvent::kMaxAxes - 1, n) || !extra.empty())
        return why = "axis <wheel|throttle|brake|clutch> <-1..7>", false;
      // The first axis line clears the defaults 0 to 3, so a file with only "axis wheel 0" has no
      // pedals.
      if (!axesGiven) {
        for (int& x : c.axis) x = -1;
        axesGiven = true;
      }
      c.axis[m] = n;
    } else if (key == "invert") {
      const int m = memberOf(lower(a));
      if (m < 0 || !b.empty()) return why = "invert <wheel|throttle|brake|clutch>", false;
      c.invert[m] = true;
    } else if (key == "mode") {
      if (!number(a, 0, 1000, c.mode) || !b.empty()) return why = "mode must be a number", false;
    } else if (key == "delegate") {
      int d = 0;
      if (!number(a, 0, 1, d) || !b.empty()) return why = "delegate must be 0 or 1", false;
      c.delegate = d == 1;
    } else {
      return why = "unknown setting " + key, false;
    }
  }
  // A lever without its own axes reads its first axis.
  if (!axesGiven && c.index == 1) {
    for (int& x : c.axis) x = -1;
    c.axis[Device::Throttle] = 0;
  }
  out = c;
  return true;
}

Device* DeviceManager::open(int joystickIndex, const Device::Config& config, int nodeId) {
  SDL_Joystick* j = SDL_JoystickOpen(joystickIndex);
  if (j == nullptr) return nullptr;
  // The Device takes over both handles and closes them. A null haptic handle means no force
  // feedback, not a failed open.
  SDL_Haptic* h = haptic_ && SDL_JoystickIsHaptic(j) == SDL_TRUE ? SDL_HapticOpenFromJoystick(j) : nullptr;
  osg::ref_ptr<Device> d = new Device(nodeId, j, h, config);
  devices_.push_back(d);
  if (config.delegate) {
    osg::ref_ptr<ForceFeedbackRecord> r = new ForceFeedbackRecord;
    // Only an observer: the record does not keep the device alive, and reads null once it is
    // deleted.
    r->device = d.get();
    records_.push_back(r);
  }
  return d.get();
}

Device* DeviceManager::findByInstance(int instanceId) {
  for (auto& d : devices_)
    if (d->instanceId_ == instanceId) return d.get();
  return nullptr;
}

void DeviceManager::discover() {
  // Set before anything else because getDeviceById() calls discover() while it is false, which
  // would recurse without end. It also means the getters do not retry after a failed init().
  discovered_ = true;
  if (!init()) return;
  const int node = VornCluster::instance()->getId();
  bool wheel = getDeviceById(node, 0) != nullptr;
  bool lever = getDeviceById(node, 1) != nullptr;
  const int n = SDL_NumJoysticks();
  for (int i = 0; i < n; ++i) {
    // Controllers already open keep their places, so a repeated call adds only new ones.
    if (findByInstance(SDL_JoystickGetDeviceInstanceID(i))) continue;
    const char* nm = SDL_JoystickNameForIndex(i);
    const std::string name = lower(nm ? nm : "");
    Device::Config c;
    // Tested before the wheel, so a lever with two or more axes does not take the wheel's place.
    // Once a lever is found, a further such controller may still become the wheel.
    if (!lever && name.find("brake") != std::string::npos) {
      c.index = 1;
      for (int& x : c.axis) x = -1;
      c.axis[Device::Throttle] = 0;
      lever = open(i, c, node) != nullptr;
      continue;
    }
    if (wheel) continue;
    // SDL tells the axis count only for an open joystick, hence the short opening. A failed one
    // counts as no axes.
    SDL_Joystick* probe = SDL_JoystickOpen(i);
    const int axes = probe ? SDL_JoystickNumAxes(probe) : 0;
    if (probe) SDL_JoystickClose(probe);
    if (axes >= 2) wheel = open(i, c, node) != nullptr;
  }
  if (!devices_.empty())
    for (auto& d : devices_)
      note("found \"" + d->getName() + "\" as " + (d->getIndex() == 0 ? "wheel" : "hand-brake lever"));
}

std::vector<osg::ref_ptr<Device>>& DeviceManager::getDeviceList() {
  if (!discovered_) discover();
  return devices_;
}

std::vector<osg::ref_ptr<ForceFeedbackRecord>>& DeviceManager::getRecordList() {
  if (!discovered_) discover();
  return records_;
}

Device* DeviceManager::getDeviceById(int nodeId, int index) {
  // The first call may therefore open devices, not merely look one up.
  if (!discovered_) discover();
  for (auto& d : devices_)
    if (d->nodeId_ == nodeId && d->index_ == index) return d.get();
  return nullptr;
}

// Reads and checks the file, picks a controller, frees the controller and the place from their
// present devices, then opens it anew. The window is not used. A file that cannot be read or
// parsed changes no binding.
Device* DeviceManager::createDeviceFromFile(void*, int clusterId, const char* file) {
  if (file == nullptr) return nullptr;
  std::string text;
  kvo::ReadFault fault = kvo::ReadFault::None;
  if (!kvo::readFile(kvo::nativePath(file), text, kConfigLimit, &fault)) {
    // One that is there but refused (no regular file, larger than a
    // device's few settings) is said with its number.
    if (kvo::refused(fault)) TukSysClass::tukBox(5, 0, 1, file);
    note(std::string("no device file ") + file);
    return nullptr;
  }
  Device::Config c;
  int line = 0;
  std::string why;
  if (!parseConfig(text, c, line, why)) {
    const std::string msg = std::string(file) + " (line " + std::to_string(line) + ": " + why + ")";
    TukSysClass::tukBox(7, 0, 1, msg.c_str());
    return nullptr;
  }
  // Discovery runs first, so the search below can see which controller already holds the wanted
  // place.
  if (!discovered_) discover();
  if (!initialised_) return nullptr;
  // The controller the file names; without a name, the one found for the
  // same place, else the first one not yet in use.
  int pick = -1;
  const int n = SDL_NumJoysticks();
  for (int i = 0; i < n; ++i) {
    Device* held = findByInstance(SDL_JoystickGetDeviceInstanceID(i));
    // A controller bound by a device file is not picked again while that device stays in the list.
    if (held && held->fromFile_) continue;
    if (!c.name.empty()) {
      const char* nm = SDL_JoystickNameForIndex(i);
      // With a name only a match will do; there is no fallback to another controller.
      if (lower(nm ? nm : "").find(lower(c.name)) == std::string::npos) continue;
      pick = i;
      break;
    }
    // The holder of the same place wins even over a free controller seen earlier: with 0 free and
    // 1 the found wheel, a file for index 0 picks 1.
    if (held && held->index_ == c.index) {
      pick = i;
      break;
    }
    if (!held && pick < 0) pick = i;
  }
  if (pick >= 0) {
    // The place and the controller are bound anew.
    Device* held = findByInstance(SDL_JoystickGetDeviceInstanceID(pick));
    for (auto it = devices_.begin(); it != devices_.end();) {
      Device* d = it->get();
      // Up to two devices can go: the one holding this controller and the one in this place. A
      // controller found as the wheel but named as the lever leaves the wheel's place empty.
      if (d == held || (d->nodeId_ == clusterId && d->index_ == c.index)) {
        for (auto r = records_.begin(); r != records_.end();)
          r = (*r)->device == d ? records_.erase(r) : r + 1;
        // Closed explicitly, since a reference held elsewhere would otherwise keep the controller
        // open past the erase.
        d->close();
        it = devices_.erase(it);
      } else {
        ++it;
      }
    }
    if (Device* d = open(pick, c, clusterId)) {
      d->fromFile_ = true;
      return d;
    }
  }
  note(std::string("no controller for ") + file);
  return nullptr;
}

void DeviceManager::update() {
  // Reading does not start discovery; until SDL is up there is nothing to read.
  if (!initialised_) return;
  SDL_JoystickUpdate();
  SDL_PumpEvents();
  SDL_Event ev[64];
  for (;;) {
    // The range takes axis, ball, hat and button events; others, such as a controller being
    // attached, stay queued. Full batches repeat until none is left.
    const int n = SDL_PeepEvents(ev, 64, SDL_GETEVENT, SDL_JOYAXISMOTION, SDL_JOYBUTTONUP);
    if (n <= 0) break;
    for (int i = 0; i < n; ++i) {
      const SDL_Event& e = ev[i];
      switch (e.type) {
        case SDL_JOYAXISMOTION:
          // Events of a controller that no device holds are dropped.
          if (Device* d = findByInstance(e.jaxis.which)) d->onAxes();
          break;
        case SDL_JOYHATMOTION:
          if (Device* d = findByInstance(e.jhat.which))
            if (e.jhat.hat == 0) d->onHat(hatValue(e.jhat.value));
          break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
          if (Device* d = findByInstance(e.jbutton.which))
            d->onButton(e.jbutton.button, e.type == SDL_JOYBUTTONDOWN);
          break;
        default:
          break;
      }
    }
  }
  // Bumps handed over by a driver: played on the record's own device.
  for (auto& r : records_) {
    if (!r->pending) continue;
    // Cleared before the checks, so a bump that cannot be played is dropped rather than tried
    // again at the next read.
    r->pending = false;
    Device* d = r->device.get();
    if (d == nullptr || !d->supportsForceFeedback()) continue;
    // Made once and kept in the record, so later bumps reuse the same effect.
    if (!r->effect) r->effect = d->createConstantEffect();
    DXEffect* bump = r->effect.get();
    if (bump == nullptr) continue;
    // Half of full strength, with the sign giving the direction: side 1 is positive, other values
    // negative.
    bump->magnitude = r->side == 1 ? 5000 : -5000;
    bump->duration = 0.3;
    // Must come before start(), which would replay the old magnitude once the effect exists on the
    // device.
    bump->update();
    bump->start();
  }
}

void DeviceManager::release() {
  // Dropping the references is not enough: a Device held elsewhere would keep its handles open
  // while the SDL subsystems shut down below.
  for (auto& d : devices_) d->close();
  devices_.clear();
  records_.clear();
  if (initialised_) {
    if (haptic_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  initialised_ = false;
  // Lets the next use of the lists find the controllers again; bindings made by device files are
  // gone by then.
  discovered_ = false;
  haptic_ = false;
}

}  // namespace cluster
