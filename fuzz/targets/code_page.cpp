// The code-page conversion both ways: the first byte picks the page (see
// code_pages.h), the second the way; the rest is the page's bytes, or the
// text as UTF-16 so that lone surrogates arrive too.
#include <QString>

#include "code_pages.h"
#include "foundation/utils.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"

namespace idsnap::fuzz {

namespace {

bool OwnTable(int page) {
  return page == CodePage::Cyrillic1251 || page == CodePage::Western1252 || page == CodePage::Dos866 ||
         page == CodePage::Latin1;
}

}  // namespace

int FuzzCodePage(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int page = kCodePages[data[0] % std::size(kCodePages)];
  const bool toPage = data[1] & 1;
  data += 2;
  size -= 2;
  if (!toPage) {
    const QByteArray bytes = Bytes(data, size);
    const QString text = AnsiCPToUnicode(bytes, page);
    // A page with a table of our own maps every byte to one character and back.
    if (OwnTable(page) && (text.size() != bytes.size() || UnicodeToAnsiCP(text, page) != bytes))
      Violated("bytes of a page with its own table do not come back as they were");
    UnicodeToAnsiCP(text, page);
    return 0;
  }
  const QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t*>(data), static_cast<qsizetype>(size / sizeof(char16_t)));
  const QByteArray bytes = UnicodeToAnsiCP(text, page);
  if (OwnTable(page)) {
    // One byte at most for each character of the composed text, and what a
    // page writes reads back as the same bytes.
    if (bytes.size() > text.normalized(QString::NormalizationForm_C).size())
      Violated("more bytes than characters on a single-byte page");
    if (UnicodeToAnsiCP(AnsiCPToUnicode(bytes, page), page) != bytes)
      Violated("what a page writes does not read back as the same bytes");
  } else {
    AnsiCPToUnicode(bytes, page);
  }
  return 0;
}

}  // namespace idsnap::fuzz
