#pragma once

#include <QObject>
#include <QString>
#include <stdexcept>
#include <string>

namespace tavrel::test {

// A named child widget of a window, found as UI automation finds it. A missing child fails the
// test through an exception instead of a null pointer.
template <class T>
T* Child(const QObject& parent, const char* objectName) {
  T* child = parent.findChild<T*>(QString::fromLatin1(objectName));
  if (child == nullptr) throw std::runtime_error(std::string("no child named ") + objectName);
  return child;
}

}  // namespace tavrel::test
