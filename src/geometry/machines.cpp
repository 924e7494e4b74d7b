#include "geometry/machines.h"

namespace {

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// word is [word, end) of a table text; text is the whole argument.
bool same(const char *word, const char *end, const char *text)
{
    for (; word < end; ++word, ++text)
        if (*text == '\0' || lower(*text) != *word)
            return false;
    return *text == '\0';
}

const char *word_end(const char *word)
{
    while (*word && *word != ' ')
        ++word;
    return word;
}

} // namespace

const machine *find_machine(const char *text)
{
    if (text[0] >= '1' && text[0] <= '9' && text[1] == '\0')
        return &machine_table[text[0] - '1'];
    for (const machine &m : machine_table) {
        if (same(m.id, word_end(m.id), text))
            return &m;
        for (const char *alias = m.aliases; *alias;) {
            const char *end = word_end(alias);
            if (same(alias, end, text))
                return &m;
            alias = *end ? end + 1 : end;
        }
    }
    return nullptr;
}
