// The key switch of the driving view.
#include <manipulators/VornKeySwitchMatrixManipulator.h>

#include <osg/Notify>

#include <iterator>

#include <manipulators/KVO_vm_MAN.h>

VornKeySwitchMatrixManipulator::VornKeySwitchMatrixManipulator() = default;

// The copy has its own key table but shares the manipulator objects in it, so a node or home
// position set through one shows in the other.
VornKeySwitchMatrixManipulator::VornKeySwitchMatrixManipulator(const VornKeySwitchMatrixManipulator& other,
                                                               const osg::CopyOp& copyOp)
    : osg::Object(other, copyOp),
      osg::Callback(other, copyOp),
      osgGA::CameraManipulator(other, copyOp),
      manipulators(other.manipulators),
      current(other.current),
      switchCode(other.switchCode),
      typedKeys(other.typedKeys),
      lastDigitKey(other.lastDigitKey),
      allKeysEnabled(other.allKeysEnabled) {}

VornKeySwitchMatrixManipulator::~VornKeySwitchMatrixManipulator() = default;

void VornKeySwitchMatrixManipulator::addMatrixManipulator(int key, std::string name, osgGA::CameraManipulator* cm) {
  if (!cm) return;
  manipulators[key] = NamedManipulator(name, cm);
  // Only the first manipulator is set up on being added, and it becomes the current one. The
  // others get what they lack when they are switched to.
  if (current.valid()) return;
  current = cm;
  current->setHomePosition(_homeEye, _homeCenter, _homeUp, _autoComputeHomePosition);
  current->setNode(nullptr);
  current->setCoordinateFrameCallback(getCoordinateFrameCallback());
  current->setByMatrix(getMatrix());
}

void VornKeySwitchMatrixManipulator::addNumberedMatrixManipulator(osgGA::CameraManipulator* cm) {
  if (!cm) return;
  // With two manipulators already counted the key is '3'. The tenth would get ':', which handle
  // does not take as a switch key.
  addMatrixManipulator('1' + static_cast<int>(getNumMatrixManipulators()), cm->className(), cm);
}

// The index counts in the table's own order, not the order of adding, and one past the end changes
// nothing. Unlike the key switch in handle, this does not call init on the new manipulator.
void VornKeySwitchMatrixManipulator::selectMatrixManipulator(unsigned int index) {
  if (index >= manipulators.size()) return;
  auto it = manipulators.begin();
  std::advance(it, index);
  osgGA::CameraManipulator* next = it->second.second.get();
  next->setHomePosition(_homeEye, _homeCenter, _homeUp, _autoComputeHomePosition);
  if (current.valid()) {
    // A callback or node the new manipulator already has is kept; the current one's is taken only
    // where there is none. The matrix is handed over each time, so the view can carry on from
    // where it was.
    if (!next->getCoordinateFrameCallback()) next->setCoordinateFrameCallback(current->getCoordinateFrameCallback());
    if (!next->getNode()) next->setNode(current->getNode());
    next->setByMatrix(current->getMatrix());
  }
  current = next;
}

osgGA::CameraManipulator* VornKeySwitchMatrixManipulator::getMatrixManipulatorWithIndex(unsigned int index) {
  if (index >= manipulators.size()) return nullptr;
  auto it = manipulators.begin();
  std::advance(it, index);
  return it->second.second.get();
}

const osgGA::CameraManipulator* VornKeySwitchMatrixManipulator::getMatrixManipulatorWithIndex(
    unsigned int index) const {
  // The other overload only looks up and changes nothing, so taking const away here leaves the
  // object as it was.
  return const_cast<VornKeySwitchMatrixManipulator*>(this)->getMatrixManipulatorWithIndex(index);
}

osgGA::CameraManipulator* VornKeySwitchMatrixManipulator::getMatrixManipulatorWithKey(unsigned int key) {
  auto it = manipulators.find(static_cast<int>(key));
  return it == manipulators.end() ? nullptr : it->second.second.get();
}

const osgGA::CameraManipulator* VornKeySwitchMatrixManipulator::getMatrixManipulatorWithKey(unsigned int key) const {
  return const_cast<VornKeySwitchMatrixManipulator*>(this)->getMatrixManipulatorWithKey(key);
}

// Kept in the base as well as passed on, since addMatrixManipulator reads it back for the first
// manipulator.
void VornKeySwitchMatrixManipulator::setCoordinateFrameCallback(CoordinateFrameCallback* cb) {
  _coordinateFrameCallback = cb;
  for (auto& entry : manipulators) entry.second.second->setCoordinateFrameCallback(cb);
}

void VornKeySwitchMatrixManipulator::setByMatrix(const osg::Matrixd& matrix) {
  if (current.valid()) current->setByMatrix(matrix);
}

void VornKeySwitchMatrixManipulator::setByInverseMatrix(const osg::Matrixd& matrix) {
  if (current.valid()) current->setByInverseMatrix(matrix);
}

osg::Matrixd VornKeySwitchMatrixManipulator::getMatrix() const {
  // With no manipulator yet the view is the identity; the setters above drop their matrix in that
  // case.
  return current.valid() ? current->getMatrix() : osg::Matrixd::identity();
}

