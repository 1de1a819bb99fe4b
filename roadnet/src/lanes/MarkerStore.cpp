#include <roadnet/MarkerStore.h>

MarkerStore* MarkerStore::instance() {
  static osg::ref_ptr<MarkerStore> theStore = new MarkerStore;
  return theStore.get();
}

MarkerStore::MarkerStore() : markers(new osg::Group), tempMarkers(new osg::Group) {}

MarkerStore::MarkerStore(const MarkerStore& other)
    : osg::Referenced(), markers(other.markers), tempMarkers(other.tempMarkers) {}

MarkerStore::~MarkerStore() = default;
