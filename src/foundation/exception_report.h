// Exceptions that escape an event handler, shared by both programs: what was
// caught, the report the editor shows in its error report window, and a
// guard that hands the exception on and lets the program go on.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace idsnap {

// The caption the report starts with.
inline const QString kExceptionCaption = QStringLiteral("Обнаружена ошибка");

// The class and message of a caught exception.
struct CaughtException {
  QString ClassName;
  QString Message;
};

// Describes the exception being handled; call only inside a catch block.
// idsnap::Exception gives its own class name, a standard exception its
// demangled type, anything else "Unknown".
CaughtException DescribeCurrentException();

// The report: "App: ", "Ver: ", "Screen: <w>x<h>", "Class: ", "Message: ",
// then the lines of the report source (the main window's state), each one
// line.
QStringList ExceptionReportLines(const CaughtException& e);

// Appends the main window's lines of the report (format, photo, page,
// window, cursor, control, form) one by one; null for none. When it raises,
// the lines it appended before stay and the report ends there.
using ReportSource = std::function<void(QStringList& lines)>;
void SetExceptionReportSource(ReportSource source);

// Where reports go; null writes the caption and the lines to stderr.
using ReportSink = std::function<void(const QStringList& lines)>;

// The caption and the lines on stderr: where a report goes when no window can
// show it.
void WriteExceptionReportToStderr(const QStringList& lines);

// Describes the exception being handled and hands its report to the sink;
// call only inside a catch block.
void ReportCurrentException(const ReportSink& sink = nullptr);

// Runs deliver(); an exception escaping it is reported and the event counts
// as not handled.
template <typename Deliver>
bool DeliverGuarded(Deliver&& deliver, const ReportSink& sink = nullptr) {
  try {
    return deliver();
  } catch (...) {
    ReportCurrentException(sink);
    return false;
  }
}

}  // namespace idsnap
