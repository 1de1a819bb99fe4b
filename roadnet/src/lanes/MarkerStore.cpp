/*
 * Gives each kvo World one shared pair of marker groups, made when first asked for.
 */
#include <roadnet/MarkerStore.h>

#include <kvo/world.h>

MarkerStore* MarkerStore::instance() {
  using Slot = osg::ref_ptr<MarkerStore>;
  return kvo::World::current().slot<Slot>([] { return Slot(new MarkerStore); }).get();
}

MarkerStore::MarkerStore() : markers(new osg::Group), tempMarkers(new osg::Group) {}

// The copy shares both groups with the original but starts its own reference count.
MarkerStore::MarkerStore(const MarkerStore& other)
    : osg::Referenced(), markers(other.markers), tempMarkers(other.tempMarkers) {}

MarkerStore::~MarkerStore() = default;
