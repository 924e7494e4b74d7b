#include "machines/machine_list.h"

#include "base/platform.h"
#include "machines/machine_file.h"

namespace {

std::string lower(std::string s)
{
    for (char &c : s)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return s;
}

bool read_folder(const std::string &folder, bool must_exist, std::vector<machine_record> &known, std::FILE *err)
{
    std::vector<std::string> files;
    if (!toml_files_in(folder, files)) {
        if (!must_exist)
            return true;
        std::fprintf(err, "toolaxis: %s: no such folder of machine files\n", folder.c_str());
        return false;
    }
    bool sound = true;
    for (const std::string &file : files) {
        machine_record m;
        if (!read_machine_file(file, m, err)) {
            sound = false;
            continue;
        }
        bool repeated = false;
        for (const machine_record &k : known)
            if (k.id == m.id && !repeated) {
                repeated = true;
                std::fprintf(err, "toolaxis: %s:1:1: id '%s' is taken already by %s\n", file.c_str(), m.id.c_str(),
                             k.file.empty() ? "a built-in machine" : k.file.c_str());
            }
        if (repeated)
            sound = false;
        else
            known.push_back(std::move(m));
    }
    return sound;
}

bool is_machine_file(const std::string &text)
{
    return has_path_separator(text) || (text.size() > 5 && lower(text.substr(text.size() - 5)) == ".toml");
}

} // namespace

bool load_machines(const std::vector<std::string> &folders, std::vector<machine_record> &known, std::FILE *err)
{
    known.clear();
    for (const machine &m : machine_table)
        known.push_back(builtin_record(m));
    bool sound = true;
    for (const std::string &folder : folders)
        sound = read_folder(folder, true, known, err) && sound;
    std::string list;
    if (environment("TOOLAXIS_MACHINES", list)) {
        for (std::size_t start = 0; start <= list.size();) {
            std::size_t end = list.find(PATH_LIST_SEPARATOR, start);
            if (end == std::string::npos)
                end = list.size();
            if (end > start)
                sound = read_folder(list.substr(start, end - start), true, known, err) && sound;
            start = end + 1;
        }
    }
    const std::string own = user_machine_folder();
    if (!own.empty())
        sound = read_folder(own, false, known, err) && sound;
    for (const std::string &folder : system_machine_folders())
        sound = read_folder(folder, false, known, err) && sound;
    return sound;
}

bool pick_machine(const std::vector<machine_record> &known, const std::string &text, machine_record &m, std::FILE *err)
{
    if (is_machine_file(text))
        return read_machine_file(text, m, err);
    if (const machine *builtin = find_machine(text.c_str())) {
        m = known[static_cast<std::size_t>(builtin->entry - 1)];
        return true;
    }
    const std::string id = lower(text);
    for (const machine_record &k : known)
        if (k.id == id) {
            m = k;
            return true;
        }
    std::string ids;
    for (const machine_record &k : known)
        ids += (ids.empty() ? "" : ", ") + k.id;
    std::fprintf(err, "toolaxis: unknown machine '%s'; use 1-9, a machine file, or one of: %s\n", text.c_str(),
                 ids.c_str());
    return false;
}
