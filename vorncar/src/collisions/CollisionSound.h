#pragma once
// The sounds the collision checks play once each time: registered with the
// sound manager stopped, not looping, at full gain.
#include <osg/ref_ptr>
#include <osgAudio/SoundManager.h>
#include <osgAudio/SoundState.h>

namespace vorn {

inline osgAudio::SoundState* collisionSound(const char* name, const char* file) {
  osgAudio::SoundManager* m = osgAudio::SoundManager::instance();
  osg::ref_ptr<osgAudio::SoundState> s = new osgAudio::SoundState(name);
  s->setSample(m->getSample(file, true));
  s->setGain(1.f);
  s->setPitch(1.f);
  s->setRolloffFactor(2.f);
  s->setReferenceDistance(10.f);
  s->setPlay(false);
  s->setLooping(false);
  m->addSoundState(s.get());
  return s.release();
}

}  // namespace vorn
