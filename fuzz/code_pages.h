// The code pages the code-page target picks from by its first byte, and the
// seed writer by number: those with a table of our own, every page iconv
// reaches under another name than CP<n>, pages iconv knows as CP<n> or
// WINDOWS-<n> (single-byte, multi-byte), and pages nothing converts.
#pragma once

#include <algorithm>
#include <iterator>

namespace idsnap::fuzz {

inline constexpr int kCodePages[] = {
    1251,  1252,  866,   28591, 65001,                                                         // own tables
    37,    10000, 10007, 10017, 10029, 10079, 20127, 20273, 20277, 20278, 20280, 20284,        // other names
    20285, 20290, 20297, 20420, 20423, 20424, 20866, 20871, 20880, 20905, 20932, 20936,        //
    20949, 21866, 28592, 28593, 28594, 28595, 28596, 28597, 28598, 28599, 28603, 28605,        //
    38598, 50220, 50225, 50227, 51932, 51936, 51949, 54936, 65000,                             //
    437,   850,   852,   855,   857,   862,   874,   932,   936,   949,   950,   1250,  1253,  // CP<n>
    1254,  1255,  1256,  1257,  1258,                                                          //
    0,     1,     65002, -1251,                                                                // none
};

// The first byte that picks `page`.
inline char CodePagePlace(int page) {
  return char(std::find(std::begin(kCodePages), std::end(kCodePages), page) - std::begin(kCodePages));
}

}  // namespace idsnap::fuzz
