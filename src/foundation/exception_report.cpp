#include "foundation/exception_report.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#include "foundation/exception.h"
#include "foundation/screen_info.h"
#include "foundation/user_texts.h"

namespace idsnap {

namespace {

ReportSource& Source() {
  static ReportSource source;
  return source;
}

QString Demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  return QString::fromLatin1(status == 0 && readable ? readable.get() : name);
}

}  // namespace

void WriteExceptionReportToStderr(const QStringList& lines) {
  QByteArray text = kExceptionCaption.toUtf8() + '\n';
  for (const QString& line : lines) text += line.toUtf8() + '\n';
  std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
  std::fflush(stderr);
}

CaughtException DescribeCurrentException() {
  try {
    throw;
  } catch (const Exception& e) {
    return {e.ClassName(), e.Message()};
  } catch (const std::exception& e) {
    return {Demangle(typeid(e).name()), QString::fromLocal8Bit(e.what())};
  } catch (...) {
    return {QStringLiteral("Unknown"), QString()};
  }
}

QStringList ExceptionReportLines(const CaughtException& e) {
  QStringList lines;
  // The first failure while collecting ends the report where it is.
  try {
    lines << QStringLiteral("App: ") + texts::ProgramName;
    lines << QStringLiteral("Ver: ") + texts::ProgramVersion;
    const QSize screen = ScreenInfo::Current().ScreenSize();
    lines << QStringLiteral("Screen: %1x%2").arg(screen.width()).arg(screen.height());
    lines << QStringLiteral("Class: ") + e.ClassName;
    lines << QStringLiteral("Message: ") + e.Message;
    if (Source()) Source()(lines);
  } catch (...) {
    // The lines so far still make a report; reporting this would need what just failed.
  }
  return lines;
}

void SetExceptionReportSource(ReportSource source) { Source() = std::move(source); }

void ReportCurrentException(const ReportSink& sink) {
  const QStringList lines = ExceptionReportLines(DescribeCurrentException());
  try {
    if (sink)
      sink(lines);
    else
      WriteExceptionReportToStderr(lines);
  } catch (...) {
    // Already the last resort: throwing on would end the program, and no other way is left.
  }
}

}  // namespace idsnap
