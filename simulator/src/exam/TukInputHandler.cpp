/*
 * Answers the instructor's keys and keeps one short status text on the head-up display. Each event
 * first gives the status a chance to go, and then a key press may act. The keys work on the exam
 * car's pose from the shared exam state, on home position 0 in the car manager and on the start
 * position file. The protocol is composed by examProtocolLines from the exam state and drawn or
 * wiped by toggleProtocol.
 */
#include "exam/TukInputHandler.h"

#include <cstdio>
#include <cstdlib>

#include <osgViewer/View>

#include <vorncar/ExamGroundState.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarManager.h>

#include <hud/VornHUD.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include "world/CarCreation.h"

namespace {

using Exam = vorn::ExamGroundState;

// How far the car moves before a status text goes.
constexpr float kStatusMove = 0.2f;
// Above this height the car does not stand on level ground.
constexpr float kLevelHeight = 0.01f;

// One status text as drawn. The name identifies the display element, so wiping a text must use the
// same name it was shown with.
struct StatusElement {
  short kind;
  const char* name;
  const char* text;
  osg::Vec4f colour;
  double size;
};

const StatusElement kStatus[] = {
    {TukInputHandler::DELETED, "delst", "Стартовая позиция удалена", {1, 1, 0, 1}, 24},
    {TukInputHandler::NOT_LEVEL, "badst", "Автомобиль не на ровной площадке", {1, 0, 0, 1}, 19},
    {TukInputHandler::STORED, "addst", "Стартовая позиция записана", {0, 1, 0, 1}, 24},
    {TukInputHandler::FAILED, "nonst", "Стартовая позиция не изменена", {1, 0, 0, 1}, 20},
};

// Null for a kind not in the table, such as the 0 a new handler starts with.
const StatusElement* statusElement(short kind) {
  for (const StatusElement& e : kStatus)
    if (e.kind == kind) return &e;
  return nullptr;
}

// The empty first entry lets exercise numbers 1 to 5 serve as indexes directly.
const char* const kExerciseNames[] = {"", "Остановка и трогание на подъеме", "Разворот",
                                      "Параллельная парковка", "Въезд в бокс", "Змейка"};

const osg::Vec4f kRed(1, 0, 0, 1), kBlue(0, 0, 1, 1), kMagenta(1, 0, 1, 1);

// Asked anew for each event; the result may be null, and the methods below allow for that.
VornHUD* display() { return GlobalCarSimState::instance()->getHUD(); }

}  // namespace

TukInputHandler::TukInputHandler(bool keysActive) : keysActive_(keysActive) {}

// Object and Callback are virtual bases, so this class has to initialise them itself. The status
// members are not copied: the new handler starts with no status shown.
TukInputHandler::TukInputHandler(const TukInputHandler& other, const osg::CopyOp& op)
    : osg::Object(other, op), osg::Callback(other, op), osgGA::GUIEventHandler(other, op),
      keysActive_(other.keysActive_) {}

bool TukInputHandler::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter&) {
  VornHUD* hud = display();
  // Must come before the key test, since the car moves without any key being pressed and the
  // status would otherwise stay until the next one.
  clearStatusWhenMoved(hud);
  if (ea.getEventType() != osgGA::GUIEventAdapter::KEYDOWN || !keysActive_) return false;
  switch (ea.getKey()) {
    case '^': deleteStartPosition(hud); break;
    case '=': storeStartPosition(hud); break;
    case '%':
      // toggleProtocol uses the display without a test, so null is stopped here. The other two
      // keys still act without a display and merely show nothing.
      if (hud) toggleProtocol(hud);
      break;
    default: break;
  }
  return false;
}

void TukInputHandler::clearStatusWhenMoved(VornHUD* hud) {
  if (!statusShown_ || statusCleared_) return;
  const osg::Vec3f& p = Exam::instance()->examCarPose.position;
  // Each axis is tested by itself, not the straight distance: a move of 0.15 in both x and y keeps
  // the text, while 0.25 in x alone clears it.
  if (std::abs(p.x() - statusPlace_[0]) <= kStatusMove && std::abs(p.y() - statusPlace_[1]) <= kStatusMove)
    return;
  const StatusElement* e = statusElement(statusKind_);
  if (hud && e) hud->addText(e->name, 20, 200, " ", e->colour, e->size);
  statusShown_ = false;
  statusCleared_ = true;
}

void TukInputHandler::showStatus(VornHUD* hud, StatusKind kind) {
  // A status still on the display is not replaced; the key acts all the same.
  if (!hud || statusShown_) return;
  const Exam::CarPose& pose = Exam::instance()->examCarPose;
  // The place where the text appeared is what clearStatusWhenMoved measures from.
  statusPlace_[0] = pose.position.x();
  statusPlace_[1] = pose.position.y();
  statusKind_ = kind;
  const StatusElement* e = statusElement(kind);
  hud->addText(e->name, 20, 200, e->text, e->colour, e->size);
  statusShown_ = true;
  statusCleared_ = false;
}

void TukInputHandler::deleteStartPosition(VornHUD* hud) {
  const std::string path = kvo::nativePath(startPositionFile());
  // Asked without opening it: a FIFO of that name would block an open.
  if (!kvo::fileExists(path)) return;
  VornCarManager* manager = VornCarManager::instance();
  // Without a start position read at the car's creation there is none to
  // reset: the stored one stays, and the instructor sees the refusal.
  if (manager->getNumHomePositions() == 0) {
    showStatus(hud, FAILED);
    return;
  }
  // The quaternion is a quarter turn about z: sine and cosine of half of 90 degrees are both about
  // 0.707.
  manager->setHomePos(0, osg::Vec3f(0, 0, 0), osg::Quat(0, 0, 0.707, 0.707));
  showStatus(hud, std::remove(path.c_str()) == 0 ? DELETED : FAILED);
}

