// Throughput of our Rijndael-256 CBC against libmcrypt's "rijndael-256", and the cost of one enciphered
// profile save and load (key derivation and the flush to disk included).

#include <benchmark/benchmark.h>
#include <mcrypt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "game/data/SaveState.h"
#include "platform/crypto/Pbkdf2.h"
#include "platform/crypto/Rijndael256.h"
#include "platform/crypto/SecureRandom.h"

namespace {

namespace crypto = platform::crypto;

// 64 KiB is a whole number of 32-byte Rijndael-256 blocks (65,536 / 32 = 2,048), which the CBC
// calls without padding need. It is also the byte count credited to each iteration.
constexpr std::size_t kBufferBytes = 64 * 1024;

// The IV is 32 bytes because it matches the cipher's 256-bit block, not the 16 bytes AES would
// take.
struct Material {
    std::vector<std::uint8_t> key = crypto::secureRandomBytes(32);
    std::vector<std::uint8_t> iv = crypto::secureRandomBytes(32);
    std::vector<std::uint8_t> plaintext = crypto::secureRandomBytes(kBufferBytes);
};

// Built on the first call and then shared, so the agreement check and the timed runs use the same
// key, IV and plaintext. It is const: whoever encrypts in place must copy the buffer first.
const Material& material() {
    static const Material m;
    return m;
}

// Owns one libmcrypt handle from open to close. Copying is deleted because two owners would close
// the same handle twice. The handle also holds the CBC chaining state, so a new object is needed
// to start again from the IV.
class Mcrypt {
public:
    Mcrypt(const std::vector<std::uint8_t>& key, const std::vector<std::uint8_t>& iv) {
        char algorithm[] = "rijndael-256";
        char mode[] = "cbc";
        td_ = mcrypt_module_open(algorithm, nullptr, mode, nullptr);
        if (td_ == MCRYPT_FAILED) fail("libmcrypt has no rijndael-256 in CBC mode");
        std::vector<std::uint8_t> k = key;
        std::vector<std::uint8_t> v = iv;
        if (mcrypt_generic_init(td_, k.data(), static_cast<int>(k.size()), v.data()) < 0) fail("mcrypt init failed");
    }
    // Deinit comes first: closing frees the handle that deinit still works on. A failed open or
    // init aborts the process, so this runs only on an initialised handle.
    ~Mcrypt() {
        mcrypt_generic_deinit(td_);
        mcrypt_module_close(td_);
    }
    Mcrypt(const Mcrypt&) = delete;
    Mcrypt& operator=(const Mcrypt&) = delete;

    // Encrypts in place and adds no padding, so the size must be a multiple of 32. A second call
    // carries the chain on from the first one's last block.
    void encrypt(std::vector<std::uint8_t>& data) {
        if (mcrypt_generic(td_, data.data(), static_cast<int>(data.size())) != 0) fail("mcrypt_generic failed");
    }

    [[noreturn]] static void fail(const char* what) {
        std::fprintf(stderr, "bench_cipher: %s\n", what);
        std::abort();
    }

private:
    MCRYPT td_;
};

// Both ciphers must agree before their speeds mean anything.
void checkSameCiphertext() {
    // libmcrypt's output is the reference. Each engine is compared with it, so passing also proves
    // that the two engines agree with each other.
    const Material& m = material();
    std::vector<std::uint8_t> theirs = m.plaintext;
    Mcrypt(m.key, m.iv).encrypt(theirs);
    for (auto engine : {crypto::Rijndael256::Engine::Fastest, crypto::Rijndael256::Engine::Portable}) {
        std::vector<std::uint8_t> ours = m.plaintext;
        // The cipher receives the chain as a writable span, so each engine starts from its own
        // copy of the IV.
        std::vector<std::uint8_t> chain = m.iv;
        const crypto::Rijndael256 cipher(crypto::RijndaelKey(m.key.data(), 32), engine);
        if (!cipher.encryptCbcBlocks(ours, std::span<std::uint8_t, 32>(chain.data(), 32))) Mcrypt::fail("odd buffer");
        if (ours != theirs) Mcrypt::fail("our Rijndael-256 CBC and libmcrypt's disagree");
    }
}

// Argument 0: the fastest engine this processor allows (AES instructions on x86); 1: the table engine,
// which is what a processor without them gets.
void BM_OursRijndael256Cbc(benchmark::State& state) {
    const Material& m = material();
    // Copied once, before the timed loop: each iteration encrypts the previous one's output in
    // place, so no copying is timed.
    std::vector<std::uint8_t> data = m.plaintext;
    std::vector<std::uint8_t> chain = m.iv;
    const auto engine =
        state.range(0) == 0 ? crypto::Rijndael256::Engine::Fastest : crypto::Rijndael256::Engine::Portable;
    // Built outside the loop, which keeps the key setup out of this figure.
    const crypto::Rijndael256 cipher(crypto::RijndaelKey(m.key.data(), 32), engine);
    // The label reports the engine really in use: without AES instructions both arguments show
    // "tables".
    state.SetLabel(cipher.usesHardware() ? "AES instructions" : "tables");
    for (auto _ : state) {
        benchmark::DoNotOptimize(cipher.encryptCbcBlocks(data, std::span<std::uint8_t, 32>(chain.data(), 32)));
        // Makes the compiler treat the buffer as read elsewhere, so the writes to it cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBufferBytes));
}
BENCHMARK(BM_OursRijndael256Cbc)->Arg(0)->Arg(1);

void BM_McryptRijndael256Cbc(benchmark::State& state) {
    const Material& m = material();
    std::vector<std::uint8_t> data = m.plaintext;
    // Opened and keyed before the loop, as with our cipher, so both figures cover block encryption
    // alone.
    Mcrypt cipher(m.key, m.iv);
    for (auto _ : state) {
        cipher.encrypt(data);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBufferBytes));
}
BENCHMARK(BM_McryptRijndael256Cbc);

// The padded one-shot form the encoder uses: key schedule, copy and padding included.
void BM_OursEncryptCbcPadded(benchmark::State& state) {
    const Material& m = material();
    for (auto _ : state) {
        auto out = crypto::encryptCbc(crypto::RijndaelKey(m.key.data(), 32), crypto::RijndaelBlock(m.iv.data(), 32),
                                      m.plaintext);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts plaintext bytes only; the padding is work done but not credited.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBufferBytes));
}
BENCHMARK(BM_OursEncryptCbcPadded);

