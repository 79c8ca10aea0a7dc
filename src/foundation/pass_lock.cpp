/*
 * Guards chosen program functions behind a password kept as a salted PBKDF2-SHA256 digest. The
 * digest is written three times: plainly in the shared settings store, through XorString in a
 * store in the lock's own folder, and as the file R3. LoadPasswordHash takes the text that two
 * copies agree on, else R3. The per-function flags are kept twice the same way. A digest of the
 * empty password counts as no password, and whether a digest is one is cached for the session
 * under a mutex, which WarmPasswordCheck can fill early on a pool thread.
 */
#include "foundation/pass_lock.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QThreadPool>
#include <atomic>
#include <stdexcept>

#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings_store.h"
#include "foundation/whole_file.h"
#include "foundation/xor_scrambler.h"

namespace idsnap {

namespace {

constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
// A stored copy longer than this is garbage, not a digest.
constexpr qint64 kMaxStoredText = 4096;
const QString kDigestTag = QStringLiteral("p2");

// An absent value and one longer than kMaxStoredText both read as an empty string, so callers
// treat a missing copy and an oversized copy alike.
QString ReadStoreString(const SettingsStore& store, const QString& key, const QString& name) {
  const std::optional<QString> value = store.ReadString(key, name);
  if (!value || value->size() > kMaxStoredText) return QString();
  return *value;
}

QString ReadStoreString(const QString& key, const QString& name) {
  return ReadStoreString(SettingsStore::Instance(), key, name);
}

// A copy in the lock's own store, beside R3.
QString ReadLockString(const QString& key, const QString& name) {
  // A store rooted at the folder holding R3, opened for this one read only.
  const SettingsStore store(PassLockFolder());
  return ReadStoreString(store, key, name);
}

void WriteLockString(const QString& key, const QString& name, const QString& value) {
  SettingsStore store(PassLockFolder());
  store.WriteString(key, name, value);
}

QString HashFilePath() { return WithTrailingSlash(Paths::AppDataRoot()) + kPassHashFile; }

// R3, trimmed; empty when its folder cannot be made or the file is missing.
QString ReadHashFile() {
  // At most kMaxStoredText bytes are read, and trimmed() drops the "\r\n" that WriteHashFile
  // appends, so the text read back compares equal to the digest written.
  const QString path = HashFilePath();
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return QString();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.read(kMaxStoredText)).trimmed();
}

void WriteHashFile(const QString& hash) {
  const QString path = HashFilePath();
  // If the folder cannot be made, the write is skipped silently; a failed write is only logged, so
  // StorePasswordHash carries on with the other copies.
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return;
  SaveFailure failure;
  if (!WriteWholeFile(path, hash.toUtf8() + "\r\n", &failure))
    LogFailureDetail(QStringLiteral("Writing \"%1\"").arg(path), failure.detail);
}

// Every byte is visited whatever differs, so the time taken depends on the length and not on where
// the keys first differ; for "ab" against "ac", diff ends as 'b'^'c' = 1, which gives false.
bool ConstantTimeEqual(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Read by PasswordDerivationsForTests; atomic because WarmPasswordCheck derives on a pool thread.
std::atomic<int> gDerivations{0};

QByteArray Derive(const QString& password, const QByteArray& salt, int iterations) {
  ++gDerivations;
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, kKeyBytes);
}

// Whether a digest is the empty password's ("no password") is a property of
// its text alone; one derivation per digest answers it for the session, so a
// guarded command derives once, for the password typed. The answer is worked
// out under the lock, so a command arriving during the start-up warm-up waits
// for it instead of deriving a second time.
struct EmptyAnswer {
  QMutex mutex;
  QString digest;
  bool empty = false;
};

EmptyAnswer& KnownEmptyAnswer() {
  static EmptyAnswer answer;
  return answer;
}

void RememberEmptyAnswer(const QString& digest, bool empty) {
  EmptyAnswer& known = KnownEmptyAnswer();
  const QMutexLocker lock(&known.mutex);
  known.digest = digest;
  known.empty = empty;
}

// A repeat of the cached digest returns the stored answer. Otherwise it derives for the empty
// password while holding the mutex, so a second caller with the same digest blocks and then finds
// the cache filled. The isNull check keeps the unset cache from matching anything.
bool IsEmptyPasswordDigest(const QString& digest) {
  EmptyAnswer& known = KnownEmptyAnswer();
  const QMutexLocker lock(&known.mutex);
  if (!known.digest.isNull() && known.digest == digest) return known.empty;
  known.empty = VerifyPassword(QString(), digest);
  known.digest = digest;
  return known.empty;
}

// A blank digest means no password without deriving; a non-blank one costs at most one derivation
// per distinct digest.
bool NoPassword(const QString& digest) { return digest.trimmed().isEmpty() || IsEmptyPasswordDigest(digest); }

}  // namespace