osg::Matrixd VornKeySwitchMatrixManipulator::getInverseMatrix() const {
  return current.valid() ? current->getInverseMatrix() : osg::Matrixd::identity();
}

osgUtil::SceneView::FusionDistanceMode VornKeySwitchMatrixManipulator::getFusionDistanceMode() const {
  return current.valid() ? current->getFusionDistanceMode() : osgGA::CameraManipulator::getFusionDistanceMode();
}

float VornKeySwitchMatrixManipulator::getFusionDistanceValue() const {
  return current.valid() ? current->getFusionDistanceValue() : osgGA::CameraManipulator::getFusionDistanceValue();
}

// No node is kept here: getNode asks the current manipulator. A node set while the table is empty
// is therefore lost, so the manipulators have to be added first.
void VornKeySwitchMatrixManipulator::setNode(osg::Node* node) {
  for (auto& entry : manipulators) entry.second.second->setNode(node);
}

const osg::Node* VornKeySwitchMatrixManipulator::getNode() const {
  // The cast picks the const getNode; through the plain pointer the other overload would be
  // chosen.
  return current.valid() ? static_cast<const osgGA::CameraManipulator*>(current.get())->getNode() : nullptr;
}

osg::Node* VornKeySwitchMatrixManipulator::getNode() { return current.valid() ? current->getNode() : nullptr; }

void VornKeySwitchMatrixManipulator::setHomePosition(const osg::Vec3d& eye, const osg::Vec3d& center,
                                                     const osg::Vec3d& up, bool autoComputeHomePosition) {
  // The base must keep the values too, because addMatrixManipulator and selectMatrixManipulator
  // read them when they set up a manipulator.
  osgGA::CameraManipulator::setHomePosition(eye, center, up, autoComputeHomePosition);
  for (auto& entry : manipulators) entry.second.second->setHomePosition(eye, center, up, autoComputeHomePosition);
}

void VornKeySwitchMatrixManipulator::setAutoComputeHomePosition(bool flag) {
  _autoComputeHomePosition = flag;
  for (auto& entry : manipulators) entry.second.second->setAutoComputeHomePosition(flag);
}

void VornKeySwitchMatrixManipulator::computeHomePosition() {
  for (auto& entry : manipulators) entry.second.second->computeHomePosition(nullptr, false);
}

void VornKeySwitchMatrixManipulator::home(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  if (current.valid()) current->home(ea, aa);
}

void VornKeySwitchMatrixManipulator::init(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  if (current.valid()) current->init(ea, aa);
}

void VornKeySwitchMatrixManipulator::getUsage(osg::ApplicationUsage& usage) const {
  for (const auto& entry : manipulators) {
    std::string text = "Select '" + entry.second.first + "' camera manipulator";
    // Marks the manipulator that is current when the usage is asked for, which after a switch is
    // no longer the first one added.
    if (entry.second.second == current) text += " (default)";
    usage.addKeyboardMouseBinding(std::string(1, static_cast<char>(entry.first)), text);
    entry.second.second->getUsage(usage);
  }
}

bool VornKeySwitchMatrixManipulator::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) {
  if (!current.valid()) return false;
  bool switched = false;
  if (ea.getEventType() == osgGA::GUIEventAdapter::KEYDOWN) {
    const int key = ea.getKey();

    // The code: each key either continues it or starts it over from empty.
    if (key == static_cast<signed char>(switchCode[typedKeys.size()])) {
      typedKeys += static_cast<char>(key);
      if (typedKeys == switchCode) {
        typedKeys.clear();
        // Typing the code again takes the extra keys away.
        allKeysEnabled = !allKeysEnabled;
      }
    } else {
      typedKeys.clear();
    }

    // Any other key sets 0, so an earlier digit does not linger. Before the code has been typed
    // '2' alone switches; afterwards '1' to '9' do, where a manipulator is bound to them.
    lastDigitKey = key >= '1' && key <= '9' ? key : 0;
    const bool switchKey = allKeysEnabled ? lastDigitKey != 0 : lastDigitKey == '2';
    if (switchKey) {
      // Whatever the target, the free view lets go of the car.
      if (auto* freeView = dynamic_cast<KVO_vm_MAN*>(getMatrixManipulatorWithKey('1'))) {
        freeView->setConfineMode(false);
        freeView->setNearFarRatio(0.000005);
      }
      auto it = manipulators.find(lastDigitKey);
      // The key of the current manipulator stops here, so its init does not run a second time.
      if (it != manipulators.end() && it->second.second != current) {
        osgGA::CameraManipulator* next = it->second.second.get();
        OSG_INFO << "Switching to manipulator: " << it->second.first << std::endl;
        // The node has to come before init: VertMan, for one, finds its parts in setNode and ends
        // the process in init if they are missing.
        if (!next->getNode()) next->setNode(current->getNode());
        next->setByMatrix(current->getMatrix());
        next->init(ea, aa);
        current = next;
        switched = true;
      }
    }
  }
  // After a switch this is already the new manipulator, which sees the same key event. The switch
  // counts as handled even if that manipulator answers false.
  const bool handled = current->handle(ea, aa);
  return switched ? true : handled;
}
