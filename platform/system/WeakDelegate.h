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
    m_delegate = delegate;
    m_object = dynamic_cast<QObject*>(delegate);
    m_isObject = m_object != nullptr;
  }
  T* get() const { return m_isObject && !m_object ? nullptr : m_delegate; }

 private:
  T* m_delegate = nullptr;
  QPointer<QObject> m_object;
  // Tells "never a QObject" from "a QObject that is gone".
  bool m_isObject = false;
};

// A callback that ends when its context object is destroyed; without a
// context it lasts as long as its holder.
template <typename... Args>
class WeakHandler {
 public:
  void set(QObject* context, std::function<void(Args...)> handler) {
    m_context = context;
    m_hasContext = context != nullptr;
    m_handler = std::move(handler);
  }
  void operator()(Args... args) const {
    if (m_handler && (!m_hasContext || m_context)) m_handler(args...);
  }

 private:
  QPointer<QObject> m_context;
  bool m_hasContext = false;
  std::function<void(Args...)> m_handler;
};

}  // namespace halvery