QString PassLockFolder() { return WithTrailingSlash(QFileInfo(HashFilePath()).absolutePath()); }

// Old values that are missing are skipped. A copy already in the lock folder is kept, and the old
// one is deleted either way. A failed write or delete throws std::runtime_error.
void MoveOldPassLockCopies(const QString& settingsFolder) {
  SettingsStore old(settingsFolder);
  SettingsStore lock(PassLockFolder());
  const struct {
    const QString& key;
    const QString& name;
  } copies[] = {{kPassFlagsKey2, kPassFlagsName2}, {kPassHashKey2, kPassHashName2}};
  for (const auto& c : copies) {
    const std::optional<QString> value = old.ReadString(c.key, c.name);
    if (!value) continue;
    // A copy already beside R3 was written later than the old one.
    if (!lock.ValueExists(c.key, c.name) && !lock.WriteString(c.key, c.name, *value))
      throw std::runtime_error("не удалось записать копию пароля в папку " +
                               QDir::toNativeSeparators(PassLockFolder()).toStdString());
    if (!old.DeleteValue(c.key, c.name))
      throw std::runtime_error("не удалось убрать старую копию пароля из папки настроек");
  }
}

QStringList PassFunctionCaptions() {
  return {QStringLiteral("Cтатистика"),  // Latin "C"
          QStringLiteral("Редактор форматов"),   QStringLiteral("Редактор бумаги"),
          QStringLiteral("Настройки программы"), QStringLiteral("Экспорт во внешний редактор"),
          QStringLiteral("Сохранение в файл"),   QStringLiteral("Запись на диск"),
          QStringLiteral("Печать блоков")};
}

// Functions are numbered from 1 and read character N-1 of the flags, where 'E' means closed. With
// flags "OEO", N=2 is closed, while N=5 or N=0 counts as open.
bool IsPassFunctionOpen(int N) {
  const QString flags = LoadPassFunctions();
  if (N < 1 || flags.size() < N) return true;
  return flags[N - 1] != QLatin1Char('E');
}

QString LoadPassFunctions() {
  // The first copy that reads non-empty wins; with neither, kDefaultPassFunctions applies.
  const QString first = XorString(ReadStoreString(kPassFlagsKey1, kPassFlagsName1), QLatin1String(kXorKeyLockFlags1));
  if (!first.isEmpty()) return first;
  const QString second = XorString(ReadLockString(kPassFlagsKey2, kPassFlagsName2), QLatin1String(kXorKeyLockFlags2));
  if (!second.isEmpty()) return second;
  return kDefaultPassFunctions;
}

void StorePassFunctions(const QString& Flags) {
  // Both copies always: a copy written only when its key exists would leave
  // one copy between the functions and the operator.
  SettingsStore& store = SettingsStore::Instance();
  store.WriteString(kPassFlagsKey1, kPassFlagsName1, XorString(Flags, QLatin1String(kXorKeyLockFlags1)));
  WriteLockString(kPassFlagsKey2, kPassFlagsName2, XorString(Flags, QLatin1String(kXorKeyLockFlags2)));
}

// The 16 salt bytes are filled as four 32-bit words. The text is tag, iterations, base64 salt and
// base64 key joined by '$'. Priming the cache means checks against the new digest need no
// derivation for the empty-password question.
QString HashPassword(const QString& Password) {
  QByteArray salt(kSaltBytes, '\0');
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / 4);
  const QByteArray key = Derive(Password, salt, kPasswordIterations);
  const QString digest = kDigestTag + QLatin1Char('$') + QString::number(kPasswordIterations) + QLatin1Char('$') +
                         QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(key.toBase64());
  // Who made the digest knows whether it is the empty password's.
  RememberEmptyAnswer(digest, Password.isEmpty());
  return digest;
}

