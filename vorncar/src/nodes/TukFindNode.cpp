/*
 * Searches a scene graph by node name with visitors that collect their matches in found, holding
 * references to them. The variants differ in whether they go on below a match and in how they
 * compare names. The free functions run such a visitor from a given node and use the first match
 * in traversal order.
 */
#include <vorncar/TukFindNode.h>

#include <cmath>

TukFindNode::TukFindNode(const std::string& n)
    : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), name(n) {}

void TukFindNode::apply(osg::Node& node) {
  if (node.getName() == name) {
    found.emplace_back(&node);
    return;  // the subtree below a match is not searched
  }
  traverse(node);
}

TukFindNodeAll::TukFindNodeAll(const std::string& n)
    : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), name(n) {}

void TukFindNodeAll::apply(osg::Node& node) {
  if (node.getName() == name) found.emplace_back(&node);
  traverse(node);
}

TukGetAllNodes::TukGetAllNodes(const std::string& n)
    : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), name(n) {}

void TukGetAllNodes::apply(osg::Node& node) {
  found.emplace_back(&node);
  traverse(node);
}

osg::Node* findNamedNode(osg::Node* node, const std::string& name) {
  if (!node) return nullptr;
  TukFindNode finder(name);
  node->accept(finder);
  // The graph keeps the node alive once the visitor lets go of it.
  return finder.found.empty() ? nullptr : finder.found.front().get();
}

void removeNamedNode(osg::Group* group, const std::string& name) {
  if (!group) return;
  TukFindNode finder(name);
  group->accept(finder);
  if (!finder.found.empty()) group->removeChild(finder.found.front().get());
}

namespace {
// The ten scene-object kinds a name carries after "v~".
const char* const kObjectPrefixes[] = {"v~NOB", "v~ZNS", "v~ZNA", "v~ZNP", "v~TAS",
                                       "v~TAP", "v~RAC", "v~CMS", "v~ZNC", "v~IDN"};
}  // namespace

TukFindAllByPref::TukFindAllByPref(const std::string& prefix)
    : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), name(prefix) {}

void TukFindAllByPref::apply(osg::Node& node) {
  const std::string& n = node.getName();
  // More than four characters are needed for the five-character comparison. The wanted prefix must
  // equal a table entry: "v~RAC" finds "v~RAC12", while "v~RA" finds nothing.
  if (n.size() > 4 && n.compare(0, 2, "v~") == 0) {
    for (const char* prefix : kObjectPrefixes) {
      if (name == prefix && n.compare(0, 5, prefix) == 0) {
        found.emplace_back(&node);
        break;
      }
    }
  }
  traverse(node);
}

TukFindNodeXY::TukFindNodeXY(const std::string& n)
    : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), name(n) {}

void TukFindNodeXY::apply(osg::Node& node) {
  if (node.getName() != name) {
    traverse(node);
    return;
  }
  // The centre is used as getBound gives it, without the transforms of the nodes above. refX and
  // refY must be set before the traversal; at equal distance the earlier match stays nearest.
  const osg::Vec3 c = node.getBound().center();
  const double d = std::hypot(c.x() - refX, c.y() - refY);
  if (d < bestDist) {
    nearest = &node;
    nearestX = c.x();
    nearestY = c.y();
    bestDist = d;
  }
  found.emplace_back(&node);
}
