// The function lock: the owner closes chosen functions of the editor with a
// password. The flags of the closed functions and the password's digest lie
// outside the product's key, each in more than one copy, so that deleting
// one copy does not open the lock.
//
// Flags: one character per function ("E" closed, "0" open), kept scrambled
// in two copies; both are always written. Digest: three copies (R1 plain,
// R2 scrambled, R3 a file under the application-data root); the copy two of
// them agree on wins, the file copy when all three differ. The first flag
// copy and R1 lie in the settings folder; the second flag copy and R2 in a
// store of their own beside R3, so a reset of the settings folder (deleting
// it) leaves the lock closed.
//
// The digest is "p2$<iterations>$<salt>$<key>" (salt and key in base64) of
// PBKDF2-HMAC-SHA256 over the UTF-8 password; the password itself is never
// stored, logged or shown. The digest of the empty password means none.
// Every store and file error is swallowed: an unreadable copy counts as
// missing.
#pragma once

#include <QString>
#include <QStringList>

namespace idsnap {

// The lockable functions, by number (the flag's position).
namespace PassFunction {
constexpr int Statistics = 1;    // orders and journal window
constexpr int FormatEditor = 2;  // format catalogue editor
constexpr int PaperEditor = 3;   // paper format catalogue
constexpr int Settings = 4;      // the settings window
constexpr int OutsideEditor = 5;
constexpr int SaveToFile = 6;  // saving the photo or the sheet
constexpr int BurnDisc = 7;
constexpr int PrintBlocks = 8;  // saving a block and block printing
constexpr int Count = 8;
}  // namespace PassFunction

// Captions of the eight functions in the settings window, in number order
// (the first word starts with a Latin "C").
QStringList PassFunctionCaptions();

// Flags when none are stored: only the statistics closed.
inline const QString kDefaultPassFunctions = QStringLiteral("E0000000");

// Where the copies lie (keys of the settings store, value names, the file
// below the application-data root). The second flag copy and R2 use their
// keys in the lock's own store (PassLockFolder).
inline const QString kPassFlagsKey1 = QStringLiteral("Software\\Microsoft\\Windows\\Explorer\\Status\\");
inline const QString kPassFlagsName1 = QStringLiteral("ST");
inline const QString kPassFlagsKey2 = QStringLiteral("Software\\Microsoft\\Auto\\");
inline const QString kPassFlagsName2 = QStringLiteral("GR");
inline const QString kPassHashKey1 = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\GrpConv");
inline const QString kPassHashName1 = QStringLiteral("ID");
inline const QString kPassHashKey2 = QStringLiteral("Software\\MediaInfo");
inline const QString kPassHashName2 = QStringLiteral("HighRes");
inline const QString kPassHashFile = QStringLiteral("Chrme/User/Cfgs.hsh");
// The files of the settings folder that held the second flag copy and R2
// before they moved beside R3.
inline const QString kOldPassFlagsFile2 = QStringLiteral("Software.Microsoft.Auto.conf");
inline const QString kOldPassHashFile2 = QStringLiteral("Software.MediaInfo.conf");

// The folder of R3, which also holds the lock's own store; with a trailing "/".
QString PassLockFolder();
// Moves the second flag copy and R2 from the settings store in
// `settingsFolder` (where older versions kept them) to the lock's own store,
// unless a copy is already there; the old values are then deleted. Throws
// std::runtime_error when a copy cannot be written (the old ones stay).
void MoveOldPassLockCopies(const QString& settingsFolder);

// PBKDF2 iterations of a new digest (about 0.1 s a check); a stored count
// outside [kMinPasswordIterations, kMaxPasswordIterations] never matches, so
// a planted digest cannot make one check last seconds. Every digest ever
// made carries kPasswordIterations.
constexpr int kPasswordIterations = 120000;
constexpr int kMinPasswordIterations = 1000;
constexpr int kMaxPasswordIterations = 250000;
static_assert(kPasswordIterations <= kMaxPasswordIterations);

// True when the flags are shorter than N characters or character N is not "E".
bool IsPassFunctionOpen(int N);
// The first copy when stored (non-empty after unscrambling), else the
// second, else kDefaultPassFunctions.
QString LoadPassFunctions();
// Writes both copies.
void StorePassFunctions(const QString& Flags);

// A fresh digest of the password (new random salt each call).
QString HashPassword(const QString& Password);
// Whether `digest` is a well-formed digest of `password`; compared in
// constant time.
bool VerifyPassword(const QString& password, const QString& digest);

// The copy the majority rule picks: R1 when it equals R2 or R3, else R2 when
// it equals R3, else R3 (two missing copies agree on the empty text).
QString LoadPasswordHash();
// Writes R1, R2 and R3 (creating keys and folders).
void StorePasswordHash(const QString& Hash);
// The chosen digest is not blank and is not one of the empty password.
bool IsPasswordSet();
// Works out in the background, once at start, whether the stored digest is
// the empty password's, so the first locked command of a session derives
// the key only for the password typed.
void WarmPasswordCheck();
// How many keys were derived in this process (tests count them).
int PasswordDerivationsForTests();
// No copy of a digest exists at all (the statistics offer is still due).
bool IsPasswordNeverStored();
// True when no password is set or the password verifies against the digest.
bool PasswordMatches(const QString& Password);
// False, storing nothing, when the old password does not match; else stores
// the new one's digest (the empty new password removes the password).
bool ChangePassword(const QString& OldPassword, const QString& NewPassword);

}  // namespace idsnap

namespace idsnap {

// The password prompt's and the window's texts.
inline const QString kPassPromptTitle = QStringLiteral("Запрос пароля");
inline const QString kPassPromptText = QStringLiteral("Данная функция закрыта паролем. Введите пароль:");
inline const QString kMsgWrongPassword = QStringLiteral("Введенный пароль неверен.");

// True at once when no password is set; otherwise the one-line input in
// password mode, with CheckPassword as its check; true when it closes with OK.
bool ShowPassword();
// Whether the text matches; when not, shows kMsgWrongPassword (the prompt
// then stays open).
bool CheckPassword(const QString& text);
// A guarded command may run: its function is open, or ShowPassword succeeds.
bool AllowPassFunction(int N);

}  // namespace idsnap
