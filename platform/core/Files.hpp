// Reading and writing the files that people and the game keep (scene and template files, the
// build list, input scripts, the preference file, saved scenes) in whatever state the disk
// holds them: a loop of symbolic links, a link that leads nowhere, a folder or a device where
// a file should be, a file without read permission, a read-only folder, a full disk.
//
// Nothing here throws: every failure comes back with words that follow the path in a message
// ("scenes/a.json: is a folder, not a file"). A read never blocks on a pipe nobody writes to
// nor reads a device without end; a write replaces the file whole or leaves it as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace sc {

/// What kept a file from being read, by what a caller may do about it.
enum class ReadFailure {
    None,
    Missing,    ///< Nothing there (a link that leads nowhere, a file where a folder should be).
    NotAFile,   ///< A folder, a device, a socket (or a pipe, where pipes are not taken).
    Unreadable, ///< The system refused it: a loop of links, no permission, an I/O error.
    TooLarge,   ///< Longer than the reader takes.
};

struct FileRead {
    ReadFailure failure = ReadFailure::None;
    /// For a failure, what is wrong in words that follow the path: "not found", "is a folder,
    /// not a file", "cannot be read: Permission denied", "is larger than 1 MiB".
    std::string why;
    /// The system's reason alone ("Permission denied"), where the system gave one.
    std::string reason;
    /// Which file was read (its device and inode), so that a caller can tell whether the file
    /// at the path is still that one.
    std::uint64_t device = 0, inode = 0;
    explicit operator bool() const { return failure == ReadFailure::None; }
};

struct ReadOptions {
    /// Longer files are refused (TooLarge) after reading at most one byte past this.
    std::size_t maxBytes = std::size_t(64) << 20;
    /// Take a pipe as a file (`--input <(...)`): read until its writer closes it.
    bool pipes = false;
};

/// Reads the whole file at `path` (through symbolic links) into `text`.
FileRead ReadFileText(const std::filesystem::path& path, std::string& text, const ReadOptions& options = {});

struct WriteOptions {
    /// Make the folders up to the file when they are missing (the preference file's).
    bool createFolders = false;
    /// The permission bits of a file made anew (the process's umask still applies). A file
    /// that exists keeps its own mode, and its owner where the process may give it.
    unsigned newMode = 0644;
};

/// Replaces the file `path` leads to (through symbolic links: the links stay) with `text`, or
/// makes it. The text goes to a temporary file of this writer's own beside it, is flushed to
/// the disk, and is renamed over the file, so that every reader and a crash at any moment see
/// the old file or the new one whole, and two writers never share a temporary file. False,
/// with the system's reason in `why` ("No space left on device", "is a folder, not a file"),
/// when it cannot be done; the file is then as it was and no temporary file is left.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view text, std::string& why,
                         const WriteOptions& options = {});

/// Removes the temporary files that writers of `path` left behind when they were killed
/// between making one and renaming it, once they are older than any write takes.
void RemoveStaleTemporaries(const std::filesystem::path& path);

/// The file `path` leads to through symbolic links: `path` itself when it is no link, or the
/// place a link that leads nowhere names. False, with the system's reason, for a loop.
bool FollowLinks(const std::filesystem::path& path, std::filesystem::path& out, std::string& why);

/// Why nothing is at `path`, in words that follow it: "not found", or "is a symbolic link that
/// leads nowhere ('x' does not exist)".
std::string MissingReason(const std::filesystem::path& path);

/// What stands at `path` when it is not a file to read or write, in words that follow the path
/// ("is a folder, not a file"); empty when it is a regular file, a link to one, or nothing.
std::string NotAFileReason(const std::filesystem::path& path);

/// "1 MiB", "64 KiB", "300 bytes".
std::string ByteSize(std::size_t bytes);

} // namespace sc
