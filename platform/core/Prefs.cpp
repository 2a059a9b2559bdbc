#include "platform/core/Prefs.hpp"

#include "platform/core/Log.hpp"
#include "platform/core/Runner.hpp"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace sc {

namespace fs = std::filesystem;

std::string PrefFile::DefaultPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    fs::path base;
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home && *home ? home : ".") / ".local" / "share";
    }
    return (base / "slingcube" / "prefs.json").string();
}

void PrefFile::Open(std::string path) {
    path_ = std::move(path);
    values_.clear();
    std::error_code ec;
    if (!fs::exists(path_, ec)) return;

    std::string problem;
    {
        std::ifstream in(path_, std::ios::binary);
        if (!in) {
            problem = "cannot be read";
        } else {
            std::stringstream buf;
            buf << in.rdbuf();
            nlohmann::json doc = nlohmann::json::parse(buf.str(), nullptr, false);
            if (doc.is_discarded() || !doc.is_object()) {
                problem = "is not a JSON object";
            } else {
                for (auto& [key, value] : doc.items()) {
                    if (!value.is_number_integer()) {
                        problem = "holds a value that is not an integer under \"" + key + "\"";
                        break;
                    }
                    auto v = value.get<long long>();
                    if (v < INT32_MIN || v > INT32_MAX) {
                        problem = "holds an integer out of range under \"" + key + "\"";
                        break;
                    }
                    values_[key] = static_cast<int>(v);
                }
            }
        }
    }
    if (!problem.empty()) {
        values_.clear();
        std::string aside = path_ + ".bad";
        fs::rename(path_, aside, ec);
        DevLog::Error("Preference file " + path_ + " " + problem + "; kept aside as " + aside +
                      ", starting from defaults");
    }
}

int PrefFile::GetInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void PrefFile::SetInt(const std::string& key, int value) {
    values_[key] = value;
    Save();
}

void PrefFile::DeleteAll() {
    values_.clear();
    Save();
}

void PrefFile::Save() const {
    if (path_.empty()) return;
    std::error_code ec;
    fs::path target(path_);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);

    nlohmann::json doc = nlohmann::json::object();
    for (auto& [k, v] : values_)
        doc[k] = v;
    std::string text = doc.dump(2) + "\n";

    // Write a temporary file, flush it to disk, then rename over the old one: a crash at any
    // point leaves either the old file or the new one, never a half-written file.
    std::string tmp = path_ + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    bool ok = f != nullptr;
    if (ok) ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (ok) ok = std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
    if (f) ok = (std::fclose(f) == 0) && ok;
    if (ok) ok = std::rename(tmp.c_str(), path_.c_str()) == 0;
    if (!ok) {
        std::remove(tmp.c_str());
        DevLog::Error("Could not write preference file " + path_);
    }
}

bool PrefStore::HasKey(const std::string& key) {
    return Runner::Current().prefs.HasKey(key);
}
int PrefStore::GetInt(const std::string& key, int fallback) {
    return Runner::Current().prefs.GetInt(key, fallback);
}
void PrefStore::SetInt(const std::string& key, int value) {
    Runner::Current().prefs.SetInt(key, value);
}

} // namespace sc
