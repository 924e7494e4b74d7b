// Whole runs of either user function through the fake host with every
// answer, value, host text and code chosen by the fuzzer, checking what
// must hold for any of them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dialog/dialog.h"
#include "fake_host/fake_host.h"
#include "fake_host/win1251.h"
#include "host/entry.h"

namespace {

// Reads the input front to back; zeros once it runs out.
struct reader {
    const std::uint8_t *at, *end;
    // When fewer bytes remain than T needs, those left are copied and the rest of the value stays
    // zero: an int32 taken from the last three bytes has a zero fourth byte. The position thus
    // stops at end and is never moved past it.
    template <typename T> T take()
    {
        T value{};
        const std::size_t n = std::min<std::size_t>(sizeof value, static_cast<std::size_t>(end - at));
        std::memcpy(&value, at, n);
        at += n;
        return value;
    }
    // May return fewer than n bytes, down to an empty string at the end of the input.
    std::string bytes(std::size_t n)
    {
        n = std::min<std::size_t>(n, static_cast<std::size_t>(end - at));
        std::string out(reinterpret_cast<const char *>(at), n);
        at += n;
        return out;
    }
};

void require(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// Matches the whole recorded text, arguments included, so a dialog opened with another count isn't
// counted.
std::size_t count_calls(const fake_record &r, const std::string &call)
{
    std::size_t n = 0;
    for (const std::string &c : r.calls)
        n += c == call;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    reader in{data, data + size};
    fake_script s;
    const auto flags = in.take<std::uint8_t>();
    const bool inverse = flags >> 4 & 1; // the inverse user function, three fields
    const int init_code = in.take<std::int32_t>(), terminate_code = in.take<std::int32_t>();
    s.init_code = flags & 1 ? init_code : 0;
    s.terminate_code = flags & 2 ? terminate_code : 0;
    s.fail_message = in.bytes(std::min<std::size_t>(in.take<std::uint8_t>(), 136));
    std::string release;
    switch (flags >> 2 & 3) {
    case 0: s.release = "V18.0.4.2"; break;
    case 1: s.release = nullptr; break;
    case 2:
        release.assign(10000, static_cast<char>(in.take<std::uint8_t>() | 1));
        s.release = release.c_str();
        break;
    case 3:
        release = in.bytes(in.take<std::uint16_t>());
        s.release = release.c_str();
        break;
    }
    for (int n = in.take<std::uint8_t>() % 32; n > 0; --n)
        s.menu.push_back(in.take<std::int32_t>());
    for (int n = in.take<std::uint8_t>() % 64; n > 0; --n) {
        value_reply v;
        v.answer = in.take<std::int32_t>();
        v.edit = in.take<std::uint8_t>() & 1;
        v.first = in.take<double>();
        v.second = in.take<double>();
        if (inverse)
            v.third = in.take<double>();
        s.values.push_back(v);
    }

    fake_start(s);
    char param[1] = {};
    int retcod = -1;
    if (inverse)
        serve_user_function(run_inverse_calculator, &retcod);
    else
        ufusr(param, &retcod, 0);
    const int unload = ufusr_ask_unload();
    const fake_record &r = fake_result();

    require(r.violations.empty(), r.violations.empty() ? "" : r.violations.front().c_str());
    require(retcod == 0 && unload == 1, "return code 0 and unload code 1");

    static const std::string TITLE = to_1251("Выберите кинематическую схему.....");
    static const std::string PROMPT = to_1251("Введите углы для получения (i,j,k)");
    static const std::string INVERSE_PROMPT = to_1251("Введите направляющие косинусы (i,j,k)");
    const std::string value_dialog = inverse ? "uc1609 count 3" : "uc1609 count 2";
    const bool opened = s.init_code == 0;
    if (opened) {
        require(r.closed, "the run ends with the closing text");
        require(count_calls(r, "UF_terminate") == 1, "the interface is closed once");
    } else {
        require(r.writes.empty(), "nothing is listed when the interface does not open");
        require(count_calls(r, "UF_terminate") == 0, "no terminate without initialize");
    }
    const bool failed = !opened || s.terminate_code != 0;
    require(r.status.size() == (failed ? 1u : 0u), "one status message per failure");
    if (failed) {
        const int code = opened ? s.terminate_code : s.init_code;
        const std::string message = s.fail_message.substr(0, std::min<std::size_t>(s.fail_message.find('\0'), 135));
        require(r.status[0] == (message.empty() ? "error code " + std::to_string(code) : message),
                "the status shows the host's message, or the code");
    }

    const std::size_t menus = count_calls(r, "uc1603 default 1 count 9");
    const std::size_t dialogs = count_calls(r, value_dialog);
    for (const std::string &c : r.calls)
        require(c.rfind("uc160", 0) != 0 || c == "uc1603 default 1 count 9" || c == value_dialog,
                "the dialogs get item 1 as default, 9 items and 2 or 3 fields");
    require(!opened || menus >= 1, "the menu shows");
    require(menus <= s.menu.size() + 1, "the run ends when the menu script ends");
    require(dialogs <= s.values.size() + menus, "a screen ends when the value script ends");
    if (menus)
        require(r.menu_title == TITLE && r.menu_items.size() == 9, "the menu's title and items");
    if (dialogs)
        require(r.prompt == (inverse ? INVERSE_PROMPT : PROMPT) && r.labels.size() == (inverse ? 3u : 2u),
                "the value dialog's prompt and labels");
    return 0;
}
