// The preference store: a few integers kept between runs (the stored level).
//
// Kept as JSON in $XDG_DATA_HOME/slingcube/prefs.json (falling back to
// ~/.local/share/slingcube), or at a path given on the command line. Every set is written
// at once and atomically (a temporary file of this writer's own, flushed to disk, renamed
// over the file), so that a crash never loses or corrupts what was stored and two games
// storing into one file never see a part of it. When the path is a symbolic link, the file it
// leads to is the one written (the link stays).
//
// What the store finds there:
// - a corrupt file (not a JSON object of 32-bit whole numbers, a key given twice, over
//   1 MiB) is reported once as an error line and kept aside under a name of its own
//   (prefs.json.bad, then prefs.json.bad.2, ...: an earlier copy is never replaced); the game
//   goes on from defaults and stores as usual;
// - a file that cannot be read (no permission, an I/O error, a loop of links) and a folder or
//   device in its place are reported and left alone: the game plays from defaults and stores
//   nothing, so that what the file holds is never replaced by a fresh start.
//
// The bytes go through a PrefStorage, the system's files by default: one seam for tests that
// make a disk fail and for a platform whose storage is no plain file system.
#pragma once

#include "platform/core/Files.hpp"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace sc {

/// A preference file larger than this is corrupt (it holds a few small numbers).
inline constexpr std::size_t kMaxPrefFileBytes = 1 << 20;

/// What is wrong with a preference file.
struct PrefProblem {
    enum class Kind {
        Corrupt,    ///< Read, and not preference text (or too large to be).
        Missing,    ///< Nothing there yet.
        Unreadable, ///< There, but the system would not give its bytes (`what` says why).
        NotAFile,   ///< A folder, a device or a socket stands in its place.
    };
    Kind kind = Kind::Corrupt;
    /// The 1-based line (0: the whole file).
    std::size_t line = 0;
    /// A phrase such as `the value of "level" must be a 32-bit whole number, found "two"`, or
    /// `cannot be read: Permission denied`.
    std::string what;
};

/// Where a preference file's bytes are read from and written to.
class PrefStorage {
public:
    virtual ~PrefStorage() = default;
    /// The whole file, at most kMaxPrefFileBytes of it.
    virtual FileRead Read(const std::string& path, std::string& text) = 0;
    /// Replaces the file whole (see WriteFileAtomically); false with the reason.
    virtual bool Write(const std::string& path, const std::string& text, std::string& why) = 0;
    /// Moves the corrupt file that the last Read of `path` gave out of the way, under a name no
    /// earlier copy has. The new name; empty, with the reason, when it was not moved (`changed`
    /// is then set when another writer replaced the file since it was read).
    virtual std::string KeepAside(const std::string& path, std::string& why, bool& changed) = 0;
    /// The system's files.
    static std::shared_ptr<PrefStorage> Files();
};

class PrefFile {
public:
    /// In memory only (tests), until Open.
    PrefFile() = default;
    /// Reads `path` if it exists; later sets write it.
    void Open(std::string path);
    /// Where Open reads and sets write from now on (default: PrefStorage::Files()).
    void SetStorage(std::shared_ptr<PrefStorage> storage) { storage_ = std::move(storage); }
    /// The default location described above.
    static std::string DefaultPath();
    /// Reads preference text, a JSON object of 32-bit whole numbers ({"level": 2}). False, with
    /// `problem`, for anything else (a key given twice included); `out` is then empty.
    static bool Parse(std::string_view text, std::map<std::string, int>& out, PrefProblem& problem);
    /// Reads and parses the file at `path` (at most kMaxPrefFileBytes of it; a pipe too with
    /// `pipes`, for values that are only read). False, with `problem`, when it is missing,
    /// cannot be read, or is not preference text.
    static bool Load(const std::string& path, std::map<std::string, int>& out, PrefProblem& problem,
                     bool pipes = false);

    bool HasKey(const std::string& key) const { return values_.count(key) != 0; }
    /// 0 when absent.
    int GetInt(const std::string& key, int fallback = 0) const;
    void SetInt(const std::string& key, int value);
    void Clear();
    const std::map<std::string, int>& values() const { return values_; }
    const std::string& path() const { return path_; }
    /// Whether sets reach the file: false without one, or when Open left the file alone.
    bool storing() const { return !path_.empty() && notStoredWhy_.empty(); }
    /// Why the last write failed or was not made ("prefs.json: No space left on device"), or
    /// empty when it did not fail (or nothing was written).
    const std::string& writeError() const { return writeError_; }

private:
    void Save();
    void Refused(const std::string& why);
    PrefStorage& storage();
    std::shared_ptr<PrefStorage> storage_;
    std::string path_;
    std::map<std::string, int> values_;
    std::string writeError_;
    /// Set when Open left the file alone: the reason sets are not written.
    std::string notStoredWhy_;
    bool toldNotStored_ = false;
};

/// Static access to the running engine's store.
class PrefStore {
public:
    static bool HasKey(const std::string& key);
    static int GetInt(const std::string& key, int fallback = 0);
    static void SetInt(const std::string& key, int value);
};

} // namespace sc
