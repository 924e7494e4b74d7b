// Test-side UTF-8 to Windows-1251, for writing expected bytes readably.
// Deliberately not the product's table: it knows only ASCII and the
// Russian alphabet, by arithmetic on the code points.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

inline std::string to_1251(std::string_view utf8)
{
    std::string out;
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            continue;
        }
        if ((lead & 0xE0) != 0xC0 || at + 1 >= utf8.size())
            std::abort(); // expected texts hold nothing else
        const unsigned code = (lead & 0x1Fu) << 6 | (static_cast<unsigned char>(utf8[++at]) & 0x3Fu);
        if (code >= 0x410 && code <= 0x44F)
            out += static_cast<char>(0xC0 + (code - 0x410)); // А..я
        else if (code == 0x401)
            out += '\xA8'; // Ё
        else if (code == 0x451)
            out += '\xB8'; // ё
        else
            std::abort();
    }
    return out;
}