// The key derivation alone: most of a load, and the part of a save that is not the flush to disk.
void BM_Pbkdf2HmacSha1ThousandIterations(benchmark::State& state) {
    const auto salt = crypto::secureRandomBytes(32);
    // SHA-1 yields 20 bytes, so a 32-byte key takes two PBKDF2 blocks: 2 x 1,000 = 2,000 HMAC
    // rounds per call.
    for (auto _ : state) benchmark::DoNotOptimize(crypto::pbkdf2HmacSha1("0123456789", salt, 1000, 32));
}
BENCHMARK(BM_Pbkdf2HmacSha1ThousandIterations)->Unit(benchmark::kMicrosecond);

// About what a player's profile holds: level, options, the attribution record with offers and counters.
nlohmann::json profileRecord() {
    nlohmann::json offers = nlohmann::json::array();
    // Ids 3, 6 and 9 get "error", the other seven "complete".
    for (int i = 1; i <= 10; ++i) offers.push_back({{"id", i}, {"status", i % 3 == 0 ? "error" : "complete"}});
    nlohmann::json counters = nlohmann::json::array();
    for (const char* name : {"level_complete", "level_loose", "ads_interstitial", "ads_rewarded", "offer_show",
                             "offer_click", "app_open", "banner_show"}) {
        counters.push_back({{"name", name}, {"count", 17}});
    }
    // The JSON library turns a brace list into an object when each element is a pair starting with
    // a string, so the nesting of the braces decides the record's shape.
    return {{"level", 7},
            {"stage", 0},
            {"levelsSave", nlohmann::json::object()},
            {"options", {{"isPlaySound", true}, {"isPlayMusick", false}}},
            {"reffererInfo",
             {{"src", "offerwall"},
              {"player_id", "5f0c6c1e-8a53-4b4e-9d0e-2b7a4c1d9e33"},
              {"query", "utm_source=partner&utm_medium=offerwall&click_id=9f86d081884c7d65"},
              {"offerInform", offers},
              {"analyticsParametrs", counters}}}};
}

// Holds a random path, so concurrent runs do not collide, and deletes the tree at the end. The
// constructor only composes the path; it creates nothing on disk.
class BenchDirectory {
public:
    BenchDirectory() : path_(std::filesystem::temp_directory_path() / ("kestrel-bench-" + crypto::randomUuid())) {}
    ~BenchDirectory() {
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    BenchDirectory(const BenchDirectory&) = delete;
    BenchDirectory& operator=(const BenchDirectory&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void BM_SaveStateSaveProfile(benchmark::State& state) {
    // Declared before the storage, so it is destroyed after it and the files go last.
    BenchDirectory dir;
    SaveState storage(dir.path());
    const nlohmann::json record = profileRecord();
    for (auto _ : state) storage.Save("UserData", record, true);
}
BENCHMARK(BM_SaveStateSaveProfile)->Unit(benchmark::kMicrosecond);

void BM_SaveStateLoadProfile(benchmark::State& state) {
    BenchDirectory dir;
    SaveState storage(dir.path());
    const nlohmann::json record = profileRecord();
    // One untimed save gives the loop something to load.
    storage.Save("UserData", record, true);
    for (auto _ : state) {
        auto loaded = storage.Load<nlohmann::json>("UserData", true);
        // The comparison is timed along with the load. The empty result is tested first, so it is
        // never dereferenced.
        if (!loaded || *loaded != record) {
            state.SkipWithError("the profile did not load back");
            // SkipWithError only marks the run as failed; the loop has to be left explicitly.
            break;
        }
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_SaveStateLoadProfile)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Runs before the flags are parsed, so a mismatch aborts whichever benchmarks were selected.
    checkSameCiphertext();
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv; anything left is a mistake and ends the
    // run with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
