// toolaxis-console: a stand-in host on a terminal. It plays the host's
// menu, value dialog, listing window and status line, loads the built
// library the way the host does, and holds no calculator logic of its own.
#include <dlfcn.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp1251.h"
#include "host/calls/host_calls.h"

namespace {

const char *const USAGE = "usage: toolaxis-console [--library PATH] [--help]\n";
const char *const HELP = "Runs the toolaxis user-function library as the Unigraphics host would,\n"
                         "with the host's dialogs on this terminal.\n"
                         "\n"
                         "  --library PATH  the library to load (default: libtoolaxis.so beside this program)\n"
                         "  --help          this text\n"
                         "\n"
                         "Menu: a number 1 to 9 picks that machine, Enter the marked one, b goes back,\n"
                         "q or end of input cancels (and ends the run).\n"
                         "Angles: type both on one line (\"-30 90\"; a decimal comma works too), Enter\n"
                         "keeps the values shown, b or q or end of input returns to the menu.\n"
                         "The listing window is this program's output; the status line goes to\n"
                         "standard error.\n";

std::string utf8(std::string_view cp1251_text)
{
    std::string out;
    for (const char ch : cp1251_text) {
        const auto byte = static_cast<unsigned char>(ch);
        char32_t code = byte < 0x80 ? byte : CP1251_HIGH[byte - 0x80];
        if (code == 0 && byte != 0)
            code = 0xFFFD;
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

void show(const std::string &text)
{
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

// One reply line without its line feed; false at end of input. Input that
// is not typed at a terminal is echoed, so a transcript reads as a session.
bool read_reply(std::string &reply)
{
    reply.clear();
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        reply += static_cast<char>(c);
    if (!reply.empty() && reply.back() == '\r')
        reply.pop_back();
    if (c == EOF && reply.empty()) {
        show("\n");
        return false;
    }
    if (!isatty(STDIN_FILENO))
        show(reply + "\n");
    return true;
}

std::string trimmed(const std::string &text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::vector<std::string> words(const std::string &text)
{
    std::vector<std::string> out;
    for (std::size_t at = 0; (at = text.find_first_not_of(" \t", at)) != std::string::npos;) {
        const std::size_t end = text.find_first_of(" \t", at);
        out.push_back(text.substr(at, end - at));
        at = end;
    }
    return out;
}

// Empty when word is a finite number (point or comma), else what is wrong.
std::string parse_number(const std::string &word, double &value)
{
    std::string text = word;
    for (char &c : text)
        if (c == ',')
            c = '.';
    const char *begin = text.c_str(), *end = begin + text.size();
    if (*begin == '+' && end - begin > 1 && begin[1] != '-')
        ++begin;
    const auto r = std::from_chars(begin, end, value);
    if (r.ec == std::errc::result_out_of_range)
        return "\"" + word + "\" is outside the range of a double";
    if (r.ec != std::errc())
        return "\"" + word + "\" is not a number";
    if (r.ptr != end)
        return "\"" + word + "\" has something after the number";
    if (!std::isfinite(value))
        return "\"" + word + "\" is not a finite number";
    return {};
}

enum class reply { text, empty, back, cancel };

// Shows the question and reads one trimmed reply; b is Back, q or the end of
// input is Cancel, in both dialogs.
reply ask(const std::string &question, std::string &text)
{
    show(question);
    if (!read_reply(text))
        return reply::cancel;
    text = trimmed(text);
    return text.empty() ? reply::empty : text == "b" ? reply::back : text == "q" ? reply::cancel : reply::text;
}

std::string shown_value(double value)
{
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

} // namespace

extern "C" {

int UF_initialize(void)
{
    return 0;
}

int UF_terminate(void)
{
    return 0;
}

int UF_get_fail_message(int code, char message[FAIL_MESSAGE_SIZE])
{
    std::snprintf(message, FAIL_MESSAGE_SIZE, "stand-in host error %d", code);
    return 0;
}

int UF_UI_set_status(const char *text)
{
    std::fprintf(stderr, "[host status] %s\n", utf8(text).c_str());
    return 0;
}

int UF_UI_open_listing_window(void)
{
    return 0;
}

int UF_UI_write_listing_window(const char *text)
{
    show(utf8(text));
    return 0;
}

int UF_get_release(char **release)
{
    static char text[] = "toolaxis-console";
    *release = text;
    return 0;
}

int uc1603(const char *title, int default_item, char items[][MENU_SLOT], int item_count)
{
    std::string menu = "\n\n" + utf8(title) + "\n";
    for (int n = 1; n <= item_count; ++n)
        menu += "  " + std::to_string(n) + (n == default_item ? "* " : "  ") +
                utf8(std::string(items[n - 1], strnlen(items[n - 1], MENU_SLOT))) + "\n";
    show(menu);
    const std::string question = "Choice [1-" + std::to_string(item_count) +
                                 ", Enter = " + std::to_string(default_item) + ", b = back, q = cancel]: ";
    for (std::string r;;) {
        switch (ask(question, r)) {
        case reply::empty: return default_item + UC_FIRST_ITEM - 1;
        case reply::back: return UC_BACK;
        case reply::cancel: return UC_CANCEL;
        case reply::text: break;
        }
        int item = 0;
        const auto p = std::from_chars(r.data(), r.data() + r.size(), item);
        if (p.ec == std::errc() && p.ptr == r.data() + r.size() && item >= 1 && item <= item_count)
            return item + UC_FIRST_ITEM - 1;
        show("\"" + r + "\" is not a choice: type 1 to " + std::to_string(item_count) +
             ", Enter for the marked one, b to go back or q to cancel\n");
    }
}

int uc1609(const char *prompt, char labels[][LABEL_SLOT], int field_count, double values[], int flags[])
{
    (void)flags;
    std::string dialog = "\n" + utf8(prompt) + "\n";
    for (int n = 0; n < field_count; ++n)
        dialog +=
            "  " + utf8(std::string(labels[n], strnlen(labels[n], LABEL_SLOT))) + " " + shown_value(values[n]) + "\n";
    show(dialog);
    const std::string question = std::to_string(field_count) + " values [Enter = keep, b = back, q = cancel]: ";
    for (std::string r;;) {
        switch (ask(question, r)) {
        case reply::empty: return UC_OK_KEPT;
        case reply::back: return UC_BACK;
        case reply::cancel: return UC_CANCEL;
        case reply::text: break;
        }
        const std::vector<std::string> given = words(r);
        std::string problem;
        std::vector<double> parsed(given.size());
        if (static_cast<int>(given.size()) != field_count)
            problem = std::to_string(field_count) + " values are needed, not " + std::to_string(given.size());
        for (std::size_t n = 0; problem.empty() && n < given.size(); ++n)
            problem = parse_number(given[n], parsed[n]);
        if (problem.empty()) {
            for (int n = 0; n < field_count; ++n)
                values[n] = parsed[n];
            return UC_OK_EDITED;
        }
        show(problem + ": type " +
             (field_count == 3 ? std::string("i j k on one line, like \"-0.5 0 0.866\"")
                               : std::to_string(field_count) + " angles in degrees on one line, like \"-30 90\"") +
             "\n");
    }
}

} // extern "C"

int main(int argc, char **argv)
{
    std::string library;
    for (int n = 1; n < argc; ++n) {
        const std::string arg = argv[n];
        if (arg == "--help" || arg == "-h") {
            std::fputs(HELP, stdout);
            return 0;
        }
        if (arg == "--library") {
            if (n + 1 == argc) {
                std::fprintf(stderr, "toolaxis-console: --library needs the path of a library\n%s", USAGE);
                return 2;
            }
            library = argv[++n];
        } else {
            std::fprintf(stderr, "toolaxis-console: unknown argument \"%s\"\n%s", arg.c_str(), USAGE);
            return 2;
        }
    }
    if (library.empty()) {
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        std::string dir = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string(argv[0]);
        dir = dir.find('/') == std::string::npos ? "." : dir.substr(0, dir.rfind('/'));
        library = dir + "/libtoolaxis.so";
    }

    void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "toolaxis-console: cannot load the library: %s\n", dlerror());
        return 2;
    }
    auto ufusr = reinterpret_cast<void (*)(char *, int *, int)>(dlsym(handle, "ufusr"));
    auto ask_unload = reinterpret_cast<int (*)()>(dlsym(handle, "ufusr_ask_unload"));
    if (!ufusr || !ask_unload) {
        std::fprintf(stderr, "toolaxis-console: %s is not a user-function library (no ufusr)\n", library.c_str());
        dlclose(handle);
        return 2;
    }
    char param[1] = {};
    int retcod = 0;
    ufusr(param, &retcod, 0);
    ask_unload();
    dlclose(handle);
    show("\n");
    return 0;
}
