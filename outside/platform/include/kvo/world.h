#pragma once
// The owner of the process-wide objects. Each library's `instance()` reads
// its object from a slot of the current World: slots are keyed by type,
// made on first use and destroyed in the reverse order of their making
// when their World goes.
//
// A process has one World, the outermost, made on first use and never
// deleted; its slots go at exit one by one, each at the point of exit at
// which a function-local static made at the same moment would go, so the
// order against the scene-graph library's and other libraries' own statics
// stays that of the statics these slots replace.
//
// Constructing a World makes it the current one for its lifetime (RAII):
// what is made while it is current lives in it and goes with it, and its
// destruction makes the World before it current again. A test makes its own
// World instead of resetting objects by hand. Worlds nest strictly (the
// innermost goes first); they are made and destroyed on one thread while
// others may read their slots.
#include <cstddef>
#include <mutex>
#include <new>
#include <typeindex>
#include <vector>

namespace kvo {

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The innermost live World; the process World when none was constructed.
  static World& current();
  // The process World, below every constructed one: for an object of which
  // the process can have only one (the sound device's manager).
  static World& process();

  // True for the process World, which lives until exit.
  bool isProcessWorld() const { return process_; }

  // The slot holding a T, made from make() (which returns a T) on first
  // use in zeroed memory, as a static is. Made under a lock that allows the
  // making to use other slots, so a second thread waits for the first
  // making as it would for a static.
  template <class T, class Make>
  T& slot(Make make) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (void* found = find(typeid(T))) return *static_cast<T*>(found);
    void* storage = zeroedStorage(sizeof(T), alignof(T));
    T* value;
    try {
      value = ::new (storage) T(make());
    } catch (...) {
      freeStorage(storage, alignof(T));
      throw;
    }
    add(typeid(T), value, [](void* p) {
      static_cast<T*>(p)->~T();
      freeStorage(p, alignof(T));
    });
    return *value;
  }
  // The slot holding a value-initialised T.
  template <class T>
  T& slot() {
    return slot<T>([] { return T(); });
  }

  // Slots made so far, for tests.
  std::size_t size() const;

 private:
  struct Entry {
    std::type_index type;
    void* value;
    void (*destroy)(void*);
  };

  struct ProcessTag {};
  explicit World(ProcessTag);

  static void* zeroedStorage(std::size_t size, std::size_t align);
  static void freeStorage(void* p, std::size_t align);
  void* find(const std::type_index& type) const;
  void add(const std::type_index& type, void* value, void (*destroy)(void*));
  // Takes the newest slot out, for destruction outside the lock.
  bool takeLast(Entry& out);
  static void dropLastProcessSlot();

  const bool process_;
  World* const outer_;
  mutable std::recursive_mutex mutex_;
  std::vector<Entry> entries_;  // in the order made
};

}  // namespace kvo
