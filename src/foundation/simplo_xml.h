// A minimal XML document without attributes, comments or namespaces: one tree
// of named elements, each with one text, converted to and from one string.
// Every data file keeps its index in this form, so the quirks of the splitter
// and of the tree builder are part of the stored format and stay as they are.
#pragma once

#include <QObject>
#include <QString>
#include <QStringView>
#include <functional>
#include <memory>
#include <vector>

namespace idsnap {

// One item of the splitter: the content between "<" and ">" (IsTag) or the
// text between two tags.
struct TTagRecord {
  bool IsTag = false;
  QString Text;
};
using TTagList = std::vector<TTagRecord>;

// The most items (tags plus texts) one text may hold; the writers never get
// near it, and a text beyond it is refused rather than read in part.
inline constexpr qsizetype kMaxTagItems = 400000;

// Splits text into tag and text items. Blank items and items beginning with
// "?xml" are skipped, "&lt;" and "&gt;" decoded (no other entity), CDATA
// sections (any letter case) join the surrounding text, an unterminated tag
// or trailing text is dropped. False, with an empty list, when the text holds
// more than kMaxTagItems items.
bool ParseTags(QStringView text, TTagList& tags);
// The same items as a stream, undecoded, for a reader that keeps only part of
// a large document: false when the text holds more than maxItems items.
bool ScanTags(QStringView text, const std::function<void(bool isTag, QStringView raw)>& item, qsizetype maxItems);
// An item's text as the tree keeps it ("&lt;" and "&gt;" decoded).
QString DecodeTagText(QStringView raw);

class TElementDocXML;
// Elements found by name; the elements stay owned by their parent.
using TBlockDocXML = std::vector<TElementDocXML*>;
using ElementList = std::vector<std::unique_ptr<TElementDocXML>>;

class TElementDocXML {
 public:
  explicit TElementDocXML(QString name = {}) : FName(std::move(name)) {}
  // Frees the subtree without recursion: a damaged file may nest deeply.
  ~TElementDocXML();
  TElementDocXML(const TElementDocXML&) = delete;
  TElementDocXML& operator=(const TElementDocXML&) = delete;

  const QString& Name() const { return FName; }
  void SetName(QString name) { FName = std::move(name); }
  const QString& Text() const { return FText; }
  void SetText(QString text) { FText = std::move(text); }
  // The children in order, owned by this element.
  const ElementList& Elements() const { return FElements; }
  qsizetype Count() const { return qsizetype(FElements.size()); }
  TElementDocXML* Element(qsizetype index) const { return FElements[size_t(index)].get(); }

  // Appends a child with an empty text and returns it.
  TElementDocXML* AddElement(QString elementName);
  // Direct children whose name equals elementName exactly, in order.
  TBlockDocXML ElementsByName(QStringView elementName) const;
  // Frees the child at index with its subtree; false when index is outside.
  bool Delete(qsizetype index);
  // Frees every child; name and text stay.
  void Clear();

 private:
  friend class TSimploXML;
  QString FText;
  QString FName;
  ElementList FElements;
};

class TSimploXML : public QObject {
 public:
  explicit TSimploXML(QObject* owner = nullptr);
  ~TSimploXML() override;

  // The document becomes empty (Root() is null).
  void Clear();
  // Clear, then one root element named rootName.
  TElementDocXML* CreateRoot(QString rootName);
  // The first child of the nameless holder, or null.
  TElementDocXML* Root() const;
  // The nameless holder of the root.
  TElementDocXML& Doc() { return FDoc; }

  // The text form: the declaration, then the tree without line breaks, with
  // "<" and ">" escaped in names and texts. Empty when there is no root.
  QString AsString() const;
  // Replaces the document by the parsed text. An empty text or a refused one
  // clears the document, raises OnXMLError and gives false.
  bool LoadFromString(QStringView xmlText);
  // One-line text file (UTF-8); false when writing fails.
  bool SaveAsFile(const QString& fileName) const;
  // A missing or unreadable file clears the document and gives false.
  bool LoadFromFile(const QString& fileName);

  // Raised with the document as sender when parsing fails.
  std::function<void(TSimploXML* sender)> OnXMLError;

 private:
  void Fail();
  TElementDocXML FDoc;
};

}  // namespace idsnap
