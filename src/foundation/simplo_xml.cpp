#include "foundation/simplo_xml.h"

#include <QFile>
#include <QSaveFile>
#include <QStringConverter>
#include <algorithm>

#include "foundation/whole_file.h"

namespace idsnap {

namespace {

// Trim in the stored format removes every character up to the blank.
bool IsBlank(QStringView s) {
  for (QChar c : s)
    if (c.unicode() > 0x20) return false;
  return true;
}

// Only "&lt;" and "&gt;" are entities of the format; "&amp;" and the rest
// stay as they are.
QString DecodeEntities(QStringView s) {
  qsizetype amp = s.indexOf(u'&');
  if (amp < 0) return s.toString();
  QString out;
  out.reserve(s.size());
  qsizetype start = 0;
  while (amp >= 0) {
    if (amp + 3 < s.size() && s[amp + 2] == u't' && s[amp + 3] == u';' && (s[amp + 1] == u'l' || s[amp + 1] == u'g')) {
      out.append(s.sliced(start, amp - start));
      out.append(s[amp + 1] == u'l' ? u'<' : u'>');
      start = amp + 4;
      amp = s.indexOf(u'&', start);
    } else {
      amp = s.indexOf(u'&', amp + 1);
    }
  }
  out.append(s.sliced(start));
  return out;
}

// The splitter as a stream of items, so the tree builder needs no item list.
// Sink::Item(bool isTag, QStringView rawBuffer) gets each item undecoded.
// Returns false when the text holds more than maxItems items.
template <class Sink>
bool SplitTags(QStringView text, Sink& sink, qsizetype maxItems = kMaxTagItems) {
  const qsizetype n = text.size();
  qsizetype count = 0;
  QString joined;  // text pieces around CDATA sections
  bool useJoined = false;
  auto emitItem = [&](bool isTag, QStringView buf) -> bool {
    if (IsBlank(buf)) return true;             // whitespace between tags disappears
    if (buf.startsWith(u"?xml")) return true;  // the declaration (or any item so beginning)
    if (++count > maxItems) return false;
    sink.Item(isTag, buf);
    return true;
  };
  qsizetype pos = 0;
  while (pos < n) {
    // Outside a tag: the text runs to the next "<" that does not open CDATA.
    qsizetype segStart = pos;
    qsizetype lt;
    for (;;) {
      lt = text.indexOf(u'<', pos);
      if (lt < 0) return true;  // trailing text is dropped
      if (n - lt >= 9 && text.sliced(lt, 9).compare(u"<![CDATA[", Qt::CaseInsensitive) == 0) {
        joined.append(text.sliced(segStart, lt - segStart));
        useJoined = true;
        const qsizetype close = text.indexOf(u"]]>", lt + 9);
        if (close < 0) {
          // No end: "<!" is skipped and the rest reads as plain text.
          segStart = pos = lt + 2;
        } else {
          joined.append(text.sliced(lt + 9, close - lt - 9));
          segStart = pos = close + 3;
        }
        continue;
      }
      break;
    }
    const QStringView seg = text.sliced(segStart, lt - segStart);
    bool ok;
    if (useJoined) {
      joined.append(seg);
      ok = emitItem(false, joined);
      joined.clear();
      useJoined = false;
    } else {
      ok = emitItem(false, seg);
    }
    if (!ok) return false;
    // Inside a tag: everything up to ">" is the tag, "<" included.
    const qsizetype gt = text.indexOf(u'>', lt + 1);
    if (gt < 0) return true;  // an unterminated tag is dropped
    if (!emitItem(true, text.sliced(lt + 1, gt - lt - 1))) return false;
    pos = gt + 1;
  }
  return true;
}

struct ListSink {
  TTagList& tags;
  void Item(bool isTag, QStringView raw) { tags.push_back({isTag, DecodeEntities(raw)}); }
};

// Does the item "/name" end the element named name?
bool ClosesElement(QStringView raw, const QString& name) {
  if (raw.isEmpty() || raw[0] != u'/') return false;
  if (raw.contains(u'&')) return QStringView(DecodeEntities(raw)).sliced(1) == name;
  return raw.size() == name.size() + 1 && raw.sliced(1) == name;
}

}  // namespace

bool ParseTags(QStringView text, TTagList& tags) {
  tags.clear();
  // Each item takes at least two characters of text, so this never regrows.
  tags.reserve(size_t(std::min(kMaxTagItems, text.size() / 2 + 1)));
  ListSink sink{tags};
  if (!SplitTags(text, sink)) {
    tags.clear();
    return false;
  }
  return true;
}

bool ScanTags(QStringView text, const std::function<void(bool isTag, QStringView raw)>& item, qsizetype maxItems) {
  struct FunctionSink {
    const std::function<void(bool, QStringView)>& item;
    void Item(bool isTag, QStringView raw) { item(isTag, raw); }
  } sink{item};
  return SplitTags(text, sink, maxItems);
}

QString DecodeTagText(QStringView raw) { return DecodeEntities(raw); }

// ---------------------------------------------------------------------------

TElementDocXML::~TElementDocXML() { Clear(); }

TElementDocXML* TElementDocXML::AddElement(QString elementName) {
  FElements.push_back(std::make_unique<TElementDocXML>(std::move(elementName)));
  return FElements.back().get();
}

TBlockDocXML TElementDocXML::ElementsByName(QStringView elementName) const {
  TBlockDocXML found;
  for (const auto& e : FElements)
    if (e->FName == elementName) found.push_back(e.get());
  return found;
}

bool TElementDocXML::Delete(qsizetype index) {
  if (index < 0 || index >= Count()) return false;
  FElements.erase(FElements.begin() + index);
  return true;
}

void TElementDocXML::Clear() {
  if (FElements.empty()) return;
  // Flatten instead of recursing: each element dies with no children left.
  ElementList work = std::move(FElements);
  FElements.clear();
  while (!work.empty()) {
    std::unique_ptr<TElementDocXML> e = std::move(work.back());
    work.pop_back();
    for (auto& c : e->FElements) work.push_back(std::move(c));
    e->FElements.clear();
  }
}

// ---------------------------------------------------------------------------

namespace {

const QString kDeclaration = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-16"?>)");

qsizetype EscapedSize(const QString& s) {
  qsizetype size = s.size();
  for (QChar c : s)
    if (c == u'<' || c == u'>') size += 3;
  return size;
}

void AppendEscaped(QString& out, const QString& s) {
  const QChar* d = s.constData();
  const qsizetype n = s.size();
  qsizetype start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = d[i].unicode();
    if (c == u'<' || c == u'>') {
      out.append(d + start, i - start);
      out.append(c == u'<' ? u"&lt;" : u"&gt;");
      start = i + 1;
    }
  }
  out.append(d + start, n - start);
}

