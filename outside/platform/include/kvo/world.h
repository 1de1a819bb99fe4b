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
// innermost goes first); they are made and destroyed on one thread, and
// other threads may use their slots while they live.
#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>
#include <typeinfo>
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
  // the process can have only one (the sound device's manager) and for the
  // objects bound to names before main.
  static World& process();

  // True for the process World, which lives until exit.
  bool isProcessWorld() const { return process_; }

  // The slot holding a T, made from make() (which returns a T) on first
  // use in zeroed memory, as a static is. A made slot is found without a
  // lock; the making holds a lock that allows it to use other slots, so a
  // second thread waits for the first making as it would for a static.
  template <class T, class Make>
  T& slot(Make make) {
    if (void* found = findPublished(typeid(T))) return *static_cast<T*>(found);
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
    const std::type_info* type;
    void* value;
    void (*destroy)(void*);
  };

  struct ProcessTag {};
  explicit World(ProcessTag);

  // The first slots are published for lookups without the lock, by the
  // address of their type's description; the rest are found under it.
  static constexpr std::size_t kPublished = 64;
  struct Published {
    std::atomic<const std::type_info*> type{nullptr};
    std::atomic<void*> value{nullptr};
  };

  static void* zeroedStorage(std::size_t size, std::size_t align);
  static void freeStorage(void* p, std::size_t align);
  void* findPublished(const std::type_info& type) const {
    const std::size_t n = published_.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < n; ++i)
      if (index_[i].type.load(std::memory_order_relaxed) == &type)
        return index_[i].value.load(std::memory_order_relaxed);
    return nullptr;
  }
  // Under the lock.
  void* find(const std::type_info& type) const;
  void add(const std::type_info& type, void* value, void (*destroy)(void*));
  // Takes the newest slot out, for destruction outside the lock.
  bool takeLast(Entry& out);
  static void dropLastProcessSlot();

  const bool process_;
  World* const outer_;
  mutable std::recursive_mutex mutex_;
  std::vector<Entry> entries_;  // in the order made, under the lock
  Published index_[kPublished];
  std::atomic<std::size_t> published_{0};
};

}  // namespace kvo
