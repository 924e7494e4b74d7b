#include "base/platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

// After windows.h, whose types it uses.
#include <shellapi.h>

const char PATH_LIST_SEPARATOR = ';';

namespace {

std::wstring wide(const char *utf8)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring out(n > 0 ? static_cast<std::size_t>(n) : 1, L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
    out.resize(std::wcslen(out.c_str()));
    return out;
}

std::string narrow(const wchar_t *text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<std::size_t>(n) : 1, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(std::strlen(out.c_str()));
    return out;
}

HANDLE handle_of(std::FILE *f)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
}

UINT console_page = 0;

void restore_console_page()
{
    SetConsoleOutputCP(console_page);
}

} // namespace

std::vector<std::string> utf8_arguments(int argc, char **argv)
{
    // Bytes in and out as they are: no CR LF made of LF, no end at Ctrl-Z.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // A console shows the UTF-8 we write as the text it is.
    if (is_terminal(stdout) || is_terminal(stderr)) {
        console_page = GetConsoleOutputCP();
        if (console_page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
            std::atexit(restore_console_page);
    }
    int count = 0;
    wchar_t **wide_argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide_argv)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> out;
    for (int n = 0; n < count; ++n)
        out.push_back(narrow(wide_argv[n]));
    LocalFree(wide_argv);
    return out;
}

std::FILE *open_file(const char *path, const char *mode)
{
    return _wfopen(wide(path).c_str(), wide(mode).c_str());
}

bool seek_to(std::FILE *f, long long offset)
{
    return _fseeki64(f, offset, SEEK_SET) == 0;
}

std::string new_file_path(const std::string &next_to)
{
    wchar_t folder[MAX_PATH + 1], path[MAX_PATH + 1];
    std::wstring where;
    const std::size_t slash = next_to.find_last_of("/\\");
    if (!next_to.empty())
        where = slash == std::string::npos ? L"." : wide(next_to.substr(0, slash + 1).c_str());
    else if (GetTempPathW(MAX_PATH + 1, folder))
        where = folder;
    if (where.empty() || !GetTempFileNameW(where.c_str(), L"tax", 0, path))
        return {};
    return narrow(path);
}

bool replace_file(const char *from, const char *to)
{
    return MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

std::FILE *temporary_file()
{
    // tmpfile() of the C runtime writes to the root of the drive, which a
    // user often may not: the user's own temporary folder instead.
    wchar_t folder[MAX_PATH + 1], path[MAX_PATH + 1];
    if (!GetTempPathW(MAX_PATH + 1, folder) || !GetTempFileNameW(folder, L"tax", 0, path))
        return nullptr;
    return _wfopen(path, L"w+bD"); // D: deleted when closed
}

bool is_directory(const char *path)
{
    const DWORD a = GetFileAttributesW(wide(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

long long file_size(const char *path)
{
    struct _stat64 s;
    return _wstat64(wide(path).c_str(), &s) == 0 && (s.st_mode & _S_IFREG) ? static_cast<long long>(s.st_size) : -1;
}

bool same_file(const char *a, const char *b)
{
    BY_HANDLE_FILE_INFORMATION info[2];
    const char *paths[2] = {a, b};
    for (int n = 0; n < 2; ++n) {
        HANDLE h = CreateFileW(wide(paths[n]).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        const bool got = GetFileInformationByHandle(h, &info[n]);
        CloseHandle(h);
        if (!got)
            return false;
    }
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

bool has_path_separator(const std::string &text)
{
    return text.find_first_of("/\\:") != std::string::npos;
}

bool toml_files_in(const std::string &folder, std::vector<std::string> &files)
{
    if (!is_directory(folder.c_str()))
        return false;
    // Joined in the folder's own style: C:\\machines\\a.toml, C:/machines/a.toml.
    const bool ends = folder.back() == '\\' || folder.back() == '/';
    const bool forward = folder.find('\\') == std::string::npos && folder.find('/') != std::string::npos;
    const std::string joined = ends ? folder : folder + (forward ? "/" : "\\");
    std::vector<std::string> found;
    WIN32_FIND_DATAW entry;
    HANDLE h = FindFirstFileW(wide((joined + "*.toml").c_str()).c_str(), &entry);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = narrow(entry.cFileName);
            // "*.toml" also matches "*.tomlx" by the short name.
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name.size() > 5 &&
                name.compare(name.size() - 5, 5, ".toml") == 0)
                found.push_back(joined + name);
        } while (FindNextFileW(h, &entry));
        FindClose(h);
    }
    std::sort(found.begin(), found.end());
    files = std::move(found);
    return true;
}

bool environment(const char *name, std::string &value)
{
    const wchar_t *v = _wgetenv(wide(name).c_str());
    if (!v)
        return false;
    value = narrow(v);
    return true;
}

std::string user_machine_folder()
{
    std::string base;
    return environment("APPDATA", base) && !base.empty() ? base + "\\toolaxis\\machines" : "";
}

std::vector<std::string> system_machine_folders()
{
    return {};
}

bool is_terminal(std::FILE *f)
{
    DWORD mode;
    return GetConsoleMode(handle_of(f), &mode) != 0; // _isatty also says yes for NUL
}

void draw_progress(std::FILE *f, const char *text)
{
    // Spaces over the last text: no escape sequences a console may not take.
    static std::size_t shown = 0;
    const std::size_t length = std::strlen(text);
    std::fprintf(f, "\r%s%*s", text, static_cast<int>(shown > length ? shown - length : 0), "");
    if (length == 0)
        std::fputc('\r', f);
    shown = length;
    std::fflush(f);
}

struct beside {
    void (*work)(void *);
    void *data;
    HANDLE thread;
};

namespace {

DWORD WINAPI run_beside(LPVOID given)
{
    const beside *b = static_cast<const beside *>(given);
    b->work(b->data);
    return 0;
}

} // namespace

beside *start_beside(void (*work)(void *), void *data)
{
    beside *b = new beside{work, data, nullptr};
    b->thread = CreateThread(nullptr, 0, run_beside, b, 0, nullptr);
    if (!b->thread) {
        delete b;
        return nullptr;
    }
    return b;
}

void wait_beside(beside *b)
{
    WaitForSingleObject(b->thread, INFINITE);
    CloseHandle(b->thread);
    delete b;
}

void let_others_run()
{
    SwitchToThread();
}

int usable_cores()
{
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        return 0;
    int count = 0;
    for (; process; process &= process - 1)
        ++count;
    return count;
}

void rest_briefly()
{
    Sleep(0);
}
