#include <vorncar/TukFindNode.h>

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
