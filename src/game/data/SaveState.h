#pragma once
// Keeps one record per text identifier in the data directory: JSON text from the serializer,
// optionally enciphered with the storage's password by the encoder, in the file "<data dir>/<id>".
//
// A save replaces the stored file only once the new one is complete on disk (written beside it,
// flushed, renamed over it), so a process killed in the middle of a save leaves the old record or the
// new one, never a broken one.

#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "game/data/IEncoderSave.h"
#include "game/data/ISerializerSave.h"

// What went wrong with a save or a load; the profile store uses it to decide what to keep.
enum class SaveFailure {
    None,
    Missing,          // no file for the identifier
    Unreadable,       // the file exists but cannot be read
    NotBase64,        // an enciphered record whose text is not Base64
    DoesNotDecipher,  // wrong password, truncated or damaged ciphertext, bad padding
    DoesNotParse,     // the (deciphered) text is not JSON of the record
    NotSerialized,    // the record could not be turned into text; the stored record is kept
    NotWritten,       // the directory or the file could not be written; the stored record is kept
};

[[nodiscard]] std::string_view toString(SaveFailure failure);

class SaveStateError : public std::runtime_error {
public:
    SaveStateError(SaveFailure failure, const std::string& message) : std::runtime_error(message), failure_(failure) {}
    [[nodiscard]] SaveFailure failure() const { return failure_; }

private:
    SaveFailure failure_;
};

template <class T>
struct LoadResult {
    std::optional<T> record;
    SaveFailure failure = SaveFailure::None;
    std::string message;  // for the log; empty on success
};

class SaveState {
public:
    // The build's save password, a JSON serializer and the cipher encoder.
    explicit SaveState(std::filesystem::path dataDirectory);
    SaveState(std::filesystem::path dataDirectory, std::unique_ptr<ISerializerSave> serializer,
              std::unique_ptr<IEncoderSave> encoder, std::string savePassword);
    SaveState(const SaveState&) = delete;
    SaveState& operator=(const SaveState&) = delete;

    // Stores `obj` under `identifier`, enciphered when `encode` is true. Throws SaveStateError
    // (NotSerialized, NotWritten) and then leaves the previously stored record as it was.
    template <class T>
    void Save(const std::string& identifier, const T& obj, bool encode) {
        std::ostringstream buffer;
        if (!m_Serializer->Serialize(obj, buffer, m_Encoding)) {
            throw SaveStateError(SaveFailure::NotSerialized, "SaveState: the record \"" + identifier +
                                                                 "\" could not be serialized; kept the stored one");
        }
        store(identifier, std::move(buffer).str(), encode);
    }

    // Reads the record stored under `identifier`; `encode` must be what it was saved with. Throws
    // SaveStateError when the file is missing or unreadable, is not Base64 or does not decipher; gives
    // none when the text does not parse as the record (the serializer has logged why).
    template <class T>
    std::optional<T> Load(const std::string& identifier, bool encode) {
        LoadResult<T> result = TryLoad<T>(identifier, encode);
        if (result.failure != SaveFailure::None && result.failure != SaveFailure::DoesNotParse) {
            throw SaveStateError(result.failure, result.message);
        }
        return std::move(result.record);
    }

    // Load without exceptions for its documented failures, telling which one happened.
    template <class T>
    LoadResult<T> TryLoad(const std::string& identifier, bool encode) {
        LoadResult<T> result;
        std::string text = readStored(identifier, encode, result.failure, result.message);
        if (result.failure != SaveFailure::None) return result;
        std::istringstream stream(std::move(text));
        result.record = m_Serializer->Deserialize<T>(stream, m_Encoding);
        if (!result.record) {
            result.failure = SaveFailure::DoesNotParse;
            result.message = "SaveState: the record \"" + identifier + "\" does not parse";
        }
        return result;
    }

    // Whether a file for `identifier` exists; never fails and does not look into the file.
    [[nodiscard]] bool Exists(const std::string& identifier) const noexcept;

    // Whether this platform keeps records in files (the desktop and Android builds do).
    [[nodiscard]] static constexpr bool IOSupported() { return true; }

    // "<data directory>/<identifier>".
    [[nodiscard]] std::filesystem::path pathOf(const std::string& identifier) const;
    [[nodiscard]] const std::filesystem::path& dataDirectory() const { return dataDirectory_; }

private:
    void store(const std::string& identifier, const std::string& serialized, bool encode);
    // The serializer's bytes of the stored record, or a failure with a log-ready message.
    std::string readStored(const std::string& identifier, bool encode, SaveFailure& failure, std::string& message);

    std::unique_ptr<ISerializerSave> m_Serializer;
    std::unique_ptr<IEncoderSave> m_Encoder;
    TextEncoding m_Encoding = TextEncoding::UTF8;
    std::string password;  // never logged, never written in the clear
    std::filesystem::path dataDirectory_;
};
