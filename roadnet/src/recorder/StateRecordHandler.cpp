/*
 * Turns key releases into commands for the StateRecorder and into messages on the HUD. F2 toggles
 * a manual recording, F3 replays it, z starts the continuous replay, q cancels or stops, and d
 * prepares a demonstration. A demonstration takes two keys: d copies a stored record over the
 * manual one and loads it, then F3 plays it. In between, the request waits in the current World's
 * slot, so handlers in one World share it, while the enabled flag belongs to the handler itself.
 */
#include <roadnet/StateRecordHandler.h>

#include <roadnet/StateRecorder.h>

#include <hud/VornHUD.h>
#include <kvo/files.h>
#include <kvo/world.h>
#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>

#include <cstdio>

namespace {

// The demonstration asked for and waiting for its start key: one per World.
struct DemoRequest {
  // Set by prepareDemonstration and cleared by F3, by q and by each failure of the preparation.
  // While it is set, q cancels the demonstration instead of stopping a replay.
  bool pending = false;
  int number = 0;
};

DemoRequest& demo() { return kvo::World::current().slot<DemoRequest>(); }

const osg::Vec4f kYellow(1.f, 1.f, 0.f, 1.f);
const osg::Vec4f kRed(1.f, 0.f, 0.f, 1.f);

void say(const std::string& id, const std::string& text) {
  if (VornHUD* hud = StateRecorder::instance()->getHUD())
    hud->addText(id, 512, 350, text, kYellow, 24, osgText::TextBase::CENTER_CENTER, osgText::Text::NONE);
}

void sayFor(double seconds, const std::string& id, const std::string& text, const osg::Vec4f& colour = kYellow) {
  if (VornHUD* hud = StateRecorder::instance()->getHUD())
    hud->addTextTimeout(seconds, id, 512, 350, text, colour, 24, osgText::TextBase::CENTER_CENTER,
                        osgText::Text::NONE);
}

}  // namespace

StateRecordHandler::StateRecordHandler(bool opt) : option(opt), enabled(true) {}

StateRecordHandler::StateRecordHandler(const StateRecordHandler& other, const osg::CopyOp& copyop)
    : osg::Object(other, copyop),
      osg::Callback(other, copyop),
      osgGA::GUIEventHandler(other, copyop),
      option(other.option),
      enabled(other.enabled) {}

// Starts continuous recording only on a change from disabled to enabled. A new handler is already
// enabled, so a first call with true just stores the flag, and a call with false leaves a running
// recording alone.
void StateRecordHandler::setEnabled(bool value) {
  StateRecorder* r = StateRecorder::instance();
  if (value && value != enabled && !r->isContinuousRecording() && !r->isContinuousReplaying())
    r->startContinuousRecording();
  enabled = value;
}

bool StateRecordHandler::isDemoPending() { return demo().pending; }

// Both recordf2.b and recordf2.b1 have to be in place before the last line, because
// updateRecordFromFile loads nothing unless the two exist. Each failure clears the pending flag,
// which gives q its normal meaning back.
void StateRecordHandler::prepareDemonstration(int number) {
  StateRecorder* r = StateRecorder::instance();
  say("demoStartText", "Для старта демонстрационного режима нажмите клавишу F3 или q - отмена");
  demo().pending = true;
  char source[64];
  // For number 7 the path is kamdem01/7/recordf2.b. Even the longest int, 11 characters with its
  // sign, gives 31 characters, which fits the buffer.
  std::snprintf(source, sizeof source, "kamdem01/%d/recordf2.b", number);
  // Only a regular file is a record: a FIFO, device or folder of its name
  // is refused unopened (message 5), before anything is deleted.
  kvo::ReadFault fault = kvo::ReadFault::None;
  if (std::FILE* in = kvo::openRegularFile(source, &fault)) {
    std::fclose(in);
  } else {
    if (kvo::refused(fault)) TukSysClass::tukBox(5, 0, 1, source);
    demo().pending = false;
    sayFor(5, "demoStartText", "ОШИБКА! Не найден файл с записью для демонстрационного режима", kRed);
    return;
  }
  // A recording that runs is stopped (and so written) before the
  // demonstration's copy takes the record's place, not after: stopping it
  // later would write it over the copy.
  if (r->isManualRecording()) r->stopManualRecord();
  std::remove("recordf2.b");
  std::remove("recordf2.b1");
  if (!kvo::copyFile(source, "recordf2.b", true)) {
    demo().pending = false;
    sayFor(5, "demoStartText", "ОШИБКА(1): программа не может скопировать файл для демонстрационного режима", kRed);
    return;
  }
  if (!kvo::copyFile(source, "recordf2.b1", true)) {
    demo().pending = false;
    sayFor(5, "demoStartText", "ОШИБКА(2): программа не может скопировать файл для демонстрационного режима", kRed);
    return;
  }
  r->updateRecordFromFile();
}

// By OSG's convention a true result marks the event as handled. F2 and F3 return it while the
// handler is enabled; the other keys return false even when they did something.
bool StateRecordHandler::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter&) {
  if (ea.getEventType() != osgGA::GUIEventAdapter::KEYUP) return false;
  StateRecorder* r = StateRecorder::instance();
  switch (ea.getKey()) {
    case osgGA::GUIEventAdapter::KEY_F2:
      if (!enabled) return false;
      if (r->isContinuousReplaying()) return true;
      if (r->isManualRecording()) {
        sayFor(3, "stateRecorderText", "Конец записи");
        r->stopManualRecord();
      } else if (r->getStarted()) {
        sayFor(3, "stateRecorderText", "Начало записи");
        // The replay is stopped first, because startManualRecord clears the frames that it reads.
        if (r->isManualReplaying()) r->stopManualReplay();
        r->startManualRecord();
      } else {
        sayFor(3, "stateRecorderText", "Невозможно начать запись пока машина не заведена");
      }
      return true;
    case osgGA::GUIEventAdapter::KEY_F3:
      if (!enabled) return false;
      if (r->isContinuousReplaying()) return true;
      say("demoStartText", "");
      sayFor(3, "stateRecorderText", "Начало повтора");
      demo().pending = false;
      if (r->isManualRecording()) r->stopManualRecord();
      r->startManualReplay();
      return true;
    case 'z':
      if (enabled && !r->isManualRecording() && !r->isManualReplaying()) r->startContinuousReplaying();
      return false;
    case 'q':
      // A waiting demonstration takes q first, even in a disabled handler; stopping a replay then
      // needs a second q.
      if (demo().pending) {
        demo().pending = false;
        say("demoStartText", "");
        return false;
      }
      if (!enabled) return false;
      if (r->isContinuousReplaying()) r->stopContinuousReplaying();
      if (r->isManualReplaying()) r->stopManualReplay();
      return false;
    case 'd': {
      Kvo2ParmClass parm;
      demo().number = parm.VodezNomSpecUpr();
      if (demo().number == 0 || !parm.isVodez()) {
        sayFor(3, "demoStartText", "В данном режиме демонстрация недоступна");
        return false;
      }
      if (!enabled || r->isContinuousReplaying()) return false;
      if (r->getKeyboardEnabled()) {
        sayFor(3, "demoStartText", "Демонстрационный режим недоступен при управлении от клавиатуры");
        return false;
      }
      if (!r->getStarted()) {
        sayFor(3, "demoStartText", "Для демонстрационного режима двигатель должен быть включен");
        return false;
      }
      prepareDemonstration(demo().number);
      return false;
    }
    default:
      return false;
  }
}
