// The faults of a machine file as its tables are read: each with the
// position of the key or value at fault.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

#include "machines/machine_file.h"

class machine_checker {
public:
    explicit machine_checker(std::vector<machine_fault> &faults) : faults_(faults) {}

    void fault(const toml::source_region &at, std::string what)
    {
        faults_.push_back({static_cast<long>(at.begin.line ? at.begin.line : 1),
                           static_cast<long>(at.begin.column ? at.begin.column : 1), std::move(what)});
    }

    // Unknown keys, with the nearest known one suggested.
    template <std::size_t N> void known_keys(const toml::table &t, const char *const (&keys)[N], const char *where)
    {
        for (auto &&[key, node] : t) {
            bool known = false;
            for (const char *k : keys)
                known = known || key.str() == k;
            if (known)
                continue;
            if (node.is_table() && where[0] == '\0') {
                fault(key.source(), "unknown table [" + std::string(key.str()) +
                                        "]; a machine has [first], [second], [linear] and [post]");
                continue;
            }
            std::string what = "unknown key '" + std::string(key.str()) + "'" + where;
            const char *near = nearest(key.str(), keys);
            if (near)
                what += std::string("; did you mean '") + near + "'?";
            fault(key.source(), what);
        }
    }

    const toml::node *required(const toml::table &t, const char *key, const char *where)
    {
        const toml::node *n = t.get(key);
        if (!n)
            fault(t.source(), std::string("missing key '") + key + "'" + where);
        return n;
    }

    bool text(const toml::node *n, const char *key, std::string &out)
    {
        if (!n)
            return false;
        if (!n->is_string()) {
            fault(n->source(), std::string("'") + key + "' must be a string");
            return false;
        }
        out = n->as_string()->get();
        return true;
    }

    // Three finite numbers.
    bool position(const toml::node *n, const char *key, vec3 &out)
    {
        double v[3];
        if (!numbers(n, key, v, 3, "three numbers"))
            return false;
        out = {v[0], v[1], v[2]};
        return true;
    }

    // Two finite numbers, the lower first.
    bool bounds(const toml::node *n, const char *key, double (&v)[2])
    {
        if (!numbers(n, key, v, 2, "two numbers, lower bound first"))
            return false;
        if (v[0] > v[1]) {
            fault(n->source(), std::string("'") + key + "' has its lower bound above its upper");
            return false;
        }
        return true;
    }

    // Three finite numbers, not all zero.
    bool vector(const toml::node *n, const char *key, vec3 &out)
    {
        if (!n)
            return false;
        double v[3];
        if (!numbers(n, key, v, 3, "three numbers"))
            return false;
        if (v[0] == 0 && v[1] == 0 && v[2] == 0) {
            fault(n->source(), std::string("'") + key + "' must not be zero");
            return false;
        }
        out = {v[0], v[1], v[2]};
        return true;
    }

    // One finite number.
    bool number(const toml::node *n, const char *key, double &out)
    {
        out = n->is_number() ? n->value<double>().value_or(NAN) : NAN;
        if (!std::isfinite(out)) {
            fault(n->source(), std::string("'") + key + "' must be a finite number");
            return false;
        }
        return true;
    }

    bool numbers(const toml::node *n, const char *key, double *v, std::size_t count, const char *what)
    {
        const toml::array *a = n->as_array();
        bool good = a && a->size() == count;
        for (std::size_t i = 0; good && i < count; ++i) {
            const toml::node &e = *a->get(i);
            good = e.is_number();
            if (good)
                v[i] = e.value<double>().value_or(NAN);
        }
        if (!good) {
            fault(n->source(), std::string("'") + key + "' must be " + what);
            return false;
        }
        for (std::size_t i = 0; i < count; ++i)
            if (!std::isfinite(v[i])) {
                fault(n->source(), std::string("'") + key + "' must be finite");
                return false;
            }
        return true;
    }

private:
    static std::size_t edits(std::string_view a, std::string_view b)
    {
        std::vector<std::size_t> row(b.size() + 1);
        for (std::size_t j = 0; j <= b.size(); ++j)
            row[j] = j;
        for (std::size_t i = 1; i <= a.size(); ++i) {
            std::size_t diagonal = row[0];
            row[0] = i;
            for (std::size_t j = 1; j <= b.size(); ++j) {
                const std::size_t above = row[j];
                row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
                diagonal = above;
            }
        }
        return row[b.size()];
    }

    template <std::size_t N> static const char *nearest(std::string_view key, const char *const (&keys)[N])
    {
        if (key.size() > 40)
            return nullptr;
        const char *best = nullptr;
        std::size_t best_edits = 3; // two edits at most
        for (const char *k : keys) {
            const std::size_t e = edits(key, k);
            if (e < best_edits)
                best = k, best_edits = e;
        }
        return best;
    }

    std::vector<machine_fault> &faults_;
};

// The [post] table, when the file has one.
void read_post_table(machine_checker &c, const toml::table &root, post_table &p);
