#include <kvo/world.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace kvo {

namespace {

// The innermost live World: the one mutable global of the process objects,
// since an accessor has nothing else to start from. Null until the process
// World is made or a World is constructed.
std::atomic<World*> currentWorld{nullptr};

}  // namespace

// The process World is made first, so that it is the outermost of every
// chain and a second one is never made.
World::World() : process_(false), outer_(&current()) { currentWorld.store(this); }

World::World(ProcessTag) : process_(true), outer_(nullptr) {}

World::~World() {
  // Each slot goes with the lock released: a destructor may join a thread
  // that still reads a slot, or read one itself.
  Entry last{nullptr, nullptr, nullptr};
  while (takeLast(last)) last.destroy(last.value);
  currentWorld.store(outer_);
}

World& World::current() {
  World* w = currentWorld.load();
  if (w) return *w;
  // Never deleted: its slots go at exit, one by one (dropLastProcessSlot).
  auto* process = new World(ProcessTag{});
  if (!currentWorld.compare_exchange_strong(w, process)) delete process;
  return *currentWorld.load();
}

World& World::process() {
  World* w = &current();
  while (w->outer_) w = w->outer_;
  return *w;
}

std::size_t World::size() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return entries_.size();
}

void* World::zeroedStorage(std::size_t size, std::size_t align) {
  void* p = ::operator new(size, std::align_val_t(align));
  std::memset(p, 0, size);
  return p;
}

void World::freeStorage(void* p, std::size_t align) { ::operator delete(p, std::align_val_t(align)); }

void* World::find(const std::type_info& type) const {
  // By address first: the type's one description, found without comparing
  // names; by name only for a type described again in another library.
  for (const Entry& e : entries_)
    if (e.type == &type) return e.value;
  for (const Entry& e : entries_)
    if (*e.type == type) return e.value;
  return nullptr;
}

void World::add(const std::type_info& type, void* value, void (*destroy)(void*)) {
  entries_.push_back(Entry{&type, value, destroy});
  const std::size_t i = entries_.size() - 1;
  if (i < kPublished && published_.load(std::memory_order_relaxed) == i) {
    index_[i].type.store(&type, std::memory_order_relaxed);
    index_[i].value.store(value, std::memory_order_relaxed);
    published_.store(i + 1, std::memory_order_release);
  }
  // Registered when the slot is complete, as a static's destructor is, so it
  // runs at the same point of exit; handlers run in the reverse order of
  // registration, so each takes the process World's newest slot.
  if (process_) std::atexit(&World::dropLastProcessSlot);
}

bool World::takeLast(Entry& out) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (entries_.empty()) return false;
  out = entries_.back();
  entries_.pop_back();
  if (published_.load(std::memory_order_relaxed) > entries_.size())
    published_.store(entries_.size(), std::memory_order_release);
  return true;
}

void World::dropLastProcessSlot() {
  Entry last{nullptr, nullptr, nullptr};
  if (process().takeLast(last)) last.destroy(last.value);
}

}  // namespace kvo