// Depth-first walk without recursion: open(e) before the children, close(e)
// after them.
template <class Open, class Close>
void Walk(const TElementDocXML* root, Open open, Close close) {
  struct Frame {
    const TElementDocXML* e;
    size_t next;
  };
  std::vector<Frame> stack;
  stack.push_back({root, 0});
  open(root);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next < f.e->Elements().size()) {
      const TElementDocXML* c = f.e->Elements()[f.next++].get();
      open(c);
      stack.push_back({c, 0});
    } else {
      close(f.e);
      stack.pop_back();
    }
  }
}

// Builds the tree from the item stream. The open elements are an explicit
// stack rather than recursion, so a hostile file of deeply nested tags cannot
// overflow the call stack. An element ends at "/" + its name (tag or text
// item), a tag opens a child, a text replaces the element's text, and the
// nameless holder stops after its first child.
struct TreeSink {
  std::vector<TElementDocXML*> open;
  bool started = false;

  void Item(bool isTag, QStringView raw) {
    if (open.empty()) return;  // the first top-level element is complete
    if (!started) {
      if (!isTag) return;  // text before the first tag
      started = true;
    }
    TElementDocXML* e = open.back();
    if (ClosesElement(raw, e->Name())) {
      open.pop_back();
      while (!open.empty() && open.back()->Name().isEmpty()) open.pop_back();
      return;
    }
    if (isTag)
      open.push_back(e->AddElement(DecodeEntities(raw)));
    else
      e->SetText(DecodeEntities(raw));
  }
};

}  // namespace

TSimploXML::TSimploXML(QObject* owner) : QObject(owner) {}

TSimploXML::~TSimploXML() { Clear(); }

void TSimploXML::Clear() { FDoc.Clear(); }

TElementDocXML* TSimploXML::CreateRoot(QString rootName) {
  Clear();
  return FDoc.AddElement(std::move(rootName));
}

TElementDocXML* TSimploXML::Root() const { return FDoc.FElements.empty() ? nullptr : FDoc.FElements.front().get(); }

QString TSimploXML::AsString() const {
  const TElementDocXML* root = Root();
  if (root == nullptr) return {};
  // Exact size first, so the text is filled without regrowing.
  qsizetype size = kDeclaration.size();
  Walk(
      root, [&](const TElementDocXML* e) { size += 2 + EscapedSize(e->Name()) + EscapedSize(e->Text()); },
      [&](const TElementDocXML* e) { size += 3 + EscapedSize(e->Name()); });
  QString out;
  out.reserve(size);
  out.append(kDeclaration);
  Walk(
      root,
      [&](const TElementDocXML* e) {
        out.append(u'<');
        AppendEscaped(out, e->Name());
        out.append(u'>');
        AppendEscaped(out, e->Text());
      },
      [&](const TElementDocXML* e) {
        out.append(u"</");
        AppendEscaped(out, e->Name());
        out.append(u'>');
      });
  return out;
}

void TSimploXML::Fail() {
  Clear();
  if (OnXMLError) OnXMLError(this);
}

bool TSimploXML::LoadFromString(QStringView xmlText) {
  if (xmlText.isEmpty()) {
    Fail();
    return false;
  }
  try {
    Clear();
    TreeSink sink;
    sink.open.push_back(&FDoc);
    if (!SplitTags(xmlText, sink)) {
      Fail();
      return false;
    }
    return true;
  } catch (...) {
    Fail();
    return false;
  }
}

bool TSimploXML::SaveAsFile(const QString& fileName) const {
  SaveFailure failure;
  if (WriteWholeFile(fileName, (AsString() + u'\n').toUtf8(), &failure)) return true;
  LogFailureDetail(QStringLiteral("Writing \"%1\"").arg(fileName), failure.detail);
  return false;
}

bool TSimploXML::LoadFromFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
    Clear();
    return false;
  }
  try {
    const QByteArray bytes = file.readAll();
    const auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decode(encoding.value_or(QStringConverter::Utf8));
    const QString text = decode(bytes);
    return LoadFromString(text);
  } catch (...) {
    Clear();
    return false;
  }
}

}  // namespace idsnap