// Everything that is not four '$' parts tagged kDigestTag is rejected before deriving. So are
// iteration counts outside kMinPasswordIterations..kMaxPasswordIterations, bad base64, and salt or
// key of the wrong length. The range check limits the work a stored digest can ask for.
bool VerifyPassword(const QString& password, const QString& digest) {
  const QStringList parts = digest.split(QLatin1Char('$'));
  if (parts.size() != 4 || parts[0] != kDigestTag) return false;
  bool ok = false;
  const qlonglong iterations = parts[1].toLongLong(&ok);
  if (!ok || iterations < kMinPasswordIterations || iterations > kMaxPasswordIterations) return false;
  const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  const auto key = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!salt || !key || salt.decoded.size() != kSaltBytes || key.decoded.size() != kKeyBytes) return false;
  return ConstantTimeEqual(Derive(password, salt.decoded, int(iterations)), key.decoded);
}

// Majority of three: r1 wins if it equals either other copy, else r2 if r2 equals r3, else r3.
// With r1 edited and r2 == r3, r2 is returned. Two missing copies agree on an empty text.
QString LoadPasswordHash() {
  const QString r1 = ReadStoreString(kPassHashKey1, kPassHashName1);
  const QString r2 = XorString(ReadLockString(kPassHashKey2, kPassHashName2), QLatin1String(kXorKeyLockHash));
  const QString r3 = ReadHashFile();
  if (r1 == r2 || r1 == r3) return r1;
  if (r2 == r3) return r2;
  return r3;
}

void StorePasswordHash(const QString& Hash) {
  SettingsStore& store = SettingsStore::Instance();
  store.WriteString(kPassHashKey1, kPassHashName1, Hash);
  WriteLockString(kPassHashKey2, kPassHashName2, XorString(Hash, QLatin1String(kXorKeyLockHash)));
  WriteHashFile(Hash);
}

bool IsPasswordSet() { return !NoPassword(LoadPasswordHash()); }

// A blank digest needs no derivation, so nothing is started; the lambda holds its own copy of the
// digest.
void WarmPasswordCheck() {
  // The copies are read here; only the derivation leaves the calling thread.
  const QString digest = LoadPasswordHash();
  if (digest.trimmed().isEmpty()) return;
  QThreadPool::globalInstance()->start([digest] { IsEmptyPasswordDigest(digest); });
}

int PasswordDerivationsForTests() { return gDerivations.load(); }

// True only when all three copies read blank, unlike !IsPasswordSet, which also counts a stored
// empty-password digest as none.
bool IsPasswordNeverStored() {
  return ReadStoreString(kPassHashKey1, kPassHashName1).trimmed().isEmpty() &&
         ReadLockString(kPassHashKey2, kPassHashName2).isEmpty() && ReadHashFile().isEmpty();
}

// With no password set, any text matches.
bool PasswordMatches(const QString& Password) {
  const QString hash = LoadPasswordHash();
  return NoPassword(hash) || VerifyPassword(Password, hash);
}

// The new digest goes to all three copies only after the old password matched.
bool ChangePassword(const QString& OldPassword, const QString& NewPassword) {
  if (!PasswordMatches(OldPassword)) return false;
  StorePasswordHash(HashPassword(NewPassword));
  return true;
}

}  // namespace idsnap

namespace idsnap {

// A text that does not match shows kMsgWrongPassword and gives false.
bool CheckPassword(const QString& text) {
  if (PasswordMatches(text)) return true;
  Prompts::Current().ShowMessageBox(kMsgWrongPassword, {MsgButtons::OK, MsgIcon::Information});
  return false;
}

// Without a password no prompt is shown; otherwise the result is true only when EditText returns a
// value.
bool ShowPassword() {
  if (!IsPasswordSet()) return true;
  const EditRequest request{kPassPromptTitle, kPassPromptText, QString(), true};
  return Prompts::Current().EditText(request, CheckPassword).has_value();
}

// Open functions pass without a prompt; closed ones need the password.
bool AllowPassFunction(int N) { return IsPassFunctionOpen(N) || ShowPassword(); }

}  // namespace idsnap
