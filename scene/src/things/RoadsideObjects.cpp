// Roadside objects by the buildings ("Scene000.bbi"): one model per record,
// by season and time of day, with the lawns and trees of their set.
#include <osg/LOD>
#include <osg/MatrixTransform>
#include <osgDB/ReadFile>

#include <map>
#include <string>
#include <vector>

#include <kvo/paths.h>
#include <kvo/scenefiles.h>
#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include "grid/GridEnv.h"
#include "model/ParmLink.h"
#include "things/ThingFiles.h"

using namespace kvo1make;

osg::Node* Kvo1MakeClass::KVOreadBBI() {
  std::string bytes;
  if (!readCompanionFile("Scene000.bbi", bytes)) return nullptr;
  std::vector<BbiRecord> records;
  FileFault fault;
  // Every fault of a file that is there, a cut among them, ends the
  // process: no part of the objects is placed.
  if (!parseBbi(bytes, records, fault)) TukSysClass::fatal(fault.box, fault.text.c_str());

  Kvo2ParmClass& p = parm();
  const bool winter = p.isZima(), night = env_->nightScene;
  const bool lod = p.lodOn && p.lodBoard && lodScene;
  // Many records share a model: each path is loaded once per build.
  std::map<std::string, osg::ref_ptr<osg::Node>> models;

  osg::ref_ptr<osg::MatrixTransform> group = new osg::MatrixTransform;
  for (const BbiRecord& r : records) {
    if (r.range == 2) continue;
    std::string path;
    if (!bbiModelPath(r, winter, night, path, fault)) TukSysClass::fatal(fault.box, fault.text.c_str());
    osg::ref_ptr<osg::Node>& model = models[path];
    if (!model) {
      model = kvo::readNodeFile(kvo::nativePath(path));
      if (!model) {
        const std::string text = "kvomake04(KVOreadBBI): node=<" + path + "> not found.";
        TukSysClass::fatal(55, text.c_str());
      }
    }
    osg::ref_ptr<osg::MatrixTransform> place = new osg::MatrixTransform(
        osg::Matrixd::scale(r.scale, 1, 1) * osg::Matrixd::rotate(r.heading, osg::Vec3d(0, 0, 1)) *
        osg::Matrixd::translate(r.x, r.y, 0));
    place->addChild(model.get());
    if (lod) {
      osg::LOD* l = new osg::LOD;
      l->addChild(place.get(), 0.0f, r.range == 0 ? p.distBoard1 : p.distBoard2);
      group->addChild(l);
    } else {
      group->addChild(place.get());
    }
  }
  KVOattachG00(2);
  KVOattachT00(2);
  return group.release();
}
