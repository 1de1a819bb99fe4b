// The visitors that find scene nodes by name: matches, matches inside
// matches, and every node.
#include <gtest/gtest.h>

#include <osg/Geode>
#include <osg/Group>

#include <vorncar/TukFindNode.h>

namespace {

osg::ref_ptr<osg::Group> group(const std::string& name) {
  osg::ref_ptr<osg::Group> g = new osg::Group;
  g->setName(name);
  return g;
}

// root
//  +- A "X"            (holds B "X")
//  |   +- B "X"
//  +- C "ModelNode"
//  |   +- D "x"        (other case)
//  |   +- E "Leaf" (geode)
//  +- F "X"
struct Graph {
  osg::ref_ptr<osg::Group> root = group("root");
  osg::ref_ptr<osg::Group> a = group("X"), b = group("X"), c = group("ModelNode"),
                           d = group("x"), f = group("X");
  osg::ref_ptr<osg::Geode> e = new osg::Geode;
  Graph() {
    e->setName("Leaf");
    root->addChild(a);
    a->addChild(b);
    root->addChild(c);
    c->addChild(d);
    c->addChild(e);
    root->addChild(f);
  }
};

std::vector<osg::Node*> nodes(const std::vector<osg::ref_ptr<osg::Node>>& list) {
  std::vector<osg::Node*> out;
  for (const auto& n : list) out.push_back(n.get());
  return out;
}

}  // namespace

TEST(NodeFinder, OuterMatchOnlyAndExactCase) {
  Graph g;
  TukFindNode finder("X");
  g.root->accept(finder);
  EXPECT_EQ(nodes(finder.found), (std::vector<osg::Node*>{g.a.get(), g.f.get()}));
  TukFindNode lower("x");
  g.root->accept(lower);
  EXPECT_EQ(nodes(lower.found), (std::vector<osg::Node*>{g.d.get()}));
}

TEST(NodeFinder, AllMatchesAndAllNodes) {
  Graph g;
  TukFindNodeAll all("X");
  g.root->accept(all);
  EXPECT_EQ(nodes(all.found), (std::vector<osg::Node*>{g.a.get(), g.b.get(), g.f.get()}));

  TukGetAllNodes every("ignored");
  g.root->accept(every);
  EXPECT_EQ(nodes(every.found), (std::vector<osg::Node*>{g.root.get(), g.a.get(), g.b.get(),
                                                         g.c.get(), g.d.get(), g.e.get(),
                                                         g.f.get()}));
  TukGetAllNodes leaf("");
  g.e->accept(leaf);
  EXPECT_EQ(leaf.found.size(), 1u);
}

TEST(NodeFinder, SharedNodeListedPerPath) {
  Graph g;
  g.f->addChild(g.e);  // the leaf is reachable twice
  TukFindNode finder("Leaf");
  g.root->accept(finder);
  EXPECT_EQ(nodes(finder.found), (std::vector<osg::Node*>{g.e.get(), g.e.get()}));
}

TEST(NodeFinder, EmptyNameMatchesUnnamedOnly) {
  Graph g;
  osg::ref_ptr<osg::Group> unnamed = new osg::Group;
  g.c->addChild(unnamed);
  TukFindNodeAll finder("");
  g.root->accept(finder);
  EXPECT_EQ(nodes(finder.found), (std::vector<osg::Node*>{unnamed.get()}));
}

TEST(NodeFinder, FindNamedNode) {
  Graph g;
  EXPECT_EQ(findNamedNode(g.root.get(), "ModelNode"), g.c.get());
  EXPECT_EQ(findNamedNode(g.c.get(), "ModelNode"), g.c.get());  // the start node itself
  EXPECT_EQ(findNamedNode(g.root.get(), "Leaf"), g.e.get());
  EXPECT_EQ(findNamedNode(g.root.get(), "none"), nullptr);
  EXPECT_EQ(findNamedNode(nullptr, "X"), nullptr);
  // The found node outlives the visitor while the graph holds it.
  EXPECT_EQ(g.e->referenceCount(), 2);
}

TEST(NodeFinder, RemoveNamedNodeDirectChildOnly) {
  Graph g;
  removeNamedNode(g.root.get(), "ModelNode");
  EXPECT_EQ(g.root->getNumChildren(), 2u);
  EXPECT_EQ(g.root->getChildIndex(g.c.get()), g.root->getNumChildren());

  // The first match is a grandchild: nothing is removed, although a direct
  // child of the same name comes later.
  Graph h;
  osg::ref_ptr<osg::Group> late = group("Leaf");
  h.root->addChild(late);
  removeNamedNode(h.root.get(), "Leaf");
  EXPECT_EQ(h.root->getNumChildren(), 4u);
  EXPECT_EQ(h.c->getNumChildren(), 2u);

  // The group itself carries the name: left in place.
  removeNamedNode(h.a.get(), "X");
  EXPECT_EQ(h.a->getNumChildren(), 1u);
}
