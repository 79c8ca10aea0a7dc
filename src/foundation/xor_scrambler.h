// Byte-wise XOR with a repeated key, so the journal, statistics, print-block
// files and the lock's hidden copies are not readable as plain text. The
// operation is its own inverse. Keys are fixed forever: files scrambled with
// a key can only be read with the same key.
#pragma once

#include <QIODevice>
#include <QString>

namespace idsnap {

// Journal and order statistics files (one key for both).
inline constexpr char kXorKeyJournal[] = "rSyIzrUXZiI0H5X88QxUejh8KydPlP";
// Saved print blocks.
inline constexpr char kXorKeyPrintBlocks[] = "xtnyruanuz";
// The two hidden copies of the function-lock flags.
inline constexpr char kXorKeyLockFlags1[] = "BI7SKQD";
inline constexpr char kXorKeyLockFlags2[] = "64P5A85";
// The hidden registry copy of the lock's password hash.
inline constexpr char kXorKeyLockHash[] = "7gKQLBnIeQ";
// The head of the costume part files (obfuscation only: anyone with the
// program can read them).
inline constexpr char kXorKeyCostume[] = "vK3pQ8zLm2XwT7bNc5RyH1sJd9GfA4eUo6WiZ0nB";
static_assert(sizeof(kXorKeyCostume) == 41, "the costume key is 40 characters");

// How XorFile waits for a file another program holds (a write that fails
// for any other reason is not tried again).
struct XorRetry {
  int Attempts = 100;
  int DelayMs = 100;
};

// Byte i becomes byte i XOR the low 8 bits of Key[i mod length]; starting at
// byte index offset. An empty key changes nothing.
void XorBytes(QByteArray& data, const QString& Key, qint64 offset = 0);

// Scrambles (or unscrambles) the whole file; the result replaces the file
// atomically, never byte by byte over it. Never raises: true when the file
// now holds the result (an empty file, left as it is, counts), false when it
// stayed unreadable or held for every attempt, or could not be written (a
// full disk, no rights), and was left as it was.
[[nodiscard]] bool XorFile(const QString& FileName, const QString& Key, XorRetry retry = {});
// Reads the file once, writes the unscrambled bytes into stream at its
// position and seeks it to 0. The file is not changed. Raises
// Exception("EFOpenError") when the file cannot be read.
void XorFileToStream(const QString& FileName, const QString& Key, QIODevice& stream);
// UTF-16 unit i XOR the code of Key[i mod length], all 16 bits; the result
// may hold any unit, 0 included.
QString XorString(const QString& Text, const QString& Key);

}  // namespace idsnap
