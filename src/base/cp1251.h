// Texts are written readably in UTF-8 and turned into Windows-1251 bytes
// at compile time: what reaches the host is a constant, and a character
// that Windows-1251 cannot hold stops the build.
#pragma once

#include <array>
#include <cstddef>
#include <string>

// Code points of the bytes 0x80..0xFF; 0 marks the one unassigned byte.
inline constexpr char32_t CP1251_HIGH[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0,      0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // F8
};

template <std::size_t N> struct utf8_literal {
    char bytes[N];
    consteval utf8_literal(const char (&text)[N])
    {
        for (std::size_t n = 0; n < N; ++n)
            bytes[n] = text[n];
    }
};

namespace cp1251_detail {

// Not constexpr: reaching one of these while encoding at compile time stops
// the build, and the compiler's message names it.
inline void malformed_utf8() {}
inline void character_with_no_windows_1251_code() {}

constexpr char32_t next_code_point(const char *s, std::size_t &at)
{
    const auto lead = static_cast<unsigned char>(s[at++]);
    if (lead < 0x80)
        return lead;
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0)
        malformed_utf8();
    char32_t code = lead & (0x3F >> extra);
    while (extra-- > 0) {
        const auto next = static_cast<unsigned char>(s[at++]);
        if ((next & 0xC0) != 0x80)
            malformed_utf8();
        code = code << 6 | (next & 0x3F);
    }
    return code;
}

constexpr char encode(char32_t code)
{
    if (code < 0x80)
        return static_cast<char>(code);
    for (std::size_t n = 0; n < 128; ++n)
        if (CP1251_HIGH[n] == code)
            return static_cast<char>(0x80 + n);
    character_with_no_windows_1251_code();
    return '?';
}

template <std::size_t N> constexpr std::size_t encoded_length(const utf8_literal<N> &text)
{
    std::size_t length = 0;
    for (std::size_t at = 0; at + 1 < N; ++length)
        encode(next_code_point(text.bytes, at));
    return length;
}

template <utf8_literal TEXT> struct encoded {
    static constexpr std::size_t LENGTH = encoded_length(TEXT);
    static constexpr std::array<char, LENGTH + 1> BYTES = [] {
        std::array<char, LENGTH + 1> out{};
        std::size_t at = 0;
        for (std::size_t n = 0; n < LENGTH; ++n)
            out[n] = encode(next_code_point(TEXT.bytes, at));
        return out;
    }();
};

} // namespace cp1251_detail

// cp1251<"Углы"> is a terminated Windows-1251 constant with static storage.
template <utf8_literal TEXT> inline constexpr const char *cp1251 = cp1251_detail::encoded<TEXT>::BYTES.data();

constexpr std::size_t text_length(const char *text)
{
    return std::char_traits<char>::length(text);
}
