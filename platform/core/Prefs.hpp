// The preference store: a few integers kept between runs (the stored level).
//
// Kept as JSON in $XDG_DATA_HOME/slingcube/prefs.json (falling back to
// ~/.local/share/slingcube), or at a path given on the command line. Every set is written
// at once and atomically (temporary file, flush to disk, rename), so a crash never loses or
// corrupts what was stored. When the path is a symbolic link, the file it leads to is the one
// written (the link stays). A corrupt or unreadable file is reported once as an error line,
// kept aside under a name of its own (prefs.json.bad, then prefs.json.bad.2, ...: an earlier
// copy is never replaced), and the game goes on with defaults.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace sc {

/// A preference file larger than this is corrupt (it holds a few small numbers).
inline constexpr std::size_t kMaxPrefFileBytes = 1 << 20;

/// What is wrong with a preference text: the 1-based line (0: the whole file) and a phrase
/// such as `the value of "level" must be a 32-bit whole number, found "two"`.
struct PrefProblem {
    std::size_t line = 0;
    std::string what;
};

class PrefFile {
public:
    /// In memory only (tests), until Open.
    PrefFile() = default;
    /// Reads `path` if it exists; later sets write it.
    void Open(std::string path);
    /// The default location described above.
    static std::string DefaultPath();
    /// Reads preference text, a JSON object of 32-bit whole numbers ({"level": 2}). False, with
    /// `problem`, for anything else (a key given twice included); `out` is then empty.
    static bool Parse(std::string_view text, std::map<std::string, int>& out, PrefProblem& problem);
    /// Reads and parses the file at `path` (at most kMaxPrefFileBytes of it). False, with
    /// `problem`, when it cannot be read or is not preference text.
    static bool Load(const std::string& path, std::map<std::string, int>& out, PrefProblem& problem);

    bool HasKey(const std::string& key) const { return values_.count(key) != 0; }
    /// 0 when absent.
    int GetInt(const std::string& key, int fallback = 0) const;
    void SetInt(const std::string& key, int value);
    void Clear();
    const std::map<std::string, int>& values() const { return values_; }
    const std::string& path() const { return path_; }
    /// Why the last write failed ("prefs.json: No space left on device"), or empty when it
    /// did not (or nothing was written).
    const std::string& writeError() const { return writeError_; }

private:
    void Save();
    void Refused(const std::string& why);
    std::string path_;
    std::map<std::string, int> values_;
    std::string writeError_;
};

/// Static access to the running engine's store.
class PrefStore {
public:
    static bool HasKey(const std::string& key);
    static int GetInt(const std::string& key, int fallback = 0);
    static void SetInt(const std::string& key, int value);
};

} // namespace sc
