// The preference store: a few integers kept between runs (the stored level).
//
// Kept as JSON in $XDG_DATA_HOME/slingcube/prefs.json (falling back to
// ~/.local/share/slingcube), or at a path given on the command line. Every set is written
// at once and atomically (temporary file, flush to disk, rename), so a crash never loses or
// corrupts what was stored. A corrupt or unreadable file is reported once as an error line,
// kept aside as prefs.json.bad, and the game goes on with defaults.
#pragma once

#include <map>
#include <string>

namespace sc {

class PrefFile {
public:
    /// In memory only (tests), until Open.
    PrefFile() = default;
    /// Reads `path` if it exists; later sets write it.
    void Open(std::string path);
    /// The default location described above.
    static std::string DefaultPath();

    bool HasKey(const std::string& key) const { return values_.count(key) != 0; }
    /// 0 when absent.
    int GetInt(const std::string& key, int fallback = 0) const;
    void SetInt(const std::string& key, int value);
    void DeleteAll();
    const std::map<std::string, int>& values() const { return values_; }
    const std::string& path() const { return path_; }

private:
    void Save() const;
    std::string path_;
    std::map<std::string, int> values_;
};

/// Static access to the running engine's store.
class PrefStore {
public:
    static bool HasKey(const std::string& key);
    static int GetInt(const std::string& key, int fallback = 0);
    static void SetInt(const std::string& key, int value);
};

} // namespace sc
