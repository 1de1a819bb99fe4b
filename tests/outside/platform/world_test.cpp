#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <kvo/world.h>

namespace {

// Each object notes its making and its going in a shared log.
struct Noted {
  Noted(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {
    log->push_back("+" + this->name);
  }
  Noted(const Noted&) = delete;
  Noted& operator=(const Noted&) = delete;
  ~Noted() { log->push_back("-" + name); }
  std::vector<std::string>* log;
  std::string name;
};

template <int N>
struct Tag : Noted {
  using Noted::Noted;
};

template <int N>
Tag<N>& noted(std::vector<std::string>* log) {
  return kvo::World::current().slot<Tag<N>>([log] { return Tag<N>(log, std::to_string(N)); });
}

// A slot whose making uses another slot: the one it uses is complete first.
struct Uses : Noted {
  explicit Uses(std::vector<std::string>* log) : Noted(log, "uses"), inner(&noted<9>(log)) {}
  Tag<9>* inner;
};

TEST(World, MakesEachSlotOnceAndDestroysInReverse) {
  std::vector<std::string> log;
  {
    kvo::World world;
    EXPECT_EQ(&kvo::World::current(), &world);
    EXPECT_FALSE(world.isProcessWorld());
    Tag<1>& a = noted<1>(&log);
    noted<2>(&log);
    EXPECT_EQ(&noted<1>(&log), &a);
    noted<3>(&log);
    EXPECT_EQ(world.size(), 3u);
    EXPECT_EQ(log, (std::vector<std::string>{"+1", "+2", "+3"}));
  }
  EXPECT_EQ(log, (std::vector<std::string>{"+1", "+2", "+3", "-3", "-2", "-1"}));
}

TEST(World, SlotMadeWhileMakingAnotherGoesAfterIt) {
  std::vector<std::string> log;
  {
    kvo::World world;
    Uses& u = world.slot<Uses>([&log] { return Uses(&log); });
    EXPECT_EQ(u.inner, &noted<9>(&log));
  }
  // The inner slot completes first, so it is the later to go.
  EXPECT_EQ(log, (std::vector<std::string>{"+uses", "+9", "-uses", "-9"}));
}

TEST(World, NestedWorldShadowsAndRestoresTheOuter) {
  std::vector<std::string> log;
  kvo::World outer;
  Tag<1>& first = noted<1>(&log);
  first.name = "outer";
  {
    kvo::World inner;
    EXPECT_EQ(&kvo::World::current(), &inner);
    Tag<1>& shadow = noted<1>(&log);
    EXPECT_NE(&shadow, &first);
    shadow.name = "inner";
    noted<2>(&log);
    EXPECT_EQ(outer.size(), 1u);
  }
  EXPECT_EQ(&kvo::World::current(), &outer);
  EXPECT_EQ(&noted<1>(&log), &first);
  EXPECT_EQ(log, (std::vector<std::string>{"+1", "+1", "+2", "-2", "-inner"}));
}

TEST(World, ValueSlotStartsValueInitialisedAndKeepsWrites) {
  kvo::World world;
  EXPECT_EQ(world.slot<int>(), 0);
  world.slot<int>() = 7;
  EXPECT_EQ(kvo::World::current().slot<int>(), 7);
  {
    kvo::World inner;
    EXPECT_EQ(kvo::World::current().slot<int>(), 0);
  }
  EXPECT_EQ(kvo::World::current().slot<int>(), 7);
}

// Many slots: more than are found without the lock.
template <int N>
struct Numbered {
  explicit Numbered(std::vector<int>* log) : log(log) {}
  Numbered(const Numbered&) = delete;
  Numbered& operator=(const Numbered&) = delete;
  ~Numbered() { log->push_back(N); }
  std::vector<int>* log;
};

template <int... N>
std::vector<const void*> makeNumbered(kvo::World& world, std::vector<int>* log, std::integer_sequence<int, N...>) {
  return {&world.slot<Numbered<N>>([log] { return Numbered<N>(log); })...};
}

TEST(World, ManySlotsAreFoundAgainAndGoInReverse) {
  constexpr int kSlots = 100;
  std::vector<int> log;
  {
    kvo::World world;
    const auto first = makeNumbered(world, &log, std::make_integer_sequence<int, kSlots>());
    EXPECT_EQ(makeNumbered(world, &log, std::make_integer_sequence<int, kSlots>()), first);
    EXPECT_EQ(world.size(), static_cast<std::size_t>(kSlots));
    EXPECT_TRUE(log.empty());
  }
  std::vector<int> reverse;
  for (int i = kSlots - 1; i >= 0; --i) reverse.push_back(i);
  EXPECT_EQ(log, reverse);
}

// A World made again after one went finds none of the old slots.
TEST(World, SlotsOfAWorldThatWentAreNotFoundInTheNext) {
  std::vector<std::string> log;
  {
    kvo::World world;
    noted<1>(&log).name = "first";
  }
  {
    kvo::World world;
    EXPECT_EQ(noted<1>(&log).name, "1");
  }
  EXPECT_EQ(log, (std::vector<std::string>{"+1", "-first", "+1", "-1"}));
}

// Threads that ask for a slot at once get one object, made once: the
// others wait for the making as for a static.
TEST(World, ThreadsAskingAtOnceShareOneMaking) {
  struct Slow {
    int serial;
  };
  kvo::World world;
  std::atomic<int> makings{0}, asking{0};
  std::atomic<bool> go{false};
  std::vector<const Slow*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      ++asking;
      seen[i] = &world.slot<Slow>([&] {
        // The making lasts until every thread has asked.
        while (asking.load() < static_cast<int>(seen.size())) std::this_thread::yield();
        return Slow{++makings};
      });
    });
  go.store(true);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(makings.load(), 1);
  for (const Slow* s : seen) EXPECT_EQ(s, seen[0]);
}

