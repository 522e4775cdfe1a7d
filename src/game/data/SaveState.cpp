#include "game/data/SaveState.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "engine/io/Log.h"
#include "game/data/Encoder.h"
#include "game/data/JsonSerializer.h"
#include "kestrel/Settings.h"

namespace {

// Stored profiles can only be read back with the password that wrote them; a build configured with a
// different kind of value is caught here rather than by players losing their progress.
static_assert(std::string_view(KESTREL_SAVE_PASSWORD).size() == 10, "KESTREL_SAVE_PASSWORD must be 10 characters");

std::string errnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// Closes a descriptor on every way out of a scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool valid() const { return fd_ >= 0; }
    // close() can report a failed write-back; it must be checked before the file is trusted.
    int release() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

[[noreturn]] void failWrite(const std::filesystem::path& path, const std::string& what, int error) {
    throw SaveStateError(SaveFailure::NotWritten,
                         "SaveState: could not " + what + " " + path.string() + ": " + errnoText(error));
}

void writeAll(int fd, std::string_view bytes, const std::filesystem::path& path) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            failWrite(path, "write", errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// A temporary that a killed save left behind is simply truncated by the next one; anything else in its
// place (a directory, a link, a device) would make every later save fail, or write where it points, so it
// goes first.
void removeStaleTemporary(const std::filesystem::path& temporary) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::symlink_status(temporary, ec);
    if (status.type() == std::filesystem::file_type::not_found ||
        status.type() == std::filesystem::file_type::regular) {
        return;
    }
    std::filesystem::remove_all(temporary, ec);
    if (ec) {
        engine::log::warning("SaveState: could not remove the stale " + temporary.string() + ": " + ec.message());
    } else {
        engine::log::warning("SaveState: removed the stale " + temporary.string() + ", which was not a regular file");
    }
}

// Replaces the file at `path` as a whole: the new content goes to "<path>.tmp", reaches the disk, and is
// then renamed over the old file, which the rename replaces atomically.
void replaceFile(const std::filesystem::path& path, std::string_view bytes) {
    const std::filesystem::path directory = path.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) {
        throw SaveStateError(SaveFailure::NotWritten,
                             "SaveState: could not create the directory " + directory.string() + ": " + ec.message());
    }
    const std::filesystem::path temporary = path.string() + ".tmp";
    removeStaleTemporary(temporary);
    try {
        // Never through a link: the new content goes into a file of our own.
        FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!file.valid()) failWrite(temporary, "create", errno);
        writeAll(file.get(), bytes, temporary);
        if (::fsync(file.get()) != 0) failWrite(temporary, "flush", errno);
        if (file.release() != 0) failWrite(temporary, "close", errno);
        if (::rename(temporary.c_str(), path.c_str()) != 0) failWrite(path, "replace", errno);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    // The rename lives in the directory; without this a power cut could still bring back the old file.
    FileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid() || ::fsync(dir.get()) != 0) {
        engine::log::warning("SaveState: could not flush the directory " + directory.string() + ": " +
                             errnoText(errno));
    }
}

// The whole file, or a failure.
std::string readFile(const std::filesystem::path& path, SaveFailure& failure, std::string& message) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        const int error = errno;
        failure = error == ENOENT ? SaveFailure::Missing : SaveFailure::Unreadable;
        message = "SaveState: could not open " + path.string() + ": " + errnoText(error);
        return {};
    }
    std::string content;
    char chunk[8192];
    for (;;) {
        const ssize_t got = ::read(file.get(), chunk, sizeof(chunk));
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            failure = SaveFailure::Unreadable;
            message = "SaveState: could not read " + path.string() + ": " + errnoText(errno);
            return {};
        }
        content.append(chunk, static_cast<std::size_t>(got));
    }
    return content;
}

}  // namespace

std::string_view toString(SaveFailure failure) {
    switch (failure) {
        case SaveFailure::None:
            return "None";
        case SaveFailure::Missing:
            return "Missing";
        case SaveFailure::Unreadable:
            return "Unreadable";
        case SaveFailure::NotBase64:
            return "NotBase64";
        case SaveFailure::DoesNotDecipher:
            return "DoesNotDecipher";
        case SaveFailure::DoesNotParse:
            return "DoesNotParse";
        case SaveFailure::NotSerialized:
            return "NotSerialized";
        case SaveFailure::NotWritten:
            return "NotWritten";
    }
    return "?";
}

SaveState::SaveState(std::filesystem::path dataDirectory)
    : SaveState(std::move(dataDirectory), std::make_unique<JsonSerializer>(), std::make_unique<Encoder>(),
                KESTREL_SAVE_PASSWORD) {}

SaveState::SaveState(std::filesystem::path dataDirectory, std::unique_ptr<ISerializerSave> serializer,
                     std::unique_ptr<IEncoderSave> encoder, std::string savePassword)
    : m_Serializer(std::move(serializer)),
      m_Encoder(std::move(encoder)),
      password(std::move(savePassword)),
      dataDirectory_(std::move(dataDirectory)) {}

std::filesystem::path SaveState::pathOf(const std::string& identifier) const {
    return std::filesystem::path(dataDirectory_.string() + "/" + identifier);
}

bool SaveState::Exists(const std::string& identifier) const noexcept {
    if (!IOSupported()) return false;
    try {
        std::error_code ec;
        return std::filesystem::is_regular_file(pathOf(identifier), ec);
    } catch (...) {
        return false;  // only an allocation failure gets here
    }
}

void SaveState::store(const std::string& identifier, const std::string& serialized, bool encode) {
    const std::filesystem::path path = pathOf(identifier);
    if (!encode) {
        replaceFile(path, serialized);
        return;
    }
    std::string stored(kUtf8ByteOrderMark);
    try {
        // The serializer's byte-order mark stays in the plaintext, as U+FEFF in front of the JSON text.
        stored += m_Encoder->Encode(serialized, password);
    } catch (const std::exception& e) {
        throw SaveStateError(SaveFailure::NotWritten,
                             "SaveState: could not encipher the record \"" + identifier + "\": " + e.what());
    }
    replaceFile(path, stored);
}

std::string SaveState::readStored(const std::string& identifier, bool encode, SaveFailure& failure,
                                  std::string& message) {
    const std::filesystem::path path = pathOf(identifier);
    std::string content = readFile(path, failure, message);
    if (failure != SaveFailure::None || !encode) return content;

    std::string_view text = content;
    if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
    DecodeResult decoded;
    try {
        decoded = m_Encoder->Decode(text, password);
    } catch (const std::exception& e) {
        failure = SaveFailure::Unreadable;
        message = "SaveState: could not decipher " + path.string() + ": " + e.what();
        return {};
    }
    switch (decoded.failure) {
        case DecodeFailure::None:
            break;
        case DecodeFailure::NotBase64:
            failure = SaveFailure::NotBase64;
            message = "SaveState: " + path.string() + " is not Base64 text";
            return {};
        case DecodeFailure::DoesNotDecipher:
            failure = SaveFailure::DoesNotDecipher;
            message = "SaveState: " + path.string() + " does not decipher";
            return {};
    }
    if (!decoded.text) {
        failure = SaveFailure::DoesNotDecipher;
        message = "SaveState: " + path.string() + " does not decipher";
        return {};
    }
    return std::move(*decoded.text);
}
