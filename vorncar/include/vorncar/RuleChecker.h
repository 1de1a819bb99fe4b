#pragma once
// What the city judge's checkers report: one incident per violation, in
// the order pushed, collected for the frame in one context.
#include <osg/Referenced>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class VornCarEntity;
namespace zelvutils {
class VornStreetSegment;
}

struct Incident {
  std::int32_t id = 0;  // row of the rule table
  std::string text;     // printed only
  bool fatal = false;   // ends the judging and stops the car
  bool urgent = false;  // spoken before the waiting ordinary messages
};

class RulesContext : public osg::Referenced {
 public:
  void pushRule(std::int32_t id, std::string text, bool fatal, bool urgent) {
    rules.push_back(Incident{id, std::move(text), fatal, urgent});
  }
  std::vector<Incident>& getPushedRules() { return rules; }
  const std::vector<Incident>& getPushedRules() const { return rules; }
  void clear() { rules.clear(); }

 protected:
  ~RulesContext() override = default;

 private:
  std::vector<Incident> rules;
};

class RuleChecker : public osg::Referenced {
 public:
  // One frame of judging; segment is never null. order is the side of the
  // segment the car is on, along whether it heads the way that side drives,
  // lane its lane there (100: the centre lane).
  virtual void checkRule(RulesContext* context, const VornCarEntity* car, const zelvutils::VornStreetSegment* segment,
                         bool order, bool along, std::int32_t lane) = 0;
  // Forgets everything of the run.
  virtual void reset() = 0;

 protected:
  ~RuleChecker() override = default;
};
