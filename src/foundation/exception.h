// An error with a class name and a message: the texts kept on objects read
// "<class>: <message>", so the name travels with the error.
#pragma once

#include <QString>
#include <stdexcept>

namespace idsnap {

class Exception : public std::runtime_error {
 public:
  Exception(const QString& className, const QString& message)
      : std::runtime_error(message.toStdString()), class_name_(className), message_(message) {}

  const QString& ClassName() const { return class_name_; }
  const QString& Message() const { return message_; }

 private:
  QString class_name_;
  QString message_;
};

// Allocation of a bitmap or buffer failed or was refused by a cap.
inline Exception OutOfMemory() { return Exception(QStringLiteral("EOutOfMemory"), QStringLiteral("Out of memory")); }

}  // namespace idsnap
