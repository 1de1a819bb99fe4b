#pragma once
// Visitors that find scene nodes by name. A caller constructs one, lets the
// start node accept it and reads `found`; the visitor holds a reference to
// every node it listed until it is destroyed. Names compare exactly, with
// case; the start node is visited first and may be listed itself.
#include <osg/Group>
#include <osg/Node>
#include <osg/NodeVisitor>
#include <osg/ref_ptr>

#include <string>
#include <vector>

// Lists the nodes of a name, but not the named nodes inside a match.
class TukFindNode : public osg::NodeVisitor {
 public:
  explicit TukFindNode(const std::string& name);
  void apply(osg::Node& node) override;

  std::string name;
  std::vector<osg::ref_ptr<osg::Node>> found;
};

// Lists every node of a name, matches inside matches included.
class TukFindNodeAll : public osg::NodeVisitor {
 public:
  explicit TukFindNodeAll(const std::string& name);
  void apply(osg::Node& node) override;

  std::string name;
  std::vector<osg::ref_ptr<osg::Node>> found;
};

// Lists every node; the name is kept but not used.
class TukGetAllNodes : public osg::NodeVisitor {
 public:
  explicit TukGetAllNodes(const std::string& name);
  void apply(osg::Node& node) override;

  std::string name;
  std::vector<osg::ref_ptr<osg::Node>> found;
};

// The first node of that name at or below node, or null.
osg::Node* findNamedNode(osg::Node* node, const std::string& name);

// Removes the first node of that name found below group when it is a direct
// child of group; a deeper first match leaves the group as it is.
void removeNamedNode(osg::Group* group, const std::string& name);

// Lists the scene-object nodes of one kind: prefix is "v~" and a kind of
// three letters ("v~ZNS"); a node is listed when its name is longer than
// four characters and begins with the prefix. A prefix that is no
// scene-object kind lists nothing. Every node's children are searched.
class TukFindAllByPref : public osg::NodeVisitor {
 public:
  explicit TukFindAllByPref(const std::string& prefix);
  void apply(osg::Node& node) override;

  std::string name;
  std::vector<osg::ref_ptr<osg::Node>> found;
};

// Lists the nodes of a name (not the named nodes inside a match) and keeps
// the one whose bounding-sphere centre lies nearest in the plan to
// (refX, refY): a match nearer than bestDist becomes `nearest`, its centre
// stored beside it, and lowers bestDist. The caller sets the reference point
// (and bestDist, 1e12 when fresh) before the traversal.
class TukFindNodeXY : public osg::NodeVisitor {
 public:
  explicit TukFindNodeXY(const std::string& name);
  void apply(osg::Node& node) override;

  std::string name;
  std::vector<osg::ref_ptr<osg::Node>> found;
  double refX = 0, refY = 0;
  double bestDist = 1e12;
  osg::ref_ptr<osg::Node> nearest;
  double nearestX = 0, nearestY = 0;
};
