/*
 * Holds the program's web-site address and the process-wide language table. SiteUrl reads a
 * function-local optional first, which SiteUrlOverride fills and restores, and falls back to the
 * build setting. LanguageTexts parses an INI-style file into a fresh nested hash and swaps it in
 * only once the whole file has decoded. SetLanguageTable hands ownership of the single global
 * table back and forth.
 */
#include "foundation/user_texts.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <optional>

#ifndef IDSNAP_SITE_URL
#define IDSNAP_SITE_URL ""
#endif

namespace idsnap::texts {

namespace {
// An empty optional means no override is installed, which stays distinct from an installed empty
// address; the static is built on first use.
std::optional<QString>& SiteUrlInstalled() {
  static std::optional<QString> installed;
  return installed;
}
}  // namespace

// Remembers whatever was installed before, so overrides must be destroyed in reverse order of
// creation for each one to restore the one below it.
SiteUrlOverride::SiteUrlOverride(const QString& url)
    : hadSaved_(SiteUrlInstalled().has_value()), saved_(SiteUrlInstalled().value_or(QString())) {
  SiteUrlInstalled() = url;
}

SiteUrlOverride::~SiteUrlOverride() {
  if (hadSaved_)
    SiteUrlInstalled() = saved_;
  else
    SiteUrlInstalled().reset();
}

QString SiteUrl() {
  QString url = SiteUrlInstalled().value_or(QStringLiteral(IDSNAP_SITE_URL));
  // An address without a trailing slash gets one, so SitePage can append a page name directly; an
  // empty address stays empty.
  if (!url.isEmpty() && !url.endsWith(QLatin1Char('/'))) url += QLatin1Char('/');
  return url;
}

QString SitePage(const QString& page) {
  const QString site = SiteUrl();
  return site.isEmpty() ? QString() : site + page;
}

int GetConstFive() { return 5; }

}  // namespace idsnap::texts

namespace idsnap {

// --- Language table -----------------------------------------------------------

bool LanguageTexts::LoadFromFile(const QString& path) {
  // 8 << 20 bytes is 8 MiB; asking for one byte past the limit catches a file that grew after
  // size() was checked.
  constexpr qint64 kMaxBytes = 8 << 20;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBytes) return false;
  QByteArray bytes = file.read(std::min(file.size(), kMaxBytes) + 1);
  if (bytes.size() > kMaxBytes) return false;
  // A leading UTF-8 byte order mark is dropped so it cannot end up in the first section name or
  // key.
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  QStringDecoder decoder(QStringDecoder::Utf8);
  const QString text = decoder.decode(bytes);
  if (decoder.hasError()) return false;
  QHash<QString, QHash<QString, QString>> texts;
  QString section;
  for (QString line : text.split(QLatin1Char('\n'))) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';'))) continue;
    if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
      section = trimmed.mid(1, trimmed.size() - 2).trimmed().toLower();
      continue;
    }
    // The '=' is searched in the untrimmed line; a line without one, or starting with one, is
    // skipped. Keys are trimmed and lowered, values are kept verbatim for DecodeLangText to trim,
    // a later duplicate key wins, and lines before any header go to the empty section.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    texts[section][line.left(eq).trimmed().toLower()] = line.mid(eq + 1);
  }
  // Assigned only after the whole file parsed, so every early return above leaves the old table in
  // place.
  texts_ = std::move(texts);
  return true;
}

void LanguageTexts::SetText(const QString& section, const QString& key, const QString& text) {
  texts_[section.toLower()][key.toLower()] = text;
}

QString LanguageTexts::Text(const QString& section, const QString& key) const {
  const auto s = texts_.constFind(section.toLower());
  if (s == texts_.constEnd()) return {};
  return s->value(key.toLower());
}

namespace {
std::unique_ptr<LanguageTexts> gTable;
}

const LanguageTexts* LanguageTable() { return gTable.get(); }

// The caller owns the returned previous table; a pointer taken from LanguageTable() before the
// swap dangles once that table is destroyed.
std::unique_ptr<LanguageTexts> SetLanguageTable(std::unique_ptr<LanguageTexts> table) {
  std::swap(gTable, table);
  return table;
}

QString DecodeLangText(const QString& text) {
  QString result = text.trimmed();
  result.replace(QStringLiteral("||"), QStringLiteral("\n"));
  return result;
}

}  // namespace idsnap
