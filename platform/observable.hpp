// Observable values: signals, published properties and a handful of stream operators.
//
// The whole browser keeps its state in observable objects. An object owns a `Signal<>` called
// `objectWillChange` that fires before any of its published properties changes; each property is
// a `Published<T>` that also offers a `Source<T>` delivering its current value on subscription and
// every later value. Subscriptions are RAII handles: dropping one ends it, so an owner that keeps
// its subscriptions in a member cannot be called back after it is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace morvela {

// Ends its subscription when destroyed (or when reset() is called). Move-only.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset() {
        if (auto c = std::exchange(cancel_, nullptr)) c();
    }
    bool active() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

// A list of callbacks. Emitting works on a snapshot, so a callback may subscribe, unsubscribe or
// destroy the signal's owner without invalidating the loop; a slot cancelled during an emission
// is not called afterwards.
template <class... Args>
class Signal {
public:
    using Callback = std::function<void(const Args&...)>;

    Signal() : slots_(std::make_shared<Slots>()) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    Subscription connect(Callback fn) const {
        auto slot = std::make_shared<Slot>(Slot{std::move(fn), true});
        slots_->push_back(slot);
        std::weak_ptr<Slots> weakSlots = slots_;
        std::weak_ptr<Slot> weakSlot = slot;
        return Subscription([weakSlots, weakSlot] {
            auto s = weakSlot.lock();
            if (!s) return;
            s->alive = false;
            if (auto list = weakSlots.lock()) {
                std::erase_if(*list, [&](const std::shared_ptr<Slot>& x) { return x == s; });
            }
        });
    }

    void emit(const Args&... args) const {
        auto keepAlive = slots_;
        auto snapshot = *keepAlive;
        for (const auto& slot : snapshot) {
            if (slot->alive) slot->fn(args...);
        }
    }

    std::size_t subscriberCount() const { return slots_->size(); }

private:
    struct Slot {
        Callback fn;
        bool alive;
    };
    using Slots = std::vector<std::shared_ptr<Slot>>;
    std::shared_ptr<Slots> slots_;
};

// A stream of values: subscribing hands it a sink and returns the subscription. Operators below
// wrap one Source in another.
template <class T>
using Sink = std::function<void(const T&)>;
template <class T>
using Source = std::function<Subscription(Sink<T>)>;

// A published property of an observable object. Assigning announces the owner's will-change
// signal, stores the value, then emits the new value to the property's own subscribers. An equal
// value is still announced and emitted: the owners decide about duplicates.
template <class T>
class Published {
public:
    Published(const Signal<>& ownerWillChange, T initial)
        : owner_(&ownerWillChange), value_(std::move(initial)) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const { return value_; }
    operator const T&() const { return value_; }
    const T* operator->() const { return &value_; }

    void set(T value) {
        owner_->emit();
        value_ = std::move(value);
        changed_.emit(value_);
    }
    Published& operator=(T value) {
        set(std::move(value));
        return *this;
    }
    // Changes the value in place through `mutate`, announcing it like an assignment.
    template <class F>
    void modify(F&& mutate) {
        owner_->emit();
        mutate(value_);
        changed_.emit(value_);
    }

    // The current value at once, then every later value.
    Source<T> source() const {
        const Published* self = this;
        return [self](Sink<T> sink) {
            sink(self->value_);
            return self->changed_.connect(std::move(sink));
        };
    }
    // Only later values.
    Subscription onChange(Sink<T> sink) const { return changed_.connect(std::move(sink)); }

private:
    const Signal<>* owner_;
    T value_;
    Signal<T> changed_;
};

// ----- operators ---------------------------------------------------------------------------

template <class T>
Source<T> dropFirst(Source<T> upstream) {
    return [upstream](Sink<T> sink) {
        auto first = std::make_shared<bool>(true);
        return upstream([first, sink](const T& v) {
            if (*first) {
                *first = false;
                return;
            }
            sink(v);
        });
    };
}

template <class T>
Source<T> removeDuplicates(Source<T> upstream) {
    return [upstream](Sink<T> sink) {
        auto last = std::make_shared<std::optional<T>>();
        return upstream([last, sink](const T& v) {
            if (*last && **last == v) return;
            *last = v;
            sink(v);
        });
    };
}

// Emits the pair of latest values once both sides have delivered one, then on every change of
// either side.
template <class A, class B>
Source<std::pair<A, B>> combineLatest(Source<A> a, Source<B> b) {
    return [a, b](Sink<std::pair<A, B>> sink) {
        struct State {
            std::optional<A> a;
            std::optional<B> b;
        };
        auto state = std::make_shared<State>();
        auto fire = [state, sink] {
            if (state->a && state->b) sink(std::pair<A, B>(*state->a, *state->b));
        };
        auto subA = std::make_shared<Subscription>(a([state, fire](const A& v) {
            state->a = v;
            fire();
        }));
        auto subB = std::make_shared<Subscription>(b([state, fire](const B& v) {
            state->b = v;
            fire();
        }));
        return Subscription([subA, subB] {
            subA->reset();
            subB->reset();
        });
    };
}

// Adapts a Signal<> (such as objectWillChange) into a Source<bool> that emits `true` per
// announcement; useful for combining announcements with the operators above.
inline Source<bool> announcements(const Signal<>& signal) {
    const Signal<>* s = &signal;
    return [s](Sink<bool> sink) { return s->connect([sink] { sink(true); }); };
}

// A set of subscriptions that end together with their owner.
class SubscriptionBag {
public:
    void add(Subscription s) { subs_.push_back(std::move(s)); }
    void clear() { subs_.clear(); }
    std::size_t size() const { return subs_.size(); }

private:
    std::vector<Subscription> subs_;
};

// Holds `owner` weakly: the callback runs only while the owner is alive.
template <class Owner, class F>
auto weakly(const std::shared_ptr<Owner>& owner, F&& fn) {
    return [weak = std::weak_ptr<Owner>(owner), fn = std::forward<F>(fn)](auto&&... args) {
        if (auto strong = weak.lock()) fn(*strong, std::forward<decltype(args)>(args)...);
    };
}

}  // namespace morvela
