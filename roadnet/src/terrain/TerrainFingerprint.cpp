// What two processes compare to know they show the same terrain.
#include <osg/Array>
#include <osg/Geometry>
#include <osg/LOD>
#include <osg/NodeVisitor>
#include <osg/PrimitiveSet>
#include <osg/StateSet>
#include <osg/Texture>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include <roadnet/Terrain.h>

namespace {

// FNV-1a, 64 bits, over the bytes as they are in memory: equal only when
// every coordinate is bit for bit the same.
struct Hash {
  std::uint64_t h = 1469598103934665603ull;
  void bytes(const void* data, std::size_t n) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  }
  template <typename T>
  void value(T v) {
    bytes(&v, sizeof v);
  }
  void text(const std::string& s) {
    value(static_cast<std::uint64_t>(s.size()));
    bytes(s.data(), s.size());
  }
};

class Fingerprint : public osg::NodeVisitor {
 public:
  Fingerprint() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}

  void apply(osg::Node& node) override {
    ++nodes;
    hash.text(node.className());
    hash.text(node.getName());
    stateSet(node.getStateSet());
    if (const osg::Group* g = node.asGroup()) hash.value(g->getNumChildren());
    if (const osg::LOD* lod = dynamic_cast<const osg::LOD*>(&node)) {
      hash.value(lod->getCenter());
      for (unsigned i = 0; i < lod->getNumRanges(); ++i) {
        hash.value(lod->getMinRange(i));
        hash.value(lod->getMaxRange(i));
      }
    }
    traverse(node);
  }

  void apply(osg::Drawable& drawable) override {
    ++nodes;
    hash.text(drawable.className());
    stateSet(drawable.getStateSet());
    const osg::Geometry* g = drawable.asGeometry();
    if (!g) return;
    ++geometries;
    if (const osg::Array* v = g->getVertexArray()) vertices += v->getNumElements();
    array(g->getVertexArray());
    array(g->getNormalArray());
    array(g->getColorArray());
    for (unsigned u = 0; u < g->getNumTexCoordArrays(); ++u) array(g->getTexCoordArray(u));
    for (unsigned i = 0; i < g->getNumPrimitiveSets(); ++i) {
      const osg::PrimitiveSet* p = g->getPrimitiveSet(i);
      ++primitives;
      hash.value(static_cast<std::int32_t>(p->getMode()));
      hash.value(static_cast<std::int32_t>(p->getType()));
      hash.value(p->getNumIndices());
      for (unsigned k = 0; k < p->getNumIndices(); ++k) hash.value(p->index(k));
    }
  }

  Hash hash;
  unsigned long long nodes = 0, geometries = 0, vertices = 0, primitives = 0;

 private:
  void array(const osg::Array* a) {
    hash.value(a ? static_cast<std::int32_t>(a->getType()) : -1);
    if (!a) return;
    hash.value(static_cast<std::int32_t>(a->getBinding()));
    hash.value(a->getTotalDataSize());
    hash.bytes(a->getDataPointer(), a->getTotalDataSize());
  }

  // The textures' pictures (the generated map of the roads among them).
  void stateSet(const osg::StateSet* ss) {
    if (!ss) return;
    const osg::StateSet::TextureAttributeList& units = ss->getTextureAttributeList();
    hash.value(units.size());
    for (unsigned u = 0; u < units.size(); ++u) {
      const osg::Texture* t = dynamic_cast<const osg::Texture*>(
          ss->getTextureAttribute(u, osg::StateAttribute::TEXTURE));
      const osg::Image* img = t && t->getNumImages() > 0 ? t->getImage(0) : nullptr;
      hash.value(img ? img->getTotalSizeInBytes() : 0u);
      if (img && img->data()) hash.bytes(img->data(), img->getTotalSizeInBytes());
    }
  }
};

}  // namespace

std::string terrainFingerprint(osg::Node& terrain) {
  Fingerprint f;
  terrain.accept(f);
  const osg::BoundingSphere b = terrain.getBound();
  char text[512];
  std::snprintf(text, sizeof text,
                "nodes %llu\ngeometries %llu\nvertices %llu\nprimitive sets %llu\n"
                "bound %.6f %.6f %.6f %.6f\nchecksum %016" PRIx64 "\n",
                f.nodes, f.geometries, f.vertices, f.primitives, b.center().x(), b.center().y(),
                b.center().z(), b.radius(), f.hash.h);
  return text;
}