// Members a constructor leaves alone start at zero, as in a static.
struct LeftAlone {
  LeftAlone() {}  // NOLINT: user-provided on purpose, so nothing is value-initialised
  int words[64];
};

TEST(World, SlotStartsInZeroedMemoryAsAStaticDoes) {
  {
    // Leaves a freed block of the same size full of ones, for the slot to reuse.
    auto* dirty = new LeftAlone;
    std::memset(dirty->words, 0xff, sizeof dirty->words);
    delete dirty;
  }
  kvo::World world;
  const LeftAlone& s = world.slot<LeftAlone>();
  for (int w : s.words) ASSERT_EQ(w, 0);
}

TEST(World, ProcessWorldIsCurrentWhenNoneIsConstructed) {
  kvo::World& process = kvo::World::current();
  EXPECT_TRUE(process.isProcessWorld());
  EXPECT_EQ(&kvo::World::current(), &process);
  {
    kvo::World world;
    EXPECT_NE(&kvo::World::current(), &process);
    kvo::World inner;
    EXPECT_EQ(&kvo::World::process(), &process);
  }
  EXPECT_EQ(&kvo::World::current(), &process);
  EXPECT_EQ(&kvo::World::process(), &process);
}

// Says its going on stderr, where a death test reads it.
template <char C>
struct SaysGoing {
  ~SaysGoing() { std::fputc(C, stderr); }
};

// The process World's slots go at exit one by one, each where a static
// made at the same moment would go: between the statics made around them.
TEST(WorldDeathTest, ProcessSlotsGoAtExitBetweenTheStaticsMadeAroundThem) {
  EXPECT_EXIT(
      {
        kvo::World& process = kvo::World::current();
        if (!process.isProcessWorld()) std::abort();
        process.slot<SaysGoing<'a'>>();
        static SaysGoing<'s'> between;
        process.slot<SaysGoing<'b'>>();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^bsa$");
}

}  // namespace
