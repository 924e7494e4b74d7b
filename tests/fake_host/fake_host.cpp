#include "fake_host/fake_host.h"

#include <algorithm>
#include <cstring>

#include "host/calls/host_calls.h"

#if defined(_WIN32) && defined(FAKE_HOST_DLL)
#define FAKE_HOST_EXPORT __declspec(dllexport)
#else
#define FAKE_HOST_EXPORT
#endif

namespace {

constexpr std::size_t LONGEST_WRITE = 255; // what a 256-byte line buffer holds

// A copy of the caller's script, but its release is a bare pointer, so that text must outlive the
// run.
fake_script script;
fake_record record;
std::size_t next_menu, next_value;
bool interface_open;
// A depth count, raised and lowered by host_call. fake_start leaves it alone, since each scope
// undoes its own step.
int inside_host;

// Marks the time spent in a host call, so callers can tell the library's own
// work from the fake's.
struct host_call {
    host_call() { ++inside_host; }
    ~host_call() { --inside_host; }
};

// Only records the text, so one run can gather several violations; mismatch later reports each of
// them.
void violation(const std::string &what)
{
    record.violations.push_back(what);
}

// A text the library hands over must end within `size` bytes.
std::string terminated(const char *text, std::size_t size, const char *what)
{
    if (!text) {
        violation(std::string(what) + ": null text");
        return {};
    }
    // The search is bounded by the buffer size, so a text without a terminator is never read past
    // its end. The bytes found are still returned and recorded, so the listing can be compared as
    // well.
    const void *nul = std::memchr(text, '\0', size);
    if (!nul) {
        violation(std::string(what) + ": not terminated within its buffer");
        return std::string(text, size);
    }
    return std::string(text, static_cast<const char *>(nul));
}

void require_open(const char *call)
{
    if (!interface_open)
        violation(std::string(call) + " called while the host interface is not open");
}

} // namespace

FAKE_HOST_EXPORT void fake_start(const fake_script &s)
{
    script = s;
    record = fake_record{};
    // Both queues start again from their first answer, and the interface counts as closed until
    // UF_initialize succeeds.
    next_menu = next_value = 0;
    interface_open = false;
}

// A reference to the live record, not a snapshot: the next fake_start empties it, so copy it to
// keep a result.
FAKE_HOST_EXPORT const fake_record &fake_result()
{
    return record;
}

FAKE_HOST_EXPORT bool fake_inside_host()
{
    return inside_host > 0;
}

extern "C" {

FAKE_HOST_EXPORT int UF_initialize(void)
{
    const host_call scope;
    record.calls.push_back("UF_initialize");
    // Only code 0 opens the interface. After a scripted failure it stays closed, and a later
    // listing or dialog call becomes a violation.
    interface_open = script.init_code == 0;
    return script.init_code;
}

FAKE_HOST_EXPORT int UF_terminate(void)
{
    const host_call scope;
    record.calls.push_back("UF_terminate");
    require_open("UF_terminate");
    // Closed even when terminate_code reports a failure, so further listing writes after a failed
    // terminate are violations too.
    interface_open = false;
    return script.terminate_code;
}

FAKE_HOST_EXPORT int UF_get_fail_message(int code, char message[FAIL_MESSAGE_SIZE])
{
    const host_call scope;
    record.calls.push_back("UF_get_fail_message " + std::to_string(code));
    // A message of 136 bytes or more fills the buffer and gets no terminator; a shorter one is
    // terminated. There is no open check here because the library asks for the message after a
    // failed initialize.
    const std::size_t n = std::min<std::size_t>(script.fail_message.size(), FAIL_MESSAGE_SIZE);
    std::memcpy(message, script.fail_message.data(), n);
    if (n < FAIL_MESSAGE_SIZE)
        message[n] = '\0';
    return 0;
}

FAKE_HOST_EXPORT int UF_UI_set_status(const char *text)
{
    const host_call scope;
    record.calls.push_back("UF_UI_set_status");
    record.status.push_back(terminated(text, FAIL_MESSAGE_SIZE, "status text"));
    return 0;
}

FAKE_HOST_EXPORT int UF_UI_open_listing_window(void)
{
    const host_call scope;
    record.calls.push_back("UF_UI_open_listing_window");
    require_open("UF_UI_open_listing_window");
    return 0;
}

FAKE_HOST_EXPORT int UF_UI_write_listing_window(const char *text)
{
    const host_call scope;
    require_open("UF_UI_write_listing_window");
    // The flag still describes the previous write at this point. It must be tested before it is
    // set again below.
    if (record.closed)
        violation("listing written after the closing text");
    // One byte more than the longest text, to leave room for the terminator: 255 bytes pass. With
    // no terminator in 256 bytes, all 256 come back and the length check adds a second violation.
    std::string bytes = terminated(text, LONGEST_WRITE + 1, "listing text");
    if (bytes.size() > LONGEST_WRITE)
        violation("listing text longer than a line buffer holds");
    const std::string closing = "\n#============================================================\n$$";
    // The closing text has to arrive as one write with exactly these bytes; split over two writes
    // it would not be recognised.
    record.closed = bytes == closing;
    record.writes.push_back(std::move(bytes));
    return 0;
}

FAKE_HOST_EXPORT int UF_get_release(char **release)
{
    const host_call scope;
    record.calls.push_back("UF_get_release");
    require_open("UF_get_release");
    *release = const_cast<char *>(script.release);
    return 0;
}

FAKE_HOST_EXPORT int uc1603(const char *title, int default_item, char items[][MENU_SLOT], int item_count)
{
    const host_call scope;
    record.calls.push_back("uc1603 default " + std::to_string(default_item) + " count " + std::to_string(item_count));
    require_open("uc1603");
    record.menu_title = terminated(title, 256, "menu title");
    record.menu_items.clear();
    for (int n = 0; n < item_count && n < 64; ++n)
        record.menu_items.push_back(terminated(items[n], MENU_SLOT, "menu item"));
    if (next_menu < script.menu.size())
        return script.menu[next_menu++];
    record.script_ran_dry = true;
    return UC_CANCEL;
}

FAKE_HOST_EXPORT int uc1609(const char *prompt, char labels[][LABEL_SLOT], int field_count, double values[],
                            int flags[])
{
    const host_call scope;
    record.calls.push_back("uc1609 count " + std::to_string(field_count));
    require_open("uc1609");
    record.prompt = terminated(prompt, 256, "value prompt");
    record.labels.clear();
    for (int n = 0; n < field_count && n < 64; ++n)
        record.labels.push_back(terminated(labels[n], LABEL_SLOT, "field label"));
    // The scripted reply holds three values, so any other count is cancelled before values or
    // flags are touched. The prompt and labels are already recorded by then.
    if (field_count != 2 && field_count != 3)
        return UC_CANCEL;
    for (int n = 0; n < field_count; ++n) {
        if (flags[n] != 0)
            violation("flag array handed over uninitialised or set");
        // Taken before the reply overwrites the array, so it shows what the library offered.
        // Unlike the labels, these add up over all value dialogs of a run.
        record.shown_values.push_back(values[n]);
    }
    if (next_value >= script.values.size()) {
        record.script_ran_dry = true;
        return UC_CANCEL;
    }
    const value_reply &reply = script.values[next_value++];
    // Values are written back whatever the answer is, so a script can also edit the fields and
    // then leave the dialog. With two fields the third value is ignored.
    if (reply.edit) {
        const double given[3] = {reply.first, reply.second, reply.third};
        for (int n = 0; n < field_count; ++n)
            values[n] = given[n];
    }
    return reply.answer;
}

} // extern "C"
