// CRC-32 (the reflected 0xEDB88320 polynomial of zip and Ethernet, through
// zlib) and the MD5 digest of a text.
#pragma once

#include <QString>
#include <cstdint>

namespace idsnap {

// Continues a CRC over Length bytes without pre- or post-inversion; null
// Data or a length below 1 returns CRC unchanged. The usual CRC-32 of a block
// is ~UpdateCRC32(0xFFFFFFFF, data, length).
uint32_t UpdateCRC32(uint32_t CRC, const void* Data, int64_t Length);
// The usual CRC-32 of the whole file (0 for an empty file), read in 64 KB
// blocks. Raises Exception("EInOutError") when the file cannot be read.
uint32_t FileCRC32(const QString& FileName);
// 32 lower-case hex digits of the MD5 of the text, one byte per UTF-16 unit:
// units below 128 as they are, every other unit as "?".
QString MD5String(const QString& Text);

}  // namespace idsnap
