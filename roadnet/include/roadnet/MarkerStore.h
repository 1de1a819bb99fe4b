#pragma once
// Two scene groups into which the traffic code drops debugging markers:
// permanent ones and temporary ones that are cleared often. The simulator
// hangs both groups into its scene.
#include <osg/Group>
#include <osg/Node>
#include <osg/Referenced>
#include <osg/ref_ptr>

class MarkerStore : public osg::Referenced {
 public:
  static MarkerStore* instance();

  MarkerStore();
  // Shares both groups.
  MarkerStore(const MarkerStore& other);

  void addMarker(osg::Node* node) { markers->addChild(node); }
  void addTempMarker(osg::Node* node) { tempMarkers->addChild(node); }
  void clearMarkers() { markers->removeChildren(0, markers->getNumChildren()); }
  void clearTempMarkers() { tempMarkers->removeChildren(0, tempMarkers->getNumChildren()); }
  osg::Group* getMarkers() const { return markers.get(); }
  osg::Group* getTempMarkers() const { return tempMarkers.get(); }

 protected:
  ~MarkerStore() override;

 private:
  osg::ref_ptr<osg::Group> markers;
  osg::ref_ptr<osg::Group> tempMarkers;
};
