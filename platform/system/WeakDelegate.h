#pragma once
// Listeners held so they cannot dangle. A QObject delegate is watched and
// reads as null once it is destroyed; any other delegate must outlive its
// holder or clear itself with set(nullptr).

#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

namespace halvery {

template <typename T>
class WeakDelegate {
 public:
  void set(T* delegate) {
    delegate_ = delegate;
    object_ = dynamic_cast<QObject*>(delegate);
    isObject_ = object_ != nullptr;
  }
  T* get() const { return isObject_ && !object_ ? nullptr : delegate_; }

 private:
  T* delegate_ = nullptr;
  QPointer<QObject> object_;
  // Tells "never a QObject" from "a QObject that is gone".
  bool isObject_ = false;
};

// A callback that ends when its context object is destroyed; without a
// context it lasts as long as its holder.
template <typename... Args>
class WeakHandler {
 public:
  void set(QObject* context, std::function<void(Args...)> handler) {
    context_ = context;
    hasContext_ = context != nullptr;
    handler_ = std::move(handler);
  }
  void operator()(Args... args) const {
    if (handler_ && (!hasContext_ || context_)) handler_(args...);
  }

 private:
  QPointer<QObject> context_;
  bool hasContext_ = false;
  std::function<void(Args...)> handler_;
};

}  // namespace halvery