void TukInputHandler::storeStartPosition(VornHUD* hud) {
  // A copy, so the height test, the home position and the file all use the same pose.
  const Exam::CarPose pose = Exam::instance()->examCarPose;
  if (pose.position.z() > kLevelHeight) {
    showStatus(hud, NOT_LEVEL);
    return;
  }
  VornCarManager* manager = VornCarManager::instance();
  // Tested before anything is changed, so a refusal leaves both the home position and the file as
  // they were.
  if (manager->getNumHomePositions() == 0) {
    showStatus(hud, FAILED);
    return;
  }
  manager->setHomePos(0, pose.position, pose.rotation);
  char text[256];
  // Seven lines: position x, y, z, then the rotation as x, y, z, w. A reader must keep this order.
  std::snprintf(text, sizeof text, "%f\n%f\n%f\n%f\n%f\n%f\n%f\n", pose.position.x(),
                pose.position.y(), pose.position.z(), pose.rotation.x(), pose.rotation.y(),
                pose.rotation.z(), pose.rotation.w());
  // Written whole, so a failed write keeps the old file; the car's place in
  // memory is the new one either way, and the instructor is told.
  const bool written = kvo::writeFileAtomic(kvo::nativePath(startPositionFile()), text);
  showStatus(hud, written ? STORED : FAILED);
}

// The first matching case decides: a failed exercise, then an abort, then the summary of exercises
// done. A result of -1 is a failure, 0 or another negative value is left out, 1 is a pass without
// errors and a higher value a pass with an error number.
std::vector<TukInputHandler::ProtocolLine> examProtocolLines() {
  const Exam& exam = *Exam::instance();
  std::vector<TukInputHandler::ProtocolLine> lines;
  for (int k = 1; k <= 5; ++k) {
    // The lowest-numbered failed exercise is reported alone, even if others failed or the exam was
    // also aborted.
    if (exam.exerciseResult[k] != -1) continue;
    lines.push_back({std::string("Упражнение \"") + kExerciseNames[k] +
                         "\" не выполнено, экзамен не сдан.",
                     kRed});
    return lines;
  }
  if (exam.abortState == 1)
    return {{"Экзамен не сдан, автомобиль задел посторонний предмет.", kRed}};
  if (exam.abortState == 2)
    return {{"Экзамен не сдан, автомобиль сбил элемент разметочного оборудования.", kRed}};

  char buf[256];
  std::snprintf(buf, sizeof buf, "Количество повторных стартов: %d", exam.restartCounter);
  lines.push_back({buf, kBlue});
  bool anyError = false;
  for (int k = 1; k <= 5; ++k) {
    if (exam.exerciseResult[k] <= 0) continue;
    const bool clean = exam.exerciseResult[k] == 1;
    const std::string errors =
        clean ? "нет" : std::string("№ ") + std::to_string(exam.threePointError[k]);
    lines.push_back({std::string("Упражнение \"") + kExerciseNames[k] +
                         "\" выполнено, коробка передач: " +
                         (exam.automaticUsed[k] == 1 ? "автоматическая" : "механическая") +
                         ", ошибки: " + errors,
                     clean ? kBlue : kMagenta});
    anyError = anyError || !clean;
  }
  // Just the restart count means that no exercise has been passed yet, so there is nothing to
  // show.
  if (lines.size() == 1) return {};
  if (anyError) {
    const char* legend[] = {
        "________________________________________________________________________",
        "Номера ошибок: 1-заглох двигатель, 2-не вкл.нейтральная передача после остановки,",
        "3-не вкл.ручной тормоз после остановки, 4-повторное использование заднего хода"};
    for (const char* l : legend) {
      // The lower lines of the display are drawn in yellow.
      const float green = lines.size() >= 6 ? 1.0f : 0.0f;
      // The size is read before the line is added. With three exercises passed, the legend takes
      // places 4, 5 and 6, and only the last is yellow; with five it takes 6 to 8, all yellow.
      lines.push_back({l, osg::Vec4f(1, green, 0, 1)});
    }
  }
  return lines;
}

bool TukInputHandler::protocolShown() const { return Exam::instance()->protocolShown; }

void TukInputHandler::toggleProtocol(VornHUD* hud) {
  // Lines run downwards in steps of 30, from 750 for "pk0" to 510 for "pk8".
  auto name = [](std::size_t i) { return "pk" + std::to_string(i); };
  auto y = [](std::size_t i) { return 750.0 - 30.0 * static_cast<double>(i); };
  Exam* exam = Exam::instance();
  if (exam->protocolShown) {
    // All nine elements are emptied, however many were filled. Nine is the longest protocol: the
    // restart count, five exercises and three legend lines.
    for (std::size_t i = 0; i < 9; ++i) hud->addText(name(i), 10, y(i), "", osg::Vec4f(0, 0, 0, 1), 19);
    exam->protocolShown = false;
    return;
  }
  const std::vector<ProtocolLine> lines = examProtocolLines();
  // The flag stays off here, so the next press tries again instead of hiding nothing.
  if (lines.empty()) return;
  for (std::size_t i = 0; i < lines.size() && i < 9; ++i)
    hud->addText(name(i), 10, y(i), lines[i].text, lines[i].colour, 19);
  exam->protocolShown = true;
}

void addRuleInputHandler(osgViewer::View* view) {
  // The view keeps the handler through its own reference, so the caller has nothing to release.
  if (view) view->addEventHandler(new TukInputHandler(true));
}
