// Owning handles for GLib objects and boxed WebKit values: every reference the engine takes is
// released by a destructor, never by hand.
#pragma once

#include <glib-object.h>

#include <utility>

namespace morvela {

// Holds one reference to a reference-counted value; `Traits` says how to add one (`ref`), how to
// take the first one of an object the caller does not own (`retain`) and how to drop one.
template <class T, class Traits>
class RefPtr {
public:
    RefPtr() = default;
    // Takes over a reference the caller owns (a "transfer full" return value).
    static RefPtr adopt(T* value) {
        RefPtr p;
        p.ptr_ = value;
        return p;
    }
    // Adds a reference of its own.
    static RefPtr retain(T* value) { return adopt(value ? Traits::retain(value) : nullptr); }
    RefPtr(const RefPtr& o) : ptr_(o.ptr_ ? Traits::ref(o.ptr_) : nullptr) {}
    RefPtr(RefPtr&& o) noexcept : ptr_(std::exchange(o.ptr_, nullptr)) {}
    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(ptr_, o.ptr_);
        return *this;
    }
    ~RefPtr() { reset(); }

    void reset() {
        if (auto* p = std::exchange(ptr_, nullptr)) Traits::unref(p);
    }
    T* get() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

private:
    T* ptr_ = nullptr;
};

template <class T>
struct GObjectTraits {
    static T* ref(T* p) { return static_cast<T*>(g_object_ref(p)); }
    // Sinks the floating reference of a GInitiallyUnowned (a widget), else adds one.
    static T* retain(T* p) { return static_cast<T*>(g_object_ref_sink(p)); }
    static void unref(T* p) { g_object_unref(p); }
};

template <class T, T* (*Ref)(T*), void (*Unref)(T*)>
struct BoxedTraits {
    static T* ref(T* p) { return Ref(p); }
    static T* retain(T* p) { return Ref(p); }
    static void unref(T* p) { Unref(p); }
};

template <class T>
using GObjectPtr = RefPtr<T, GObjectTraits<T>>;
// A reference-counted boxed value with its own ref and unref functions.
template <class T, T* (*Ref)(T*), void (*Unref)(T*)>
using BoxedPtr = RefPtr<T, BoxedTraits<T, Ref, Unref>>;

// A GError owned by its handle.
class ErrorPtr {
public:
    ErrorPtr() = default;
    ErrorPtr(const ErrorPtr&) = delete;
    ErrorPtr& operator=(const ErrorPtr&) = delete;
    ~ErrorPtr() {
        if (error_) g_error_free(error_);
    }
    GError** out() { return &error_; }
    GError* get() const { return error_; }
    explicit operator bool() const { return error_ != nullptr; }

private:
    GError* error_ = nullptr;
};

}  // namespace morvela
