/*
 * Gathers the vertices of one primitive kind and draws them with a single call. After make,
 * callers append to the shared arrays; a finish call then marks them changed and spans them with
 * one DrawArrays.
 */
#include "grid/CellKind.h"

void CellKind::make(GLenum primitive, bool perVertex, const osg::Vec4ub& overall, osg::Array* tex) {
  mode = primitive;
  geom = new osg::Geometry;
  verts = new osg::Vec3Array;
  colors = new osg::Vec4ubArray;
  geom->setVertexArray(verts.get());
  if (perVertex) {
    geom->setColorArray(colors.get(), osg::Array::BIND_PER_VERTEX);
  } else {
    colors->push_back(overall);
    geom->setColorArray(colors.get(), osg::Array::BIND_OVERALL);
  }
  texCoords = tex;
  if (tex) geom->setTexCoordArray(0, tex, osg::Array::BIND_PER_VERTEX);
  geom->setUseDisplayList(false);
  geom->setUseVertexBufferObjects(true);
}

namespace {
void dirtyAll(CellKind& k) {
  k.verts->dirty();
  k.colors->dirty();
  if (k.texCoords) k.texCoords->dirty();
  k.geom->dirtyBound();
}
}  // namespace

void CellKind::finish(osg::Geode& g) {
  g.removeDrawable(geom.get());
  // Dropping the old sets lets finish run again after more vertices arrive, without drawing them
  // twice.
  geom->removePrimitiveSet(0, geom->getNumPrimitiveSets());
  if (!verts->empty()) {
    dirtyAll(*this);
    geom->addPrimitiveSet(new osg::DrawArrays(mode, 0, static_cast<GLsizei>(verts->size())));
    g.addDrawable(geom.get());
  }
}

// Expects geom to be in the geode already, and a single call, since each further one adds another
// draw over the same vertices.
void CellKind::finishOnce(osg::Geode& g) {
  if (!verts->empty()) {
    dirtyAll(*this);
    geom->addPrimitiveSet(new osg::DrawArrays(mode, 0, static_cast<GLsizei>(verts->size())));
  } else {
    g.removeDrawable(geom.get());
  }
}
